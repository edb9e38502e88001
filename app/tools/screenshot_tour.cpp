// novel-crawler-tour: opens the window on the configured origins, walks through the five pages,
// a crawl and a download, and saves a picture of the screen at each step.
//
// Messages are shown as real message boxes for a moment (and pictured), then closed; the folder
// browser answers with a directory given on the command line. Meant for a virtual display.
// Usage: novel-crawler-tour <picture folder> <download folder>
#include <chrono>
#include <cstdio>
#include <thread>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolTip>

#include "app/chinese_translations.h"
#include "app/glyph_sheet.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/qt_text.h"
#include "app/remote_notice.h"
#include "app/window_services.h"
#include "app/window_texts.h"
#include "catalogue/catalogue_crawler.h"
#include "download/download_dispatcher.h"
#include "site/origins.h"

namespace {

// kSettleMs is the pause after each step so the window can repaint before a picture is taken.
// kMaxWaitMs caps every waitFor at 120000 ms, which is two minutes.
constexpr int kSettleMs = 400;
constexpr int kMaxWaitMs = 120000;

// Pumps the event loop for `ms` milliseconds in slices of up to 20 ms, so paints, timers and
// replies are handled while the tour keeps control. The 5 ms sleep stops the loop from spinning
// when nothing is queued.
void settle(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Stands in for the desktop. Messages are shown and pictured without waiting for a click, every
// question is answered false, URLs are not opened, and the folder browser returns the download
// folder.
class TourServices : public nc::WindowServices {
 public:
  TourServices(QString pictures, QString downloads)
      : pictures_(std::move(pictures)), downloads_(std::move(downloads)) {}

  // Grabs a fixed rectangle of the primary screen from the whole desktop (window 0). It saves the
  // picture as `name`.png in the picture folder and prints the path. A repeated name overwrites
  // the earlier picture.
  void shoot(const QString& name) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen->grabWindow(0, kShotLeft, kShotTop, kShotWidth, kShotHeight);
    const QString path = QDir(pictures_).filePath(name + QStringLiteral(".png"));
    shot.save(path);
    std::printf("%s\n", path.toLocal8Bit().constData());
  }

  // Unlike the real service, which calls exec(), this shows the box without blocking. The box is
  // pictured as message-1, message-2 and so on, then closed and released when `box` goes out of
  // scope.
  void showMessage(const QString& text, nc::MessageIcon icon) override {
    const auto box =
        nc::makeMessageBox(icon == nc::MessageIcon::error ? QMessageBox::Critical : QMessageBox::Information,
                           nc::fromUtf8(nc::texts::kMessageCaption), text, QMessageBox::Ok);
    box->show();
    settle(kSettleMs);
    shoot(QStringLiteral("message-%1").arg(++messages_));
    box->close();
  }
  bool confirm(const QString&, const QString&) override { return false; }
  void openUrl(const QUrl&) override {}
  QString chooseDirectory(QWidget*, const QString&, const QString&) override { return downloads_; }
  void endProgram(int exitCode) override { nc::EndProgram(exitCode); }

 private:
  static constexpr int kShotLeft = 30;
  static constexpr int kShotTop = 30;
  static constexpr int kShotWidth = 1195;
  static constexpr int kShotHeight = 631;

  QString pictures_;
  QString downloads_;
  // Counts the message pictures; the first one is numbered 1.
  int messages_ = 0;
};

// Finds a descendant of `window` by object name and type. The result is null when none matches,
// and the callers dereference it directly.
template <typename T>
T* control(QWidget* window, const char* name) {
  return window->findChild<T*>(QString::fromUtf8(name));
}

// Sends a press and a release at the widget's centre straight to it, for a label that reacts to
// mouse events and has no click() to call.
void leftPress(QWidget* target) {
  const QPointF at = target->rect().center();
  QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

// Polls `done` between 50 ms settles. It gives up after kMaxWaitMs even while `done` is still
// false, and the tour then goes on.
template <typename Done>
void waitFor(Done done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < kMaxWaitMs) settle(50);
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly two arguments are required; otherwise the tour exits with code 2.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <picture folder> <download folder>\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  // A failed translation install is only reported; the tour continues without it.
  if (QString failure; !nc::installChineseTranslations(application, failure)) {
    std::fprintf(stderr, "tour: %s\n", failure.toLocal8Bit().constData());
  }
  TourServices services(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
  nc::Program program(services);
  nc::registerExitRoutine([&program] { program.exitRoutine(); });
  nc::loadGlyphSheet();
  // The window reads its config.ini from the download folder given on the command line.
  const QString config = QDir(QString::fromLocal8Bit(argv[2])).filePath(QStringLiteral("config.ini"));
  nc::MainWindow window(program, services, config.toStdString(), nc::noticeServerOrigin());
  // If the window cannot be created, the tour ends with exit code 1.
  if (!window.create()) return 1;
  window.show();
  settle(kSettleMs);

  const char* buttons[] = {"超级按钮_爬虫", "超级按钮_多线程", "超级按钮_目录设置", "超级按钮_下载设置",
                           "超级按钮_关于"};
  // Opens each page by its button, makes one change on pages 1 to 4, settles, and saves the result
  // as page-0 to page-4.
  for (int page = 0; page < 5; ++page) {
    control<QPushButton>(&window, buttons[page])->click();
    if (page == 1) control<QCheckBox>(&window, "选择框1")->click();  // pooled
    if (page == 2) leftPress(control<QLabel>(&window, "透明标签3"));
    // Selects the second entry of the combo box.
    if (page == 3) control<QComboBox>(&window, "组合框1")->setCurrentIndex(1);
    if (page == 4) waitFor([&] { return !window.notice().busy(); });  // the pictures arrive on their own
    settle(kSettleMs);
    services.shoot(QStringLiteral("page-%1").arg(page));
  }

  // Returns to the first page, whose button starts the crawl.
  control<QPushButton>(&window, buttons[0])->click();
  control<QPushButton>(&window, "超级按钮_爬虫开始")->click();
  settle(1500);
  services.shoot(QStringLiteral("crawl-in-progress"));
  // Waits until the crawler reports no running work, or until kMaxWaitMs has passed.
  waitFor([&] { return program.crawler().runningCount() == 0; });
  settle(kSettleMs);

  // Lets the download run for 2.5 s before picturing it. After stopping, the table is scrolled to
  // the bottom so that the stopped state is the one pictured.
  control<QPushButton>(&window, "超级按钮_下载")->click();
  settle(2500);
  services.shoot(QStringLiteral("download-in-progress"));
  control<QPushButton>(&window, "超级按钮_停止下载")->click();
  control<QTableView>(&window, "超级列表框1")->scrollToBottom();
  settle(kSettleMs);
  services.shoot(QStringLiteral("download-stopped"));

  // The rerun fetches what is missing; the site fails some pages, and a failed row says why.
  control<QPushButton>(&window, "超级按钮_下载")->click();
  // The rerun is given 4 s; after it is stopped, the tour waits for the dispatcher to finish
  // before the table is read.
  settle(4000);
  control<QPushButton>(&window, "超级按钮_停止下载")->click();
  waitFor([&] { return !program.dispatcher().isRunning(); });
  settle(kSettleMs);
  auto* table = control<QTableView>(&window, "超级列表框1");
  // Only the first row whose tooltip differs from its status text is pictured. If every row
  // matches, no failed-row picture is saved.
  for (int row = 0; row < table->model()->rowCount(); ++row) {
    const QModelIndex status = table->model()->index(row, nc::kColumnStatus);
    // A row whose tooltip holds more than its status names what failed.
    if (status.data(Qt::ToolTipRole).toString() == status.data().toString()) continue;
    // The row is scrolled into view first, because visualRect of a row off screen lies outside the
    // viewport.
    table->scrollTo(status);
    settle(kSettleMs);
    const QRect cell = table->visualRect(status);
    QToolTip::showText(table->viewport()->mapToGlobal(cell.center()), status.data(Qt::ToolTipRole).toString(),
                       table->viewport());
    settle(kSettleMs);
    services.shoot(QStringLiteral("failed-row"));
    break;
  }
  // Runs the exit routine directly, then returns 0 instead of going through endProgram.
  program.exitRoutine();
  return 0;
}
