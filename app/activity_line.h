// The window's line of what runs, on the window's background below the page control.
//
// While a crawl or a download runs it shows the Program's activity line (the books a crawl has
// listed, the book a download is at with its counts), refreshed a few times a second; once they
// have ended it shows how the last one ended: the download's outcome (in red when something
// failed) or the size of the crawled list. The window's title carries the same text. Window
// thread only; the Program must outlive it.
#pragma once

#include <QLabel>
#include <QString>
#include <QTimer>

namespace nc {

class Program;

class ActivityLine : public QLabel {
  Q_OBJECT

 public:
  static constexpr int kRefreshMs = 250;

  ActivityLine(Program& program, const QString& windowTitle, QWidget* parent);

  // Something may have started: shows it now and follows it until nothing runs.
  void watch();

  // A download has ended as `text` says; `failed` shows it in red.
  void showEnded(const QString& text, bool failed);

 private:
  void refresh();
  void showLine(const QString& text, bool failed);

  Program& program_;
  const QString windowTitle_;
  QTimer timer_;
  bool crawlSeen_ = false;  // a crawl ran since the line last showed an ending
};

}  // namespace nc
