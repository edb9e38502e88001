#include "app/activity_line.h"

#include "app/program.h"
#include "app/qt_text.h"
#include "catalogue/book_list.h"
#include "messages/progress_texts.h"

namespace nc {
namespace {

const QString kFailedStyle = QStringLiteral("color: #b00020;");
const QString kNormalStyle = QStringLiteral("color: #1d3b4a;");
const QString kTitleSeparator = QStringLiteral(" — ");

}  // namespace

ActivityLine::ActivityLine(Program& program, const QString& windowTitle, QWidget* parent)
    : QLabel(parent), program_(program), windowTitle_(windowTitle) {
  setAttribute(Qt::WA_TransparentForMouseEvents);  // a press on it drags the window as the background does
  setStyleSheet(kNormalStyle);
  timer_.setInterval(kRefreshMs);
  connect(&timer_, &QTimer::timeout, this, &ActivityLine::refresh);
}

void ActivityLine::watch() {
  refresh();
  if (!text().isEmpty() && !timer_.isActive()) timer_.start();
}

void ActivityLine::showEnded(const QString& text, bool failed) {
  crawlSeen_ = false;
  showLine(text, failed);
  // A crawl may still run: the line goes on following it.
  if (program_.crawling()) watch();
}

void ActivityLine::refresh() {
  const std::string running = program_.activityLine();
  if (!running.empty()) {
    crawlSeen_ = crawlSeen_ || program_.crawling();
    showLine(fromUtf8(running), false);
    return;
  }
  timer_.stop();
  // The crawl's own message has told how it ended; the line keeps the size of the list.
  if (crawlSeen_) {
    crawlSeen_ = false;
    showLine(fromUtf8(bookListText(program_.books().rowCount())), false);
  }
}

void ActivityLine::showLine(const QString& text, bool failed) {
  setStyleSheet(failed ? kFailedStyle : kNormalStyle);
  // One line: a text longer than the line loses its end (the least needed part), the tooltip
  // holds it whole.
  setText(fontMetrics().elidedText(text, Qt::ElideRight, width()));
  setToolTip(text == this->text() ? QString() : text);
  window()->setWindowTitle(text.isEmpty() ? windowTitle_ : windowTitle_ + kTitleSeparator + text);
}

}  // namespace nc
