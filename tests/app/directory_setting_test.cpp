// The download directory setting: config.ini byte for byte, the label, the browser, opening.
#include <fstream>
#include <iterator>

#include <QLabel>

#include "app/app_state.h"
#include "app/window_texts.h"
#include "download/download_request.h"
#include "tests/app/window_fixture.h"
#include "text/code_page.h"

namespace nc::testing {
namespace {

// Reads the file as raw bytes with no line-break translation; for a missing file the stream yields
// nothing, so the result is empty.
ByteSet readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return ByteSet(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file image holding `lines` (code page 936, as config.ini holds them).
ByteSet image(const Text& lines) {
  // No conversion happens here: non-ASCII parts must already be Text built with utf8ToText, and
  // the bytes are copied as they are.
  return ByteSet(lines.view());
}

// WindowFixture supplies the program, window, recorded services, the config path and the test
// server; the helpers reach controls by their object names.
class DirectorySettingTest : public WindowFixture {
 protected:
  QLabel* directoryLabel() { return control<QLabel>("透明标签_目录"); }
  // A press and a release at the label's centre act as a click; services_.nextDirectory decides
  // what the browser returns, and a cleared value acts as a cancelled browser.
  void pressChoose() {
    auto* choose = control<QLabel>("透明标签3");
    QTest::mousePress(choose, Qt::LeftButton, {}, choose->rect().center());
    QTest::mouseRelease(choose, Qt::LeftButton, {}, choose->rect().center());
  }
  // Ends the program and starts it again on the same config.ini; it shows `directory` at once.
  void restartWith(const std::string& directory) {
    // The window goes before the program it refers to, and the two are rebuilt in the reverse
    // order, so the window never outlives its program.
    window_.reset();
    program_.reset();
    program_ = std::make_unique<Program>(services_);
    window_ = std::make_unique<MainWindow>(*program_, services_, configPath_, utf8ToText(server_.origin()));
    ASSERT_TRUE(window_->create());
    // The check comes right after create(), before any click, so the directory can only have come
    // from config.ini.
    EXPECT_EQ(program_->state().downloadDir(), directory);
    EXPECT_EQ(directoryLabel()->text(),
              QString::fromUtf8("当前选择路径为：\r\n\r\n") + QString::fromStdString(directory));
  }
  void releaseOpen() {
    auto* open = control<QLabel>("透明标签4");
    QTest::mousePress(open, Qt::LeftButton, {}, open->rect().center());
    QTest::mouseRelease(open, Qt::LeftButton, {}, open->rect().center());
  }
};

// With no config.ini, nothing is shown and the file is not created; it appears only once a choice
// is stored.
TEST_F(DirectorySettingTest, FirstRunWithoutConfigShowsNothing) {
  ASSERT_TRUE(window_->create());
  EXPECT_TRUE(directoryLabel()->text().isEmpty());
  EXPECT_TRUE(program_->state().downloadDir().empty());
  EXPECT_FALSE(std::filesystem::exists(configPath_));
}

TEST_F(DirectorySettingTest, ChosenDirectoryIsStoredInCodePage936AndShown) {
  ASSERT_TRUE(window_->create());
  // Chinese characters and a space both fit code page 936, so the path goes under the plain key.
  const std::string chosen = config_.path() + "/小说 下载";
  services_.nextDirectory = QString::fromStdString(chosen);
  pressChoose();
  ASSERT_EQ(services_.browserTitles.size(), 1u);
  EXPECT_EQ(services_.browserTitles[0], QString::fromUtf8("选择保存目录"));

  // A new file gets a [Config] section, CRLF line ends, and no spaces around "=".
  const ByteSet expectedFile = image("[Config]\r\n" + utf8ToText("路径") + "=" + utf8ToText(chosen) + "\r\n");
  EXPECT_EQ(readBytes(configPath_), expectedFile);
  EXPECT_EQ(program_->state().downloadDir(), chosen);
  EXPECT_EQ(directoryLabel()->text(), QString::fromUtf8("当前选择路径为：\r\n\r\n") + QString::fromStdString(chosen));

  // A second start shows the stored directory at once.
  restartWith(chosen);
}

// The file holds a comment, another section, a lower-case "[config]" and spaces around "=".
// Reading still finds the key and trims the value; writing replaces only that key's line, without
// the spaces, and keeps every other byte.
TEST_F(DirectorySettingTest, ChangingTheDirectoryRewritesOnlyTheKey) {
  {
    std::ofstream out(configPath_, std::ios::binary);
    out << "; kept\r\n[Other]\r\na=1\r\n[config]\r\n" << utf8ToText("路径") << " = /old\r\nb=2\r\n";
  }
  ASSERT_TRUE(window_->create());
  EXPECT_EQ(program_->state().downloadDir(), "/old");
  services_.nextDirectory = QStringLiteral("/srv/books");
  pressChoose();
  EXPECT_EQ(readBytes(configPath_),
            image("; kept\r\n[Other]\r\na=1\r\n[config]\r\n" + utf8ToText("路径") + "=/srv/books\r\nb=2\r\n"));
  EXPECT_EQ(program_->state().downloadDir(), "/srv/books");
}

// The second press returns nothing, so state, file bytes and label must stay as the first choice
// left them.
TEST_F(DirectorySettingTest, CancelledBrowserKeepsThePreviousDirectory) {
  ASSERT_TRUE(window_->create());
  services_.nextDirectory = QStringLiteral("/srv/first");
  pressChoose();
  const ByteSet before = readBytes(configPath_);
  services_.nextDirectory.clear();
  pressChoose();
  EXPECT_EQ(program_->state().downloadDir(), "/srv/first");
  EXPECT_EQ(readBytes(configPath_), before);
  EXPECT_EQ(directoryLabel()->text(), QString::fromUtf8("当前选择路径为：\r\n\r\n/srv/first"));
}

TEST_F(DirectorySettingTest, UnwritableConfigGivesNoMessageAndTheDownloadGoesWhereTheLabelSays) {
  ASSERT_TRUE(window_->create());
  services_.messages.clear();
  // A directory in the file's place cannot be written over (also not by the superuser).
  std::filesystem::create_directory(configPath_);
  services_.nextDirectory = QStringLiteral("/srv/books");
  pressChoose();
  EXPECT_TRUE(services_.messages.empty());
  EXPECT_EQ(program_->state().downloadDir(), "/srv/books");
  EXPECT_EQ(program_->downloadRequest().directory, "/srv/books");
  EXPECT_EQ(directoryLabel()->text(), QString::fromUtf8("当前选择路径为：\r\n\r\n/srv/books"));
}

// When code page 936 cannot encode the path, the plain key is written empty and a second key,
// "路径(UTF-8)", carries the path, so a restart gets it back whole.
TEST_F(DirectorySettingTest, ADirectoryCodePage936CannotHoldIsKeptWhole) {
  ASSERT_TRUE(window_->create());
  const std::string chosen = config_.path() + "/小说📚한국\xF0\xA0\x80\x80";  // emoji, Korean, CJK extension B
  services_.nextDirectory = QString::fromStdString(chosen);
  pressChoose();
  EXPECT_EQ(program_->downloadRequest().directory, chosen);
  // The UTF-8 key holds the directory's UTF-8 bytes as they are.
  EXPECT_EQ(readBytes(configPath_), image("[Config]\r\n" + utf8ToText("路径") + "=\r\n" + utf8ToText("路径(UTF-8)") +
                                          "=" + Text(chosen) + "\r\n"));

  // The next start uses exactly that directory; a later plain choice empties the UTF-8 key.
  restartWith(chosen);
  // A path code page 936 can hold goes back under the plain key; the UTF-8 key stays in the file
  // but is emptied.
  services_.nextDirectory = QStringLiteral("/srv/books");
  pressChoose();
  EXPECT_EQ(readBytes(configPath_),
            image("[Config]\r\n" + utf8ToText("路径") + "=/srv/books\r\n" + utf8ToText("路径(UTF-8)") + "=\r\n"));
  EXPECT_EQ(program_->state().downloadDir(), "/srv/books");
}

TEST_F(DirectorySettingTest, OpenShowsTheDirectoryAndNothingWhenEmpty) {
  ASSERT_TRUE(window_->create());
  // Before any choice the directory is empty, so open does nothing.
  releaseOpen();
  EXPECT_TRUE(services_.opened.empty());
  services_.nextDirectory = QString::fromStdString(config_.path());
  pressChoose();
  releaseOpen();
  ASSERT_EQ(services_.opened.size(), 1u);
  // The directory is opened as a local-file URL built from its path.
  EXPECT_EQ(services_.opened[0], QUrl::fromLocalFile(QString::fromStdString(config_.path())));
}

}  // namespace
}  // namespace nc::testing
