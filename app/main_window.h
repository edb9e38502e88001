// The main window 窗口: a frameless 1155 x 591 window with a side panel of navigation buttons
// and a page control of five pages (crawler, thread settings, directory, download settings,
// About/help), and a line below the pages that tells what runs and how it ended.
//
// Every control carries its name as its Qt object name. The constructor builds the controls on
// a content widget of the window's size inside a scroll area (so a screen smaller than the
// window still reaches every control); create() is the creation handler (rounded regions, page
// 0, the stored directory with the last crawled list and its statuses, transparent painting,
// the remote notice, the place on the screen). The navigation button of the page shown is
// marked, and keyboard focus is drawn. Closing the window by the window manager asks the same
// exit question as the close picture. Handlers call the core through the Program and the desktop
// through WindowServices; nothing long runs on the window thread. Window thread only.
#pragma once

#include <set>
#include <string>

#include <QPoint>
#include <QRect>
#include <QWidget>

#include "app/directory_setting.h"
#include "app/remote_notice.h"
#include "base/result.h"
#include "formats/export_format.h"

class QButtonGroup;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableView;

namespace nc {

class ActivityLine;
class BookTableModel;
class PictureBox;
struct BookExport;
class Program;
class WindowServices;

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 1155;
  static constexpr int kHeight = 591;
  static constexpr int kLeft = 50;
  static constexpr int kTop = 50;

  MainWindow(Program& program, WindowServices& services, std::string configPath, Text noticeOrigin,
             QWidget* parent = nullptr);
  ~MainWindow() override;

  // The creation handler. False when the remote notice has ended the program (the window must
  // then not be shown). Why the site profile named at start cannot be used is shown in a message
  // box once the event loop runs.
  bool create();

  // Places the window for a screen whose free area is `available`: at (50, 50) in its own size
  // when that fits, else moved onto it and cut to its size, the content scrolling.
  void placeOn(const QRect& available);

  QStackedWidget* pages() const { return pages_; }
  BookTableModel* bookModel() const { return model_; }
  QScrollArea* scrollArea() const { return scroll_; }
  const RemoteNotice& notice() const { return notice_; }

 protected:
  // The window manager's close (Alt+F4): asks the exit question, as the close picture does.
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void buildSidePanel();
  void buildNavigation();
  void buildPages();
  void buildCrawlerPage(PictureBox* page);
  void buildThreadPage(PictureBox* page);
  void buildDirectoryPage(PictureBox* page);
  void buildDownloadPage(PictureBox* page);
  void buildAboutPage(PictureBox* page);
  void connectCore();

  void showPage(int index);
  void chooseDirectory();
  void confirmExit();
  // Puts what the library says failed beside each book's status, fills the statuses it keeps
  // into the empty status cells, and learns which books it can export.
  void showLibraryNotes();
  void downloadEnded(const QString& text, bool failed);
  // The book list's context menu: the exports of a downloaded book.
  void showBookMenu(const QPoint& at);
  void exportBook(const std::string& sourceUrl, ExportFormat format);
  // The message an ended export calls for.
  void showExportResult(const Result<BookExport>& exported);
  void startDrag(QMouseEvent* event);

  Program& program_;
  WindowServices& services_;
  DirectorySetting directory_;
  RemoteNotice notice_;

  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;  // the controls, in the window's own size
  PictureBox* background_ = nullptr;
  PictureBox* sidePanel_ = nullptr;
  QButtonGroup* navigation_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  ActivityLine* activityLine_ = nullptr;
  QTableView* bookView_ = nullptr;
  BookTableModel* model_ = nullptr;
  QCheckBox* pooledBox_ = nullptr;
  QCheckBox* singleBox_ = nullptr;
  QCheckBox* mergeBox_ = nullptr;
  QLineEdit* minThreads_ = nullptr;
  QLineEdit* maxThreads_ = nullptr;
  QComboBox* categories_ = nullptr;
  QLabel* directoryLabel_ = nullptr;
  QLabel* chooseLabel_ = nullptr;
  QLabel* openLabel_ = nullptr;
  PictureBox* minimiseBox_ = nullptr;
  PictureBox* closeBox_ = nullptr;
  PictureBox* aboutPicture1_ = nullptr;
  PictureBox* aboutPicture2_ = nullptr;

  std::set<std::string> downloadedBooks_;  // index URLs of the books the library can export

  // Dragging by hand where the platform cannot move the window itself.
  bool dragging_ = false;
  QPoint dragOffset_;
};

}  // namespace nc
