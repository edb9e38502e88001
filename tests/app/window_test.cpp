// The main window's controls, navigation, check boxes, drop-down list and the core's messages;
// how it marks the page shown and the keyboard's focus, spaces its About texts, keeps a failure
// note in sight and fits a small screen.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>

#include "app/app_state.h"
#include "app/book_table_model.h"
#include "app/drawn_labels.h"
#include "app/status_cell_delegate.h"
#include "app/window_placement.h"
#include "app/window_texts.h"
#include "tests/app/window_fixture.h"
#include "text/code_page.h"

namespace nc::testing {
namespace {

using WindowTest = WindowFixture;

struct Placement {
  const char* name;
  QRect geometry;
  const char* text;  // nullptr: no text to compare
};

// Checks the window's object name, its fixed 1155 x 591 size at (50, 50) and its frameless flag,
// then every listed control's place and text.
TEST_F(WindowTest, ControlsHaveTheirNamesPlacesAndTexts) {
  EXPECT_EQ(window_->objectName(), QString::fromUtf8("窗口"));
  EXPECT_EQ(window_->size(), QSize(1155, 591));
  EXPECT_EQ(window_->pos(), QPoint(50, 50));
  EXPECT_TRUE(window_->windowFlags() & Qt::FramelessWindowHint);

  // QWidget::geometry() is in the parent's coordinates, so a control on a page (such as the four
  // action buttons at y 456) is compared against its page's origin, not the window's.
  const Placement placements[] = {
      {"图片框_窗口UI", {-5, 0, 1160, 591}, nullptr},
      {"图片框_左侧UI", {26, 47, 251, 512}, nullptr},
      {"高级选择夹1", {296, 48, 832, 504}, nullptr},
      {"超级按钮_爬虫", {45, 49, 160, 48}, "爬虫区域"},
      {"超级按钮_多线程", {45, 120, 160, 48}, "多线程设置"},
      {"超级按钮_目录设置", {45, 192, 160, 48}, "目录设置"},
      {"超级按钮_下载设置", {45, 264, 160, 48}, "下载设置"},
      {"超级按钮_关于", {45, 336, 160, 48}, "关于/帮助"},
      {"图片框6", {12, 470, 30, 30}, nullptr},
      {"图片框7", {210, 470, 30, 30}, nullptr},
      {"图片框2", {0, 0, 832, 504}, nullptr},
      {"图片框_多线程", {0, 0, 832, 504}, nullptr},
      {"图片框4", {0, 0, 832, 504}, nullptr},
      {"图片框1", {0, 0, 832, 504}, nullptr},
      {"图片框5", {0, 0, 832, 512}, nullptr},
      {"超级列表框1", {0, 0, 832, 448}, nullptr},
      {"超级按钮_爬虫开始", {48, 456, 160, 40}, "开始获取"},
      {"超级按钮_停止获取", {240, 456, 160, 40}, "停止获取"},
      {"超级按钮_下载", {432, 456, 160, 40}, "开始下载"},
      {"超级按钮_停止下载", {624, 456, 160, 40}, "停止下载"},
      {"透明标签_最小线程", {8, 24, 80, 24}, "最小线程数："},
      {"编辑框_最小线程", {85, 23, 64, 24}, "5"},
      {"透明标签_最大线程", {160, 24, 80, 24}, "最大线程数："},
      {"编辑框_最大线程", {239, 24, 64, 24}, "10"},
      {"透明标签1", {336, 24, 360, 24}, "注意：最小线程数建议默认即可，最大线程数建议不要超过20"},
      {"透明标签6", {0, 56, 832, 24}, nullptr},
      {"选择框1", {16, 88, 176, 24}, "   是否启用多线程模式"},
      {"选择框2", {224, 88, 112, 24}, "   使用单线程"},
      {"图片框_目录", {16, 16, 216, 192}, nullptr},
      {"透明标签_目录", {16, 24, 184, 136}, ""},
      {"透明标签3", {24, 168, 64, 16}, "选择目录"},
      {"透明标签4", {128, 168, 64, 16}, "前往目录"},
      {"透明标签2", {27, 30, 64, 24}, "分类选择："},
      {"组合框1", {88, 32, 72, 20}, nullptr},
      {"透明标签10", {168, 34, 301, 16}, "注意：后期将会添加更多小说源，供您下载"},
      {"透明标签7", {0, 64, 832, 24}, nullptr},
      {"选择框3", {24, 104, 280, 16}, "  是否需要把全部文章结合在一个文本里面"},
      {"透明标签8", {315, 104, 301, 16}, "注意：如果章节较多的话，可能需要等待很长时间"},
      {"图片框_关于1", {20, 19, 232, 464}, nullptr},
      {"透明标签5", {16, 24, 192, 424}, "\r\n版本信息\r\n\r\n当前版本：1.1\r\n\r\nBy:Orvane"},
      {"图片框_关于_图片", {299, 19, 232, 464}, nullptr},
      {"图片框8", {16, 16, 200, 200}, nullptr},
      {"图片框9", {16, 242, 200, 200}, nullptr},
      {"图片框_关于_帮助", {576, 19, 232, 464}, nullptr},
      {"透明标签9", {20, 16, 192, 424}, nullptr},
  };
  for (const Placement& p : placements) {
    SCOPED_TRACE(p.name);
    auto* widget = control<QWidget>(p.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), p.geometry);
    // A nullptr text skips only the text check; an empty string still checks, so "透明标签_目录" must
    // start with no text at all.
    if (p.text == nullptr) continue;
    QString text;
    // QAbstractButton covers both the push buttons and the check boxes; a widget of any other type
    // leaves the text empty, so a non-empty expected text would fail for it.
    if (auto* label = qobject_cast<QLabel*>(widget))
      text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
      text = button->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
      text = edit->text();
    EXPECT_EQ(text, QString::fromUtf8(p.text));
  }
  // The two separator labels hold 140 hyphens each, checked here instead of in the table, where
  // their text is nullptr.
  const QString dashes(140, QLatin1Char('-'));
  EXPECT_EQ(control<QLabel>("透明标签6")->text(), dashes);
  EXPECT_EQ(control<QLabel>("透明标签7")->text(), dashes);
}

// The label must hold the whole help text, and converting it back with fromQString must give 612
// units, so a shortened or re-encoded text fails.
TEST_F(WindowTest, HelpTextIsTheFullTextIn612Bytes) {
  const QString help = control<QLabel>("透明标签9")->text();
  EXPECT_EQ(help, fromUtf8(texts::kHelpText));
  EXPECT_EQ(fromQString(help).size(), 612u);
}

TEST_F(WindowTest, BookListHasSixColumnsWithTheirTitlesAndWidths) {
  auto* view = control<QTableView>("超级列表框1");
  ASSERT_NE(view->model(), nullptr);
  const char* titles[] = {"序号", "小说链接", "作者", "小说书名", "小说简介", "下载状态"};
  const int widths[] = {50, 200, 100, 150, 100, 200};
  ASSERT_EQ(view->model()->columnCount(), 6);
  // Widths are read from the view, so they are the widths the view actually applied, not only what
  // the model suggests.
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(view->model()->headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(titles[c]));
    EXPECT_EQ(view->columnWidth(c), widths[c]);
  }
  // The list starts with no rows.
  EXPECT_EQ(view->model()->rowCount(), 0);
}

TEST_F(WindowTest, NavigationButtonsSelectTheirPages) {
  ASSERT_TRUE(window_->create());
  // The first page is shown before any button is pressed.
  EXPECT_EQ(window_->pages()->currentIndex(), 0);
  const struct {
    const char* button;
    int page;
    const char* pageName;
  } cases[] = {{"超级按钮_下载设置", 3, "下载区域"},
               {"超级按钮_目录设置", 2, "路径操作区域"},
               {"超级按钮_多线程", 1, "多线程区域"},
               {"超级按钮_关于", 4, "关于帮助"},
               {"超级按钮_爬虫", 0, "爬虫区域"}};
  // The cases run out of page order and end on page 0, so each click leaves a different page. The
  // "pageName" property confirms that the right widget is current, not just the right index.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    click(control<QPushButton>(c.button));
    EXPECT_EQ(window_->pages()->currentIndex(), c.page);
    EXPECT_EQ(window_->pages()->currentWidget()->property("pageName").toString(), QString::fromUtf8(c.pageName));
  }
  // The download page holds the drop-down list and the merge check box.
  click(control<QPushButton>("超级按钮_下载设置"));
  // isAncestorOf matches at any depth, so the controls may sit in nested containers on the
  // download page.
  EXPECT_TRUE(window_->pages()->currentWidget()->isAncestorOf(control<QComboBox>("组合框1")));
  EXPECT_TRUE(window_->pages()->currentWidget()->isAncestorOf(control<QCheckBox>("选择框3")));
}

// The two thread-mode boxes start unchecked. Checking one clears the other, and the state's
// singleThreadMode and pooledMode follow the boxes.
TEST_F(WindowTest, ThreadModeCheckBoxesExcludeEachOther) {
  ASSERT_TRUE(window_->create());
  auto* pooled = control<QCheckBox>("选择框1");
  auto* single = control<QCheckBox>("选择框2");
  // Page 1 is the one the "超级按钮_多线程" button selects.
  window_->pages()->setCurrentIndex(1);
  window_->show();
  EXPECT_FALSE(pooled->isChecked());
  EXPECT_FALSE(single->isChecked());
  pooled->click();
  EXPECT_TRUE(pooled->isChecked());
  single->click();
  EXPECT_TRUE(single->isChecked());
  EXPECT_FALSE(pooled->isChecked());
  EXPECT_TRUE(program_->state().downloadSettings().singleThreadMode);
  EXPECT_FALSE(program_->state().downloadSettings().pooledMode);
  single->click();  // unchecking never checks the other
  EXPECT_FALSE(single->isChecked());
  EXPECT_FALSE(pooled->isChecked());
  // Pooled, single, then pooled again: the last box clicked wins, and the state ends in pooled
  // mode.
  pooled->click();
  single->click();
  pooled->click();
  EXPECT_TRUE(pooled->isChecked());
  EXPECT_FALSE(single->isChecked());
  EXPECT_TRUE(program_->state().downloadSettings().pooledMode);
}

// This test never calls create(). Setting the edit texts and clicking the merge box is enough to
// update the state.
TEST_F(WindowTest, EditBoxesAndMergeBoxReachTheState) {
  control<QLineEdit>("编辑框_最小线程")->setText(QStringLiteral("3"));
  control<QLineEdit>("编辑框_最大线程")->setText(QStringLiteral("12"));
  control<QCheckBox>("选择框3")->click();
  // The settings are taken as a value after all three edits, so they show the combined result.
  const DownloadSettings settings = program_->state().downloadSettings();
  EXPECT_EQ(settings.minThreadsText, "3");
  EXPECT_EQ(settings.maxThreadsText, "12");
  EXPECT_TRUE(program_->state().mergeChapters());
}

TEST_F(WindowTest, DropDownListHoldsNineCategoriesAndStoresTheChoice) {
  auto* combo = control<QComboBox>("组合框1");
  ASSERT_EQ(combo->count(), 9);
  const char* entries[] = {"玄幻", "武侠", "都市", "历史", "网游", "科幻", "女生", "完本", "排行榜"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(combo->itemText(i), QString::fromUtf8(entries[i]));
  // No category is chosen at first, and the listing template stays empty until one is.
  EXPECT_EQ(combo->currentIndex(), -1);
  EXPECT_TRUE(program_->state().listingTemplate().empty());

  // Choosing index 7 and then index 8 checks that the later choice replaces the earlier one. Both
  // URLs are built from the fixture server's origin: index 8 gives "/json?sortid=9&page=**" and
  // the referer "/top/".
  combo->setCurrentIndex(7);
  combo->setCurrentIndex(8);
  const Text origin = utf8ToText(server_.origin());
  EXPECT_EQ(program_->state().listingTemplate(), origin + "/json?sortid=9&page=**");
  EXPECT_EQ(program_->state().refererUrl(), origin + "/top/");
}

TEST_F(WindowTest, StartWithoutCategoryShowsItsMessageAndStartsNothing) {
  ASSERT_TRUE(window_->create());
  // Clearing the messages here means the count below covers only the click.
  services_.messages.clear();
  click(control<QPushButton>("超级按钮_爬虫开始"));
  // Exactly one information message appears, and no crawl adds rows.
  ASSERT_EQ(services_.messages.size(), 1u);
  EXPECT_EQ(services_.messages[0].text, fromUtf8(texts::kChooseCategoryFirst));
  EXPECT_EQ(services_.messages[0].icon, MessageIcon::information);
  EXPECT_EQ(window_->bookModel()->rowCount(), 0);
}

TEST_F(WindowTest, DownloadWithoutThreadModeShowsItsMessage) {
  ASSERT_TRUE(window_->create());
  services_.messages.clear();
  click(control<QPushButton>("超级按钮_下载"));
  ASSERT_EQ(services_.messages.size(), 1u);
  EXPECT_EQ(services_.messages[0].text, fromUtf8(texts::kChooseThreadMode));
  EXPECT_EQ(services_.messages[0].icon, MessageIcon::information);
}

// The two stop buttons behave differently when nothing is running: stopping the download is
// silent, while stopping the crawl reports kCrawlStopFailed.
TEST_F(WindowTest, StopButtonsWithNothingRunning) {
  ASSERT_TRUE(window_->create());
  services_.messages.clear();
  click(control<QPushButton>("超级按钮_停止下载"));
  EXPECT_TRUE(services_.messages.empty());
  click(control<QPushButton>("超级按钮_停止获取"));
  ASSERT_EQ(services_.messages.size(), 1u);
  EXPECT_EQ(services_.messages[0].text, fromUtf8(texts::kCrawlStopFailed));
}

TEST_F(WindowTest, MinimisePictureMinimisesOnRelease) {
  ASSERT_TRUE(window_->create());
  window_->show();
  // Waiting for exposure makes sure the synthetic mouse events reach a mapped window.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  auto* minimise = control<QWidget>("图片框6");
  QTest::mousePress(minimise, Qt::LeftButton, {}, minimise->rect().center());
  // Pressing alone does not minimise; only the release does.
  EXPECT_FALSE(window_->isMinimized());
  QTest::mouseRelease(minimise, Qt::LeftButton, {}, minimise->rect().center());
  EXPECT_TRUE(window_->windowState() & Qt::WindowMinimized);
}

TEST_F(WindowTest, PressingTheBackgroundAndMovingDragsTheWindow) {
  ASSERT_TRUE(window_->create());
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  auto* panel = control<QWidget>("图片框_左侧UI");
  const QPoint start = window_->pos();
  QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(10, 10));
  // The move event is built by hand so that it carries Qt::LeftButton as a held button, with a
  // global position from mapToGlobal.
  QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), panel->mapToGlobal(QPointF(40, 30)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(panel, &move);
  QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(40, 30));
  // Pressing at (10, 10) and moving to (40, 30) shifts the window by (40 - 10, 30 - 10) = (30,
  // 20).
  EXPECT_EQ(window_->pos(), start + QPoint(30, 20));
}

// Presses the left button on `name`, moves with it held and lets go: the window stays put unless
// the press was on the free background.
TEST_F(WindowTest, OnlyTheFreeBackgroundMovesTheWindow) {
  ASSERT_TRUE(window_->create());
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  // The folder browser returns the config directory at once, and the close confirmation answers
  // no, so no pressed control blocks the loop or ends the window.
  services_.nextDirectory = QString::fromStdString(config_.path());
  services_.confirmAnswer = false;
  const struct {
    const char* name;
    int page;
  } controls[] = {
      {"透明标签3", 2},                      // 选择目录: opens the (modal) folder browser on the press
      {"透明标签4", 2},                      // 前往目录
      {"透明标签_目录", 2}, {"图片框7", 0},  // the ✕ disc: asks before ending
      {"图片框6", 0},                        // the minimise disc
      {"透明标签5", 4},                      // an About text
      {"透明标签1", 1},     {"编辑框_最小线程", 1}, {"超级列表框1", 0},
  };
  for (const auto& pressed : controls) {
    SCOPED_TRACE(pressed.name);
    // showNormal undoes the minimise that pressing "图片框6" causes, so every case starts from a
    // normal window.
    window_->showNormal();
    // Each control is pressed on the page that holds it.
    window_->pages()->setCurrentIndex(pressed.page);
    auto* widget = control<QWidget>(pressed.name);
    const QPoint start = window_->pos();
    const QPoint at = widget->rect().center();
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    // The same move goes to both the pressed widget and the window, so a drag handler on either of
    // them would see it.
    for (QWidget* receiver : {widget, static_cast<QWidget*>(window_.get())}) {
      // The target, 60 right and 40 down from the press, is mapped through global coordinates into
      // each receiver's own coordinates.
      const QPointF to = receiver->mapFromGlobal(widget->mapToGlobal(QPointF(at + QPoint(60, 40))));
      QMouseEvent move(QEvent::MouseMove, to, receiver->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(receiver, &move);
    }
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at + QPoint(60, 40));
    EXPECT_EQ(window_->pos(), start);
  }
}

TEST_F(WindowTest, SeparatorsSpanTheirLabels) {
  ASSERT_TRUE(window_->create());
  for (const char* name : {"透明标签6", "透明标签7"}) {
    SCOPED_TRACE(name);
    auto* separator = control<QLabel>(name);
    const QImage picture = separator->grab().toImage();
    // lastInk holds the rightmost dark column found in any row so far.
    int lastInk = -1;
    for (int y = 0; y < picture.height(); ++y) {
      // The scan runs from the right and stops at lastInk, so each row only looks for ink further
      // right than what has already been found.
      for (int x = picture.width() - 1; x > lastInk; --x) {
        if (qGray(picture.pixel(x, y)) < 128) lastInk = x;
      }
    }
    // For an 832-pixel label, the rule must reach at least column 790.
    EXPECT_GE(lastInk, picture.width() * 95 / 100);
  }
}

TEST_F(WindowTest, ALongDirectoryKeepsItsEndAndShowsWholeInItsTooltip) {
  ASSERT_TRUE(window_->create());
  auto* label = qobject_cast<WrappedPathLabel*>(control<QLabel>("透明标签_目录"));
  ASSERT_NE(label, nullptr);
  QString path = QStringLiteral("/home/读者");
  // Forty numbered levels make the path far wider than the label, which forces elision.
  for (int level = 0; level < 40; ++level) path += QStringLiteral("/第%1层目录").arg(level);
  path += QStringLiteral("/最后的目录");
  label->setText(path);
  const QString shown = label->shownText();
  // U+2026 marks where the middle was cut. The start and end stay, and text() keeps the full path.
  EXPECT_TRUE(shown.contains(QChar(0x2026)));
  EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/读者")));
  EXPECT_TRUE(shown.endsWith(QStringLiteral("/最后的目录")));
  EXPECT_EQ(label->text(), path);
  // The tooltip is checked after a ToolTip event has been delivered to the label.
  QHelpEvent tip(QEvent::ToolTip, label->rect().center(), label->mapToGlobal(label->rect().center()));
  QApplication::sendEvent(label, &tip);
  EXPECT_EQ(label->toolTip(), path);

  // A path that fits is shown unchanged, with no ellipsis.
  label->setText(QStringLiteral("/srv/短"));
  EXPECT_EQ(label->shownText(), QStringLiteral("/srv/短"));
}

// The pages' rounded corner over the book list's header: pixels where the curve crosses blend the
// (bluish) background with the (grey) header, instead of taking one of them whole.
TEST_F(WindowTest, ThePagesCornerIsAntialiased) {
  ASSERT_TRUE(window_->create());
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  const QImage picture = window_->grab().toImage();
  const QPoint corner = window_->pages()->geometry().topLeft();
  // The corner pixel itself lies outside the rounded curve, so it gives the background colour to
  // compare against.
  const QColor background = picture.pixelColor(corner);
  int blended = 0;
  // A 25 x 12 pixel patch from the corner covers the curve's crossing with the header.
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 25; ++x) {
      const QColor pixel = picture.pixelColor(corner + QPoint(x, y));
      // Equal channels mark the header's pure grey. A blended pixel is not grey and is redder than
      // the background by more than 8.
      const bool grey = pixel.red() == pixel.green() && pixel.green() == pixel.blue();
      if (!grey && pixel.red() > background.red() + 8) ++blended;
    }
  }
  EXPECT_GE(blended, 3);
}

// The navigation button of the page shown stays marked: checked, and drawn differently.
TEST_F(WindowTest, TheNavigationMarksThePageShown) {
  ASSERT_TRUE(window_->create());
  const char* buttons[] = {"超级按钮_爬虫", "超级按钮_多线程", "超级按钮_目录设置", "超级按钮_下载设置",
                           "超级按钮_关于"};
  // The pages are visited out of order, and the final 0 returns from page 4.
  for (int page : {0, 2, 1, 3, 4, 0}) {
    SCOPED_TRACE(page);
    // On the first pass page 0 is already current, so no click is made; the last 0 is reached by a
    // real click.
    if (page != 0 || window_->pages()->currentIndex() != 0) click(control<QPushButton>(buttons[page]));
    for (int other = 0; other < 5; ++other) {
      EXPECT_EQ(control<QPushButton>(buttons[other])->isChecked(), other == page) << buttons[other];
    }
  }
  // Button 0 is checked and button 1 is not. Their pixels must differ 3 from the left at
  // mid-height and a quarter across, 6 rows down.
  const QImage shown = control<QPushButton>(buttons[0])->grab().toImage();
  const QImage other = control<QPushButton>(buttons[1])->grab().toImage();
  const QPoint left(3, shown.height() / 2);
  EXPECT_NE(shown.pixelColor(left), other.pixelColor(left));
  EXPECT_NE(shown.pixelColor(shown.width() / 4, 6), other.pixelColor(other.width() / 4, 6));
}

// A control that has the keyboard's focus looks different from one that has not.
TEST_F(WindowTest, KeyboardFocusIsDrawn) {
  ASSERT_TRUE(window_->create());
  window_->show();
  // Activating the window lets setFocus actually give the keyboard focus, which the ASSERT below
  // relies on.
  QApplication::setActiveWindow(window_.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  const struct {
    const char* name;
    int page;
  } controls[] = {{"超级按钮_下载", 0}, {"超级按钮_多线程", 0}, {"选择框1", 1}, {"选择框3", 3}};
  for (const auto& c : controls) {
    SCOPED_TRACE(c.name);
    window_->pages()->setCurrentIndex(c.page);
    auto* widget = control<QWidget>(c.name);
    // Focus moves to the edit box first, so "without" is captured while the tested control is
    // unfocused.
    control<QLineEdit>("编辑框_最小线程")->setFocus(Qt::OtherFocusReason);  // away from it
    const QImage without = widget->grab().toImage();
    // TabFocusReason reports the change as coming from the keyboard.
    widget->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(widget->hasFocus());
    const QImage with = widget->grab().toImage();
    EXPECT_NE(with, without);
  }
}

// Ink rows of `label` as drawn: the top of each line of text and the last row with ink.
struct InkLines {
  std::vector<int> tops;
  int lastInk = -1;
};
// Reads one grab of the label row by row; a label with no ink gives no tops and a lastInk of -1.
InkLines inkLines(QWidget* label) {
  const QImage picture = label->grab().toImage();
  InkLines lines;
  bool inLine = false;
  for (int y = 0; y < picture.height(); ++y) {
    bool ink = false;
    // A row counts as ink as soon as any pixel's grey value is below 128.
    for (int x = 0; x < picture.width() && !ink; ++x) ink = qGray(picture.pixel(x, y)) < 128;
    // A line's top is an ink row that follows a row without ink.
    if (ink && !inLine) lines.tops.push_back(y);
    if (ink) lines.lastInk = y;
    inLine = ink;
  }
  return lines;
}

// The version and help texts have room between their lines (they were 12 pixels apart, as high
// as the font), and the help text still fits its label.
TEST_F(WindowTest, AboutTextsHaveRoomBetweenTheirLines) {
  ASSERT_TRUE(window_->create());
  const struct {
    const char* name;
    int leastPitch;
  } labels[] = {{"透明标签5", 18}, {"透明标签9", 15}};
  for (const auto& l : labels) {
    SCOPED_TRACE(l.name);
    auto* label = control<QLabel>(l.name);
    const InkLines lines = inkLines(label);
    ASSERT_GE(lines.tops.size(), 3u);
    // The label's height is the starting value, so any real gap between lines is smaller.
    int closest = label->height();
    // The smallest distance between consecutive line tops is the pitch that must be reached.
    for (std::size_t i = 1; i < lines.tops.size(); ++i) closest = std::min(closest, lines.tops[i] - lines.tops[i - 1]);
    EXPECT_GE(closest, l.leastPitch);
    // The last ink must stop before the bottom row, so the text is not cut at the label's edge.
    EXPECT_LT(lines.lastInk, label->height() - 1);
  }
  // The whole help text is drawn: its last line ends well below its middle.
  EXPECT_GT(inkLines(control<QLabel>("透明标签9")).lastInk, control<QLabel>("透明标签9")->height() * 3 / 4);
}

// A status too long for its cell keeps in sight what matters: a failed book's closing note (its
// failed chapters) whole, any other book's counts.
TEST_F(WindowTest, ALongStatusKeepsItsFailureNoteInSight) {
  auto* view = control<QTableView>("超级列表框1");
  // The status column draws through StatusCellDelegate and is 200 pixels wide.
  EXPECT_NE(qobject_cast<StatusCellDelegate*>(view->itemDelegateForColumn(kColumnStatus)), nullptr);
  EXPECT_EQ(view->columnWidth(kColumnStatus), 200);
  const QFontMetrics metrics(view->font());
  const QString failed = QStringLiteral("（1 章下载失败）");
  const QString ellipsis(QChar(0x2026));
  const struct {
    QString text;
    StatusFit keep;
    QString startsWith;
    QString endsWith;
  } cases[] = {
      {QStringLiteral("当前下载：20 / 20 章节总数") + failed, StatusFit::note, QStringLiteral("当前下载："),
       ellipsis + failed},
      {QStringLiteral("当前下载：20 / 20 章节总数（新下载 3 章，已有 17 章）") + failed, StatusFit::note,
       QStringLiteral("当前下载："), failed},
      {QStringLiteral("当前下载：12 / 12 章节总数（新下载 1 章，已有 11 章）"), StatusFit::counts,
       QStringLiteral("当前下载：12 / 12") + ellipsis, QStringLiteral("已有 11 章）")},
      {QStringLiteral("当前下载：3 / 20 章节总数"), StatusFit::counts, QStringLiteral("当前下载：3 / 20 章节总数"),
       QStringLiteral("章节总数")},
      {QStringLiteral("此小说已被删除或无法下载（服务器错误（HTTP 500））很长很长很长很长很长很长"), StatusFit::note,
       QStringLiteral("此小说"), QStringLiteral("很长")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // Each text is fitted to 190 pixels and must start and end as expected. With note, a failed
    // book's closing note stays whole after an ellipsis; with counts, the leading counts stay and
    // the cut comes later. A text that already fits, like "当前下载：3 / 20 章节总数", comes back
    // unchanged.
    const QString shown = fitStatusText(c.text, metrics, 190, c.keep);
    EXPECT_LE(metrics.horizontalAdvance(shown), 190);
    EXPECT_TRUE(shown.startsWith(c.startsWith)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(c.endsWith)) << shown.toStdString();
  }
  // A note wider than the cell gives way too, from its middle.
  const QString narrow =
      fitStatusText(QStringLiteral("当前下载：20 / 20 章节总数") + failed, metrics, 60, StatusFit::note);
  // At 60 pixels even the note cannot fit whole, so it is cut from the middle as well.
  EXPECT_LE(metrics.horizontalAdvance(narrow), 60);
  EXPECT_TRUE(narrow.contains(ellipsis));
}

// The window stays at (50, 50) in its own size where the screen holds it; on a smaller screen it
// moves onto the screen and takes its size, and its content scrolls to every control.
TEST_F(WindowTest, TheWindowFitsTheScreen) {
  const QRect own(50, 50, 1155, 591);
  const struct {
    QRect available;
    QRect placed;
  } cases[] = {
      {{0, 0, 1920, 1080}, own},
      {{0, 0, 1280, 720}, own},
      {{1280, 0, 1920, 1080}, {1280, 50, 1155, 591}},  // a second screen on the right
      {{0, 30, 1280, 600}, {50, 39, 1155, 591}},       // a panel at the top
      {{0, 0, 640, 400}, {0, 0, 640, 400}},            // 1280 x 800 at twice the scale
      {{0, 0, 1160, 500}, {5, 0, 1155, 500}},
  };
  // Worked cases: a 600-tall screen at y 30 keeps the 591 height and moves y from 50 to 39, which
  // is 30 + 600 - 591. A 1160 x 500 screen keeps the 1155 width at x 5 (1160 - 1155) and cuts the
  // height to 500. The available x is streamed out to tell the cases apart.
  for (const auto& c : cases) EXPECT_EQ(windowPlacement(own, c.available), c.placed) << c.available.x();

  ASSERT_TRUE(window_->create());
  EXPECT_EQ(window_->geometry(), own);  // the test screen holds the window
  // placeOn applies the same placement to the real window, here shrinking it to 640 x 400.
  window_->placeOn(QRect(0, 0, 640, 400));
  window_->show();
  EXPECT_EQ(window_->geometry(), QRect(0, 0, 640, 400));
  auto* close = control<QWidget>("图片框7");
  // After scrolling, the close disc's rectangle in window coordinates must lie inside the window.
  window_->scrollArea()->ensureWidgetVisible(close);
  const QRect shown(close->mapTo(window_.get(), QPoint(0, 0)), close->size());
  EXPECT_TRUE(window_->rect().contains(shown)) << shown.x() << "," << shown.y();
  // A positive maximum means the content is taller than the 400-pixel window.
  EXPECT_GT(window_->scrollArea()->verticalScrollBar()->maximum(), 0);
}

TEST_F(WindowTest, RoundedRegionsAreMasks) {
  ASSERT_TRUE(window_->create());
  for (const char* name : {"图片框_左侧UI", "图片框6", "图片框7", "高级选择夹1", "超级按钮_爬虫", "超级按钮_停止下载",
                           "图片框_目录", "图片框_关于_帮助"}) {
    SCOPED_TRACE(name);
    auto* widget = control<QWidget>(name);
    const QRegion mask = widget->mask();
    ASSERT_FALSE(mask.isEmpty());
    // The top-left pixel lies outside the mask, while the centre lies inside it.
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));  // the corner is cut off
    EXPECT_TRUE(mask.contains(widget->rect().center()));
  }
}

}  // namespace
}  // namespace nc::testing
