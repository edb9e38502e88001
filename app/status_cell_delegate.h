// The book list's status column: a status longer than its cell is shortened so that what matters
// stays in sight, and the column keeps its width. A failed book's status keeps its closing note
// whole (the count of failed chapters, "（1 章下载失败）", or why its index page failed) and loses
// characters before it; any other status keeps its counts ("当前下载：12 / 12") and loses
// characters after them. Window thread only.
#pragma once

#include <QStyledItemDelegate>

class QFontMetrics;

namespace nc {

// Which part of a status that does not fit is kept whole.
enum class StatusFit {
  note,    // the note in full-width brackets ("（...）") that ends it
  counts,  // the text up to its last digit
};

// `text` as it fits `width` pixels in `metrics`: itself when it fits; else the part `keep` names
// whole, with "…" for what could not be shown of the rest; the text with its middle elided when
// that part alone does not fit (or the text has no such part).
QString fitStatusText(const QString& text, const QFontMetrics& metrics, int width, StatusFit keep);

class StatusCellDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // The status is shortened as fitStatusText says, keeping the note of a book the model colours
  // as failed and the counts of any other.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace nc
