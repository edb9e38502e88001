/*
 * Builds and runs the program's frameless main window. The constructor lays out every control at
 * fixed geometry on a content widget inside a scroll area: first the background, then the side
 * panel with its navigation, then the five stacked pages and the activity line. It then connects
 * the controls to AppState and Program. create() must follow; it rounds regions, installs
 * transparent painting, loads the saved directory and runs the start-up notice check. Core
 * callbacks that arrive on worker threads are posted back to the window thread. An event filter on
 * the panels, the discs and the directory links handles dragging, minimising, closing and the
 * directory.
 */
#include "app/main_window.h"

#include <cstdio>
#include <map>
#include <string>

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QWindow>

#include "app/activity_line.h"
#include "app/app_state.h"
#include "app/book_table_model.h"
#include "app/corner_smoother.h"
#include "app/drawn_labels.h"
#include "app/export_service.h"
#include "app/gui_notifier.h"
#include "app/picture_box.h"
#include "app/program.h"
#include "app/qt_text.h"
#include "app/rounded_region.h"
#include "app/spaced_text_label.h"
#include "app/status_cell_delegate.h"
#include "app/transparent_painter.h"
#include "app/window_placement.h"
#include "app/window_services.h"
#include "app/window_texts.h"
#include "catalogue/catalogue_crawler.h"
#include "catalogue/category_table.h"
#include "download/download_dispatcher.h"
#include "messages/failure_notes.h"
#include "messages/failure_reasons.h"
#include "messages/progress_texts.h"
#include "text/code_page.h"

namespace nc {
namespace {

constexpr int kPageCount = 5;
// The last page; a click on its navigation button also hands the about pictures to notice_.
constexpr int kAboutPage = kPageCount - 1;
constexpr int kSeparatorLength = 140;
constexpr int kLabelFontHeight = 12;
// The book table's row height; the hidden vertical header still sets it.
constexpr int kRowHeight = 20;

// Corner ellipses of the rounded regions.
constexpr int kPanelCorner = 50;
constexpr int kDiscCorner = 30;
constexpr int kButtonCorner = 13;

// In page index order; each becomes its page's object name and its pageName property.
const char* const kPageNames[kPageCount] = {"爬虫区域", "多线程区域", "路径操作区域", "下载区域", "关于帮助"};

// The line of what runs: on the background, below the page control.
const QRect kActivityLineGeometry(296, 556, 832, 24);

const QString kWindowTitle = QStringLiteral("novel-crawler");

// The window background's gradient.
const QColor kBackgroundTop(0xB9, 0xE1, 0xF7);
const QColor kBackgroundBottom(0xE4, 0xF8, 0xEC);

// A button with the keyboard's focus has a dashed white frame; the navigation button of the page
// shown is dark with a yellow bar on its left.
const QString kFocusStyle = QStringLiteral("QPushButton:focus { border: 2px dashed white; }");

// The checked border rule comes after kFocusStyle, so on a checked button that has focus, the
// yellow bar replaces the dashed frame's left side.
const QString kNavigationButtonStyle =
    QStringLiteral(
        "QPushButton { color: white; font-weight: bold; font-size: 15px; border: none;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3fb6c9, stop:1 #1f7f9f); }"
        "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5ccde0, stop:1 "
        "#2793b5); }"
        "QPushButton:pressed { background: #1b6d88; }"
        "QPushButton:checked { background: #0f4c61; }") +
    kFocusStyle + QStringLiteral("QPushButton:checked { border-left: 8px solid #ffd84d; }");

const QString kActionButtonStyle =
    QStringLiteral(
        "QPushButton { color: white; font-weight: bold; font-size: 14px; border: none;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #8bd86a, stop:1 #3f9f4a); }"
        "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #a3e888, stop:1 "
        "#4bb457); }"
        "QPushButton:pressed { background: #357f3d; }") +
    kFocusStyle;

QString separatorText() {
  return QString(kSeparatorLength, QLatin1Char('-'));
}

// Creates a child of `parent` at fixed geometry. Qt's parent tree owns it, and its object name
// lets create() and connectCore() find it with findChild.
template <typename T>
T* place(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* control = new T(parent);
  control->setObjectName(QString::fromUtf8(name));
  control->setGeometry(left, top, width, height);
  return control;
}

// Every label gets the 12-pixel label font. Wrapped labels align to the top; single-line labels
// are centred vertically.
template <typename Label = QLabel>
Label* label(QWidget* parent, const char* name, QRect geometry, const QString& text, bool wrap = false) {
  auto* control = place<Label>(parent, name, geometry.x(), geometry.y(), geometry.width(), geometry.height());
  control->setText(text);
  control->setFont(paintFont(kLabelFontHeight, false, false, false));
  control->setWordWrap(wrap);
  control->setAlignment(Qt::AlignLeft | (wrap ? Qt::AlignTop : Qt::AlignVCenter));
  return control;
}

QPushButton* button(QWidget* parent, const char* name, QRect geometry, const char* text, const QString& style) {
  auto* control = place<QPushButton>(parent, name, geometry.x(), geometry.y(), geometry.width(), geometry.height());
  control->setText(QString::fromUtf8(text));
  control->setStyleSheet(style);
  control->setCursor(Qt::PointingHandCursor);
  return control;
}

// A gradient-filled PictureBox that serves as a panel; controls placed on it become its children.
PictureBox* panel(QWidget* parent, const char* name, QRect geometry, QColor top, QColor bottom) {
  auto* box = place<PictureBox>(parent, name, geometry.x(), geometry.y(), geometry.width(), geometry.height());
  box->setGradient(top, bottom);
  return box;
}

}  // namespace

MainWindow::MainWindow(Program& program, WindowServices& services, std::string configPath, Text noticeOrigin,
                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      program_(program),
      services_(services),
      directory_(program.state(), services, std::move(configPath)),
      notice_(services, std::move(noticeOrigin)) {
  setObjectName(QStringLiteral("窗口"));
  setWindowTitle(kWindowTitle);
  // The size stays fixed; only placeOn changes it, and it fixes the new size again.
  setGeometry(kLeft, kTop, kWidth, kHeight);
  setFixedSize(kWidth, kHeight);
  setFont(paintFont(kLabelFontHeight, false, false, false));

  // The controls lie on a content widget of the window's size; on a screen smaller than the
  // window it scrolls.
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("窗口滚动区"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setGeometry(0, 0, kWidth, kHeight);
  // Created without a parent; setWidget hands ownership to the scroll area.
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("窗口内容"));
  content_->setFixedSize(kWidth, kHeight);
  scroll_->setWidget(content_);

  // Starts 5 pixels left of the window, which the activity line's geometry below makes up for.
  background_ = panel(content_, "图片框_窗口UI", {-5, 0, 1160, 591}, kBackgroundTop, kBackgroundBottom);
  buildSidePanel();
  buildPages();
  activityLine_ = new ActivityLine(program_, kWindowTitle, background_);
  activityLine_->setObjectName(QStringLiteral("状态行"));
  // kActivityLineGeometry is in window coordinates. The background sits at x = -5, so the child
  // gets x = 296 + 5 = 301 and appears at window x 296.
  activityLine_->setGeometry(kActivityLineGeometry.translated(-background_->x(), 0));
  // Must run after buildPages: it looks up the action buttons by name and uses the page controls.
  connectCore();
}

MainWindow::~MainWindow() {
  // The callbacks set in connectCore capture this; they are replaced with empty ones before the
  // window goes.
  program_.onDownloadEnded({});
  program_.onExportEnded({});
}

void MainWindow::buildSidePanel() {
  sidePanel_ = panel(content_, "图片框_左侧UI", {26, 47, 251, 512}, QColor(0xD4, 0xEC, 0x6A), QColor(0x5F, 0xD8, 0xD8));
  buildNavigation();
  minimiseBox_ = place<PictureBox>(sidePanel_, "图片框6", 12, 470, 30, 30);
  minimiseBox_->setPicture(minimiseDiscPicture(30));
  minimiseBox_->setCursor(Qt::PointingHandCursor);
  closeBox_ = place<PictureBox>(sidePanel_, "图片框7", 210, 470, 30, 30);
  closeBox_->setPicture(closeDiscPicture(30));
  closeBox_->setCursor(Qt::PointingHandCursor);
  // The background and side panel take presses for dragging, and the discs take clicks;
  // eventFilter handles both.
  for (QWidget* watched : {static_cast<QWidget*>(background_), static_cast<QWidget*>(sidePanel_),
                           static_cast<QWidget*>(minimiseBox_), static_cast<QWidget*>(closeBox_)}) {
    watched->installEventFilter(this);
  }
}

// The navigation buttons: one page each; the button of the page shown stays marked (checked).
void MainWindow::buildNavigation() {
  navigation_ = new QButtonGroup(this);
  // Checking one navigation button unchecks the button checked before it, so only the shown page's
  // button stays checked.
  navigation_->setExclusive(true);
  const struct {
    const char* name;
    int top;
    const char* text;
  } navigation[kPageCount] = {{"超级按钮_爬虫", 49, "爬虫区域"},
                              {"超级按钮_多线程", 120, "多线程设置"},
                              {"超级按钮_目录设置", 192, "目录设置"},
                              {"超级按钮_下载设置", 264, "下载设置"},
                              {"超级按钮_关于", 336, "关于/帮助"}};
  for (int i = 0; i < kPageCount; ++i) {
    QPushButton* nav = button(sidePanel_, navigation[i].name, {45, navigation[i].top, 160, 48}, navigation[i].text,
                              kNavigationButtonStyle);
    nav->setCheckable(true);
    navigation_->addButton(nav, i);
    // Captures the index by value; the about page asks for its pictures on every click of its
    // button, not just the first.
    connect(nav, &QPushButton::clicked, this, [this, i] {
      showPage(i);
      if (i == kAboutPage) notice_.showAboutPictures(aboutPicture1_, aboutPicture2_);
    });
  }
}

void MainWindow::buildPages() {
  pages_ = place<QStackedWidget>(content_, "高级选择夹1", 296, 48, 832, 504);
  const char* containers[kPageCount] = {"图片框2", "图片框_多线程", "图片框4", "图片框1", "图片框5"};
  for (int i = 0; i < kPageCount; ++i) {
    const int height = i == kAboutPage ? 512 : 504;
    auto* page = new QWidget;
    page->setObjectName(QString::fromUtf8(kPageNames[i]));
    page->setProperty("pageName", QString::fromUtf8(kPageNames[i]));
    PictureBox* container =
        panel(page, containers[i], {0, 0, 832, height}, QColor(0xFB, 0xFE, 0xFF), QColor(0xE6, 0xF5, 0xF3));
    pages_->addWidget(page);
    // Each builder gets the page's container panel, so its controls become children of that panel.
    switch (i) {
      case 0:
        buildCrawlerPage(container);
        break;
      case 1:
        buildThreadPage(container);
        break;
      case 2:
        buildDirectoryPage(container);
        break;
      case 3:
        buildDownloadPage(container);
        break;
      default:
        buildAboutPage(container);
        break;
    }
  }
}

void MainWindow::buildCrawlerPage(PictureBox* page) {
  bookView_ = place<QTableView>(page, "超级列表框1", 0, 0, 832, 448);
  // The model reads program_.books(); the window owns the model through its parent.
  model_ = new BookTableModel(program_.books(), this);
  bookView_->setModel(model_);
  bookView_->verticalHeader()->hide();
  bookView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  bookView_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  bookView_->horizontalHeader()->setHighlightSections(false);
  bookView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  bookView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  bookView_->setWordWrap(false);
  // A right-click goes to showBookMenu, which offers exports only for downloaded books.
  bookView_->setContextMenuPolicy(Qt::CustomContextMenu);
  bookView_->setItemDelegateForColumn(kColumnStatus, new StatusCellDelegate(bookView_));
  connect(bookView_, &QTableView::customContextMenuRequested, this, &MainWindow::showBookMenu);
  for (int column = 0; column < kBookColumnCount; ++column) {
    bookView_->setColumnWidth(column, BookTableModel::kColumnWidths[column]);
  }
  // The action buttons are not kept as members. connectCore and create() find them by these object
  // names, so a new name here must also be made there.
  button(page, "超级按钮_爬虫开始", {48, 456, 160, 40}, "开始获取", kActionButtonStyle);
  button(page, "超级按钮_停止获取", {240, 456, 160, 40}, "停止获取", kActionButtonStyle);
  button(page, "超级按钮_下载", {432, 456, 160, 40}, "开始下载", kActionButtonStyle);
  button(page, "超级按钮_停止下载", {624, 456, 160, 40}, "停止下载", kActionButtonStyle);
}

void MainWindow::buildThreadPage(PictureBox* page) {
  label(page, "透明标签_最小线程", {8, 24, 80, 24}, QString::fromUtf8("最小线程数："));
  minThreads_ = place<QLineEdit>(page, "编辑框_最小线程", 85, 23, 64, 24);
  // These defaults reach AppState through the explicit calls in connectCore, since textChanged is
  // not connected yet.
  minThreads_->setText(QStringLiteral("5"));
  label(page, "透明标签_最大线程", {160, 24, 80, 24}, QString::fromUtf8("最大线程数："));
  maxThreads_ = place<QLineEdit>(page, "编辑框_最大线程", 239, 24, 64, 24);
  maxThreads_->setText(QStringLiteral("10"));
  label(page, "透明标签1", {336, 24, 360, 24},
        QString::fromUtf8("注意：最小线程数建议默认即可，最大线程数建议不要超过20"));
  label<SeparatorLabel>(page, "透明标签6", {0, 56, 832, 24}, separatorText());
  pooledBox_ = place<QCheckBox>(page, "选择框1", 16, 88, 176, 24);
  pooledBox_->setText(QString::fromUtf8("   是否启用多线程模式"));
  singleBox_ = place<QCheckBox>(page, "选择框2", 224, 88, 112, 24);
  singleBox_->setText(QString::fromUtf8("   使用单线程"));
  // The two mode boxes get the bold font; create() also paints them transparently in bold.
  for (QCheckBox* box : {pooledBox_, singleBox_}) box->setFont(paintFont(kLabelFontHeight, true, false, false));
}

void MainWindow::buildDirectoryPage(PictureBox* page) {
  PictureBox* holder =
      panel(page, "图片框_目录", {16, 16, 216, 192}, QColor(0xD8, 0xF1, 0xFA), QColor(0xB8, 0xE6, 0xD8));
  // Stays empty until create() loads a saved directory or chooseDirectory() picks one.
  directoryLabel_ = label<WrappedPathLabel>(holder, "透明标签_目录", {16, 24, 184, 136}, QString(), true);
  chooseLabel_ = label(holder, "透明标签3", {24, 168, 64, 16}, QString::fromUtf8("选择目录"));
  openLabel_ = label(holder, "透明标签4", {128, 168, 64, 16}, QString::fromUtf8("前往目录"));
  for (QLabel* link : {chooseLabel_, openLabel_}) {
    link->setCursor(Qt::PointingHandCursor);
    // eventFilter turns presses and releases on these labels into choosing and opening the
    // directory.
    link->installEventFilter(this);
  }
}

void MainWindow::buildDownloadPage(PictureBox* page) {
  label(page, "透明标签2", {27, 30, 64, 24}, QString::fromUtf8("分类选择："));
  categories_ = place<QComboBox>(page, "组合框1", 88, 32, 72, 20);
  for (const std::string& entry : program_.categoryEntries()) categories_->addItem(fromUtf8(entry));
  // No category is selected at first. The currentIndexChanged connection is made later in
  // connectCore, so this change never reaches program_.selectCategory.
  categories_->setCurrentIndex(-1);
  label(page, "透明标签10", {168, 34, 301, 16}, QString::fromUtf8("注意：后期将会添加更多小说源，供您下载"));
  label<SeparatorLabel>(page, "透明标签7", {0, 64, 832, 24}, separatorText());
  mergeBox_ = place<QCheckBox>(page, "选择框3", 24, 104, 280, 16);
  mergeBox_->setText(QString::fromUtf8("  是否需要把全部文章结合在一个文本里面"));
  label(page, "透明标签8", {315, 104, 301, 16}, QString::fromUtf8("注意：如果章节较多的话，可能需要等待很长时间"));
}

void MainWindow::buildAboutPage(PictureBox* page) {
  const QColor top(0xE8, 0xF7, 0xFF);
  const QColor bottom(0xD3, 0xF0, 0xE4);
  PictureBox* version = panel(page, "图片框_关于1", {20, 19, 232, 464}, top, bottom);
  label<SpacedTextLabel>(version, "透明标签5", {16, 24, 192, 424}, fromUtf8(texts::kVersionText), true);
  PictureBox* pictures = panel(page, "图片框_关于_图片", {299, 19, 232, 464}, top, bottom);
  aboutPicture1_ = place<PictureBox>(pictures, "图片框8", 16, 16, 200, 200);
  aboutPicture2_ = place<PictureBox>(pictures, "图片框9", 16, 242, 200, 200);
  // Hidden here; the about page's navigation click hands both to notice_.showAboutPictures.
  aboutPicture1_->hide();
  aboutPicture2_->hide();
  PictureBox* help = panel(page, "图片框_关于_帮助", {576, 19, 232, 464}, top, bottom);
  label<SpacedTextLabel>(help, "透明标签9", {20, 16, 192, 424}, fromUtf8(texts::kHelpText), true);
}

void MainWindow::connectCore() {
  AppState& state = program_.state();
  // Only one of the two thread modes can be ticked; unticking one never ticks the other.
  connect(pooledBox_, &QCheckBox::clicked, this, [this] {
    if (singleBox_->isChecked()) singleBox_->setChecked(false);
  });
  connect(singleBox_, &QCheckBox::clicked, this, [this] {
    if (pooledBox_->isChecked()) pooledBox_->setChecked(false);
  });
  // Unlike clicked, toggled also fires when the other box's handler unticks this one, so AppState
  // sees both changes.
  connect(pooledBox_, &QCheckBox::toggled, this, [&state](bool on) { state.setPooledMode(on); });
  connect(singleBox_, &QCheckBox::toggled, this, [&state](bool on) { state.setSingleThreadMode(on); });
  connect(mergeBox_, &QCheckBox::toggled, this, [&state](bool on) { state.setMergeChapters(on); });
  connect(minThreads_, &QLineEdit::textChanged, this,
          [&state](const QString& text) { state.setMinThreadsText(fromQString(text)); });
  connect(maxThreads_, &QLineEdit::textChanged, this,
          [&state](const QString& text) { state.setMaxThreadsText(fromQString(text)); });
  // The edits already hold their defaults, and setText ran before textChanged was connected, so
  // AppState is told once here.
  state.setMinThreadsText(fromQString(minThreads_->text()));
  state.setMaxThreadsText(fromQString(maxThreads_->text()));

  connect(categories_, &QComboBox::currentIndexChanged, this, [this](int index) { program_.selectCategory(index); });

  // Looked up by the object names given in buildCrawlerPage.
  auto* start = findChild<QPushButton*>(QStringLiteral("超级按钮_爬虫开始"));
  auto* stop = findChild<QPushButton*>(QStringLiteral("超级按钮_停止获取"));
  auto* download = findChild<QPushButton*>(QStringLiteral("超级按钮_下载"));
  auto* stopDownload = findChild<QPushButton*>(QStringLiteral("超级按钮_停止下载"));
  // The line of what runs follows whatever a click may have started.
  connect(start, &QPushButton::clicked, this, [this] {
    program_.startCrawl();
    activityLine_->watch();
  });
  connect(stop, &QPushButton::clicked, this, [this] { program_.stopCrawl(); });
  connect(download, &QPushButton::clicked, this, [this] {
    program_.startDownload();
    activityLine_->watch();
  });
  connect(stopDownload, &QPushButton::clicked, this, [this] { program_.stopDownload(); });
  // Runs on the download's thread: the library now knows what failed, and the summary how the
  // download ended; the window reads and shows them on its own thread.
  program_.onDownloadEnded([this](const DownloadSummary& summary) {
    // The text and the failure flag are worked out on the download thread and copied into the
    // posted lambda; the summary itself is not kept.
    const QString ending = fromUtf8(downloadEndText(summary));
    const bool failed = summary.anyFailure();
    // Queued, so downloadEnded runs later on the thread that this window lives on.
    QMetaObject::invokeMethod(
        this, [this, ending, failed] { downloadEnded(ending, failed); }, Qt::QueuedConnection);
  });
  // An export has ended; the window says how on its own thread.
  program_.onExportEnded([this](const Result<BookExport>& exported) {
    // The lambda keeps its own copy of the result, so the reference need not outlive the callback.
    QMetaObject::invokeMethod(
        this, [this, exported] { showExportResult(exported); }, Qt::QueuedConnection);
  });
}

void MainWindow::showLibraryNotes() {
  LibraryNotes notes;
  // A library that cannot be read is reported on standard error, and the notes as they stand are
  // still applied.
  if (const Status read = readLibraryNotes(program_.state().downloadDir(), notes); !read.isOk()) {
    std::fprintf(stderr, "the library could not be read: %s\n", read.reason().c_str());
  }
  model_->setFailureNotes(std::move(notes.failures));
  // The downloaded set decides which rows showBookMenu offers for export.
  downloadedBooks_ = std::move(notes.downloaded);
  program_.showLibraryStatuses(notes.statuses);
}

void MainWindow::downloadEnded(const QString& text, bool failed) {
  // The library is reloaded first, so the table shows the new failures before the activity line
  // reports the end.
  showLibraryNotes();
  activityLine_->showEnded(text, failed);
}

void MainWindow::showBookMenu(const QPoint& at) {
  const QModelIndex index = bookView_->indexAt(at);
  // A click below the last row has no index and opens no menu.
  if (!index.isValid()) return;
  const std::string url = textToUtf8(program_.books().cell(static_cast<std::size_t>(index.row()), kColumnUrl));
  // Only books that the library lists as downloaded get the export menu.
  if (!downloadedBooks_.contains(url)) return;
  QMenu menu(this);
  QAction* epub = menu.addAction(fromUtf8(texts::kExportEpub));
  menu.addAction(fromUtf8(texts::kExportUtf8Text));
  QAction* chosen = menu.exec(bookView_->viewport()->mapToGlobal(at));
  // There are two actions, so any action other than EPUB means UTF-8 text; a menu closed without a
  // choice returns null and exports nothing.
  if (chosen != nullptr) exportBook(url, chosen == epub ? ExportFormat::epub : ExportFormat::txtUtf8);
}

void MainWindow::exportBook(const std::string& sourceUrl, ExportFormat format) {
  // While an export runs, Program refuses another; the user is told, and nothing is queued.
  if (program_.startExport(sourceUrl, format) == ExportStart::busy) {
    services_.showMessage(fromUtf8(texts::kExportBusy), MessageIcon::information);
  }
}

void MainWindow::showExportResult(const Result<BookExport>& exported) {
  if (!exported.isOk()) {
    // The reason is passed through chineseReason before it is shown.
    services_.showMessage(fromUtf8(texts::kExportFailed) + fromUtf8(chineseReason(exported.reason())),
                          MessageIcon::error);
    return;
  }
  QString message = fromUtf8(texts::kExportDone) + QString::fromStdString(exported->file.string());
  // Only the count of left-out items is shown.
  if (!exported->leftOut.empty()) {
    message += fromUtf8(texts::kExportLeftOutPrefix) + QString::number(exported->leftOut.size()) +
               fromUtf8(texts::kExportLeftOutSuffix);
  }
  services_.showMessage(message, MessageIcon::information);
}

bool MainWindow::create() {
  // Called after construction and before show(); main ends without showing the window when this
  // returns false.
  ApplyRoundedRegion(sidePanel_, kPanelCorner, kPanelCorner);
  showPage(0);
  // An empty path means no directory was saved: the label stays empty, and no catalogue or library
  // is read.
  if (const std::filesystem::path dir = directory_.load(); !dir.empty()) {
    directoryLabel_->setText(directoryLabelText(dir));
    program_.restoreLastCatalogue(dir);
    showLibraryNotes();
  }
  TransparentOptions bold;
  bold.bold = true;
  for (QCheckBox* box : {pooledBox_, singleBox_, mergeBox_}) InstallTransparentPainting(box, bold);
  InstallTransparentPainting(minimiseBox_);
  ApplyRoundedRegion(minimiseBox_, kDiscCorner, kDiscCorner);
  ApplyRoundedRegion(closeBox_, kDiscCorner, kDiscCorner);
  ApplyRoundedRegion(pages_, kPanelCorner, kPanelCorner);
  // The gradient is in the pages' coordinates. pages_ sits at y 48, so it runs from -48 to 591 -
  // 48 = 543, the same span as the window background behind the pages.
  QLinearGradient behindPages(0, -pages_->y(), 0, background_->height() - pages_->y());
  behindPages.setColorAt(0, kBackgroundTop);
  behindPages.setColorAt(1, kBackgroundBottom);
  auto* smoother = new CornerSmoother(pages_, kPanelCorner, kPanelCorner, QBrush(behindPages));
  // Raised after each page change so that it stays above the page shown.
  connect(pages_, &QStackedWidget::currentChanged, smoother, [smoother] { smoother->raise(); });
  for (const char* name :
       {"超级按钮_爬虫", "超级按钮_多线程", "超级按钮_目录设置", "超级按钮_下载设置", "超级按钮_关于",
        "超级按钮_爬虫开始", "超级按钮_停止获取", "超级按钮_下载", "超级按钮_停止下载", "图片框_目录", "图片框_关于1",
        "图片框_关于_图片", "图片框_关于_帮助"}) {
    // findChild searches the whole tree by default, so panels and buttons nested inside pages are
    // found. Each name must match one set in the build functions.
    ApplyRoundedRegion(findChild<QWidget*>(QString::fromUtf8(name)), kButtonCorner, kButtonCorner);
  }
  // When the start-up notice check fails, create() stops here and returns false.
  if (!notice_.checkAtStart()) return false;
  if (const QScreen* shownOn = screen()) placeOn(shownOn->availableGeometry());
  // The window opens on the bundled site; the box saying why comes once it is up.
  if (std::string failure = program_.takeSiteFailure(); !failure.empty()) {
    // Queued, so it runs once the event loop is running, after main has shown the window.
    QMetaObject::invokeMethod(
        this,
        [this, failure = std::move(failure)] {
          services_.showMessage(fromUtf8(texts::kSiteProfileUnusable) + QString::fromStdString(failure),
                                MessageIcon::error);
        },
        Qt::QueuedConnection);
  }
  return true;
}

void MainWindow::placeOn(const QRect& available) {
  // The designed rectangle is fitted into the screen's free area. The scroll area follows the new
  // size, while content_ keeps its full size and scrolls when the window is smaller.
  const QRect placed = windowPlacement(QRect(kLeft, kTop, kWidth, kHeight), available);
  setFixedSize(placed.size());
  scroll_->resize(placed.size());
  move(placed.topLeft());
}

void MainWindow::showPage(int index) {
  pages_->setCurrentIndex(index);
  // Keeps the navigation button in step when code shows a page, as create() does with page 0.
  navigation_->button(index)->setChecked(true);
}

void MainWindow::chooseDirectory() {
  // A cancelled choice changes nothing.
  if (const auto browsed = directory_.choose(this)) {
    directoryLabel_->setText(directoryLabelText(*browsed));
    showLibraryNotes();
  }
}

void MainWindow::confirmExit() {
  notice_.confirmExit();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The window stays; the exit question decides whether the program ends.
  event->ignore();
  confirmExit();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  // Only mouse presses, releases and moves are handled; every other event goes to the default
  // filter.
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove) {
    return QWidget::eventFilter(watched, event);
  }
  auto* mouse = static_cast<QMouseEvent*>(event);
  const bool left = mouse->button() == Qt::LeftButton;
  if (watched == background_ || watched == sidePanel_) {
    // Only a press on the free area moves the window: one that a control passed on (a disc, a
    // label) has a child under it.
    auto* area = static_cast<QWidget*>(watched);
    // The position is in the watched panel's coordinates, which is what childAt expects.
    if (type == QEvent::MouseButtonPress && left && area->childAt(mouse->position().toPoint()) == nullptr) {
      startDrag(mouse);
      return true;
    }
    // Moves and releases on the panels are not consumed; they are also fed to the window's own
    // handlers, which follow a manual drag.
    if (type == QEvent::MouseMove) mouseMoveEvent(mouse);
    if (type == QEvent::MouseButtonRelease) mouseReleaseEvent(mouse);
    return false;
  }
  // Moves over the discs and links pass through unhandled.
  if (type == QEvent::MouseMove) return false;
  // The discs and the directory links take their presses and releases: none reaches the window,
  // not even one that opened a modal dialog and returns after it closed.
  if (!left) return true;
  // The discs act on release, the choose link acts on press, and the open link acts on release.
  if (watched == minimiseBox_ && type == QEvent::MouseButtonRelease) {
    showMinimized();
  } else if (watched == closeBox_ && type == QEvent::MouseButtonRelease) {
    confirmExit();
  } else if (watched == chooseLabel_ && type == QEvent::MouseButtonPress) {
    chooseDirectory();
  } else if (watched == openLabel_ && type == QEvent::MouseButtonRelease) {
    directory_.open();
  }
  return true;
}

void MainWindow::startDrag(QMouseEvent* event) {
  QWindow* window = windowHandle();
  // startSystemMove lets the window system move the window. Only where it is refused does the
  // window follow the mouse itself through mouseMoveEvent.
  if (window != nullptr && window->startSystemMove()) return;
  dragging_ = true;
  // Example: a press at global (500, 300) with the frame at (400, 200) gives an offset of (100,
  // 100), and a later move to (520, 310) puts the frame at (420, 210).
  dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
  // The left button must still be down, so a move after a release that went elsewhere does not
  // drag.
  if (dragging_ && (event->buttons() & Qt::LeftButton)) move(event->globalPosition().toPoint() - dragOffset_);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

}  // namespace nc
