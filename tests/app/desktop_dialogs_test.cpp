// The real desktop's dialogs: Qt's own texts in Chinese, and message boxes that show remote text
// as plain text in a box that fits the screen.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "app/chinese_translations.h"
#include "app/window_services.h"
#include "tests/app/app_test_support.h"

namespace nc::testing {
namespace {

// Installs the Chinese translations into the shared application, then checks that Qt's standard
// button texts come out translated in two places: a box built by makeMessageBox and a directory
// browser.
TEST(DesktopDialogsTest, QtsOwnTextsAreChinese) {
  QApplication& app = qtApp();
  QString failure;
  ASSERT_TRUE(installChineseTranslations(app, failure)) << failure.toStdString();
  const auto box = makeMessageBox(QMessageBox::Question, QStringLiteral("退出"), QStringLiteral("确定退出吗？"),
                                  QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box->button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
  EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));

  QFileDialog browser(nullptr, QStringLiteral("选择保存目录"));
  // Only Qt's own widget dialog has child push buttons to search; with a native dialog
  // findChildren would find none, and cancelInChinese would stay false.
  browser.setOption(QFileDialog::DontUseNativeDialog);
  browser.setFileMode(QFileDialog::Directory);
  bool cancelInChinese = false;
  // Object names are not checked: any push button showing the translated cancel text counts.
  for (const QPushButton* button : browser.findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("取消")) cancelInChinese = true;
  }
  EXPECT_TRUE(cancelInChinese);
}

// The text the box's label shows.
QString shownText(const QMessageBox& box) {
  // Finds the box's main text by the object name Qt gives that label. With no such label it
  // returns an empty string, so the equality case fails instead of crashing.
  for (const QLabel* label : box.findChildren<QLabel*>()) {
    if (label->objectName() == QStringLiteral("qt_msgbox_label")) return label->text();
  }
  return {};
}

TEST(DesktopDialogsTest, RemoteTextIsPlainAndTheBoxFitsTheScreen) {
  qtApp();
  // The available geometry leaves out panels and taskbars, so the box must fit the space a window
  // can really take.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QString manyLines;
  // 500 short lines, each "第N行" and a line break, make a text far taller than any screen.
  for (int line = 0; line < 500; ++line) manyLines += QStringLiteral("第%1行\n").arg(line);
  // Each case says whether the label may show less than the whole text; markup must appear
  // verbatim, so tags and the image reference are shown and not interpreted.
  const struct {
    const char* what;
    QString text;
    bool shortened;
  } cases[] = {
      {"markup", QStringLiteral("<h1 style=\"color:red\">大</h1><img src=\"file:///etc/hostname\">"), false},
      {"many lines", manyLines, true},
      {"one long paragraph", QString(20000, QChar(0x5B57)), true},
      {"one long word", QStringLiteral("https://example.com/") + QString(5000, QLatin1Char('x')), true},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    const auto box = makeMessageBox(QMessageBox::Information, QStringLiteral("信息："), each.text, QMessageBox::Ok);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    if (each.shortened) {
      EXPECT_LT(shownText(*box).size(), each.text.size());
      EXPECT_EQ(box->detailedText(), each.text);  // nothing is lost
    } else {
      EXPECT_EQ(shownText(*box), each.text);
    }
    // The box must be shown before frameGeometry holds its laid-out size including the window
    // frame.
    box->show();
    const QSize size = box->frameGeometry().size();
    EXPECT_LE(size.height(), screen.height());
    EXPECT_LE(size.width(), screen.width());
    box->hide();
  }
}

}  // namespace
}  // namespace nc::testing
