/*
 * Turns the BookList's change hook into batched Qt model signals. The hook, possibly on a worker
 * thread, posts through a shared Relay to scheduleApply() on the window thread. That starts the
 * single-shot timer only when it is idle, so every post within 40 ms ends in one applyChanges(),
 * which signals rewritten shown rows and then inserts new ones.
 */
#include "app/book_table_model.h"

#include <algorithm>

#include "app/qt_text.h"
#include "base/mutex.h"
#include "messages/user_texts.h"
#include "text/code_page.h"

namespace nc {

// Carries the list's hook to the model; cut off when the model goes, so a worker that fires the
// hook late posts nothing.
struct BookTableModel::Relay {
  Mutex mutex;
  BookTableModel* model GUARDED_BY(mutex) = nullptr;

  void post() EXCLUDES(mutex) {
    MutexLock lock(mutex);
    if (model == nullptr) return;
    // Runs on the window thread; dropped by Qt if the model has gone by then.
    QMetaObject::invokeMethod(
        model, [m = model] { m->scheduleApply(); }, Qt::QueuedConnection);
  }
};

BookTableModel::BookTableModel(BookList& books, QObject* parent)
    : QAbstractTableModel(parent), books_(books), relay_(std::make_shared<Relay>()) {
  {
    MutexLock lock(relay_->mutex);
    relay_->model = this;
  }
  batchTimer_.setSingleShot(true);
  batchTimer_.setInterval(kBatchIntervalMs);
  connect(&batchTimer_, &QTimer::timeout, this, &BookTableModel::applyChanges);
  // The hook holds the Relay by shared_ptr, so the Relay stays valid after the model is gone.
  books_.setChangeHook([relay = relay_] { relay->post(); });
  // Shows the rows the list already holds.
  applyChanges();
}

BookTableModel::~BookTableModel() {
  // The hook is cleared first, then the pointer is cut under the lock: a post() already inside
  // finishes before this, and any later one posts nothing.
  books_.setChangeHook({});
  MutexLock lock(relay_->mutex);
  relay_->model = nullptr;
}

int BookTableModel::rowCount(const QModelIndex& parent) const {
  // A flat table: no index has children.
  return parent.isValid() ? 0 : shownRows_;
}

int BookTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kBookColumnCount;
}

QVariant BookTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shownRows_) return {};
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::ForegroundRole) return {};
  const auto row = static_cast<std::size_t>(index.row());
  // Red only for the status cell of a failed book; other columns get no colour.
  if (role == Qt::ForegroundRole) {
    if (index.column() != kColumnStatus) return {};
    return failed(row, fromUtf8(books_.utf8Cell(row, kColumnStatus))) ? QVariant(kFailedColour) : QVariant();
  }
  QString text = fromUtf8(books_.utf8Cell(row, index.column()));  // as the site sent it
  // The note stored under the row's index URL follows the status on a new line, or stands alone
  // when the status is empty.
  if (role == Qt::ToolTipRole && index.column() == kColumnStatus && !failureNotes_.empty()) {
    const auto note = failureNotes_.find(textToUtf8(books_.cell(row, kColumnUrl)));
    if (note != failureNotes_.end())
      text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + fromUtf8(note->second);
  }
  return text;
}

bool BookTableModel::failed(std::size_t row, const QString& status) const {
  static const QString failedChapters = fromUtf8(texts::kFailedSuffix);
  static const QString indexFailed = fromUtf8(texts::kChapterWithoutText);
  if (status.contains(failedChapters) || status.startsWith(indexFailed)) return true;
  return !failureNotes_.empty() && failureNotes_.contains(textToUtf8(books_.cell(row, kColumnUrl)));
}

void BookTableModel::setFailureNotes(std::map<std::string, std::string> notes) {
  failureNotes_ = std::move(notes);
  // With no rows shown there is no valid range to signal.
  if (shownRows_ > 0) {
    emit dataChanged(index(0, kColumnStatus), index(shownRows_ - 1, kColumnStatus),
                     {Qt::ToolTipRole, Qt::ForegroundRole});
  }
}

QVariant BookTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section;
  if (section < 0 || section >= kBookColumnCount) return {};
  return fromUtf8(texts::kBookColumnTitles[static_cast<std::size_t>(section)]);
}

void BookTableModel::scheduleApply() {
  if (!batchTimer_.isActive()) batchTimer_.start();
}

void BookTableModel::applyChanges() {
  batchTimer_.stop();
  const BookListChanges changes = books_.takeChanges();
  // Rewritten older rows: one signal per run of neighbouring rows, or one for the whole span
  // when the runs are many.
  const auto& rows = changes.changedRows;
  auto announce = [this](std::size_t first, std::size_t last) {
    // Rows at or past shownRows_ are not in the view yet, and the insertion below covers them, so
    // each range is clipped to the last shown row.
    const int lastShown = std::min(static_cast<int>(last), shownRows_ - 1);
    if (static_cast<int>(first) <= lastShown) {
      emit dataChanged(index(static_cast<int>(first), 0), index(lastShown, kBookColumnCount - 1),
                       {Qt::DisplayRole, Qt::ForegroundRole});
    }
  };
  if (rows.size() > kMaxRangeSignals) {
    announce(rows.front(), rows.back());
  } else {
    for (std::size_t i = 0; i < rows.size();) {
      std::size_t j = i;
      while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
      announce(rows[i], rows[j]);
      i = j + 1;
    }
  }
  const int total = static_cast<int>(changes.rowCount);
  // Only growth is shown: a total at or below shownRows_ inserts nothing.
  if (total > shownRows_) {
    beginInsertRows({}, shownRows_, total - 1);
    shownRows_ = total;
    endInsertRows();
  }
}

}  // namespace nc
