// The remote notice at start, on the About page and at exit; About and exit fetch it while the
// window goes on answering.
#include <atomic>
#include <chrono>
#include <thread>

#include <QBuffer>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QStackedWidget>

#include "app/picture_box.h"
#include "app/remote_notice.h"
#include "tests/app/window_fixture.h"

namespace nc::testing {
namespace {

std::string pngBytes(QColor colour) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

bool busyCursorShown() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor != nullptr && cursor->shape() == Qt::BusyCursor;
}

class RemoteNoticeTest : public WindowFixture {
 protected:
  void TearDown() override {
    releasePictures();
    WindowFixture::TearDown();
  }

  void extraRoutes(LoopbackServer& server) override {
    server.route("/held.png", [this](const TestRequest&) {
      for (int waited = 0; waited < kHeldPictureChecks && !picturesReleased_; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kHeldPictureCheckMs));
      }
      TestResponse response;
      response.body = pngBytes(Qt::red);
      response.contentType = "image/png";
      return response;
    });
    for (const auto& [path, colour] :
         {std::pair{"/pic1.png", QColor(Qt::red)}, std::pair{"/pic2.png", QColor(Qt::blue)}}) {
      const std::string png = pngBytes(colour);
      server.route(path, [png](const TestRequest&) {
        TestResponse response;
        response.body = png;
        response.contentType = "image/png";
        return response;
      });
    }
  }

  std::string picture(const char* path) const { return server_.origin() + path; }
  // "/held.png" answers (with the red picture) once the pictures are let go.
  void releasePictures() { picturesReleased_ = true; }
  PictureBox* aboutPicture(const char* name) { return control<PictureBox>(name); }
  // About, and what it fetches.
  void showAbout() {
    clickAbout();
    ASSERT_TRUE(waitForNotice());
  }
  void clickAbout() { click(control<QPushButton>("超级按钮_关于")); }
  void releaseClose() {
    auto* close = control<QWidget>("图片框7");
    QTest::mousePress(close, Qt::LeftButton, {}, close->rect().center());
    QTest::mouseRelease(close, Qt::LeftButton, {}, close->rect().center());
  }
  // The close picture, the notice's fetch and the question.
  void exitByClosePicture() {
    releaseClose();
    ASSERT_TRUE(waitForNotice());
  }
  // The window manager's close (Alt+F4); true when the window let itself be closed.
  bool closeByWindowManager() {
    QCloseEvent close;
    QApplication::sendEvent(window_.get(), &close);
    return close.isAccepted();
  }

 private:
  // A held picture is let go within a minute whatever happens.
  static constexpr int kHeldPictureCheckMs = 10;
  static constexpr int kHeldPictureChecks = 6000;
  std::atomic<bool> picturesReleased_{false};
};

TEST_F(RemoteNoticeTest, CurrentReleaseShowsTheInformationAndStarts) {
  ASSERT_TRUE(window_->create());
  ASSERT_EQ(services_.messages.size(), 1u);
  EXPECT_EQ(services_.messages[0].text, QString::fromUtf8("欢迎使用"));
  EXPECT_EQ(services_.messages[0].icon, MessageIcon::information);
  EXPECT_TRUE(services_.opened.empty());
  EXPECT_TRUE(services_.endCodes.empty());
}

TEST_F(RemoteNoticeTest, AnyOtherReleaseShowsTheUpdateOpensTheLinkAndEnds) {
  for (const char* release : {"v1.2", "V1.1", "v1.1 ", ""}) {
    SCOPED_TRACE(release);
    services_ = RecordingServices();
    setNotice(noticeJson(release));
    EXPECT_FALSE(window_->create());
    ASSERT_EQ(services_.messages.size(), 1u);
    EXPECT_EQ(services_.messages[0].text, QString::fromUtf8("请更新到新版本"));
    ASSERT_EQ(services_.opened.size(), 1u);
    EXPECT_EQ(services_.opened[0], QUrl(QStringLiteral("https://example.org/get")));
    EXPECT_EQ(services_.endCodes, std::vector<int>{0});
  }
}

TEST_F(RemoteNoticeTest, OnlyWebLinksFromTheNoticeAreOpened) {
  for (const char* link :
       {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "ftp://example.org/x", "http://"}) {
    SCOPED_TRACE(link);
    services_ = RecordingServices();
    setNotice(noticeJson("v2.0", "\"false\"", "\"false\"", link));
    EXPECT_FALSE(window_->create());
    EXPECT_TRUE(services_.opened.empty());
    EXPECT_EQ(services_.endCodes, std::vector<int>{0});
  }
}

// A notice that cannot be fetched or read no longer ends the program with an empty message: the
// window opens, without a message, and the About page and the exit find nothing in it.
TEST_F(RemoteNoticeTest, UnreachableOrBrokenNoticeOpensTheWindowWithoutAMessage) {
  for (const char* notice : {"this is not JSON", "", R"({"date":{"information":"no release named"}})"}) {
    SCOPED_TRACE(notice);
    services_ = RecordingServices();
    setNotice(notice);
    EXPECT_TRUE(window_->create());
    EXPECT_TRUE(services_.messages.empty());
    EXPECT_TRUE(services_.opened.empty());
    EXPECT_TRUE(services_.endCodes.empty());
  }

  RecordingServices services;
  RemoteNotice unreachable(services, Text("http://127.0.0.1:1"));
  EXPECT_TRUE(unreachable.checkAtStart());
  RemoteNotice missing(services, utf8ToText(server_.origin() + "/elsewhere"));  // answers 404
  EXPECT_TRUE(missing.checkAtStart());
  EXPECT_TRUE(services.messages.empty());
  EXPECT_TRUE(services.endCodes.empty());
  EXPECT_TRUE(services.opened.empty());

  // Unreadable at exit: a confirmed exit ends the program and opens nothing.
  setNotice("not JSON");
  exitByClosePicture();
  EXPECT_EQ(services_.confirmations.size(), 1u);
  EXPECT_EQ(services_.endCodes, std::vector<int>{0});
  EXPECT_TRUE(services_.opened.empty());
}

// A notice server that keeps the answer back does not hold the start-up: the window opens as with
// an unreachable one, within a few seconds (it took over 30). A trickling answer meets the same
// overall bound; the request tests show that one.
TEST_F(RemoteNoticeTest, ASilentNoticeServerHoldsTheStartForSecondsOnly) {
  std::atomic<bool> released{false};
  LoopbackServer silent;
  silent.route("/wp-content/novel_crawler.json", [&](const TestRequest&) {
    // Bounded: at most a minute, and released when the test ends.
    for (int second = 0; second < 60 && !released; ++second) std::this_thread::sleep_for(std::chrono::seconds(1));
    TestResponse response;
    response.body = noticeJson("v1.1");
    return response;
  });
  ASSERT_TRUE(silent.start());
  RecordingServices services;
  RemoteNotice notice(services, utf8ToText(silent.origin()));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(notice.checkAtStart());
  const auto waited = std::chrono::steady_clock::now() - started;
  released = true;
  EXPECT_LT(waited, std::chrono::seconds(20));  // the bound is 4 s; the margin is for a loaded machine
  EXPECT_TRUE(services.endCodes.empty());
  EXPECT_TRUE(services.messages.empty());
}

TEST_F(RemoteNoticeTest, AboutShowsThePicturesOnlyWhenSwitchedOn) {
  ASSERT_TRUE(window_->create());
  setNotice(noticeJson("v1.1", "\"false\"", "\"false\"", "", picture("/pic1.png"), picture("/pic2.png")));
  showAbout();
  EXPECT_EQ(window_->pages()->currentIndex(), 4);
  EXPECT_FALSE(aboutPicture("图片框8")->isVisibleTo(window_.get()));
  EXPECT_FALSE(aboutPicture("图片框9")->isVisibleTo(window_.get()));

  // A JSON boolean true counts like the text "true".
  for (const char* on : {"\"true\"", "true"}) {
    SCOPED_TRACE(on);
    setNotice(noticeJson("v1.1", on, "\"false\"", "", picture("/pic1.png"), picture("/pic2.png")));
    showAbout();
    ASSERT_TRUE(aboutPicture("图片框8")->isVisibleTo(window_.get()));
    ASSERT_TRUE(aboutPicture("图片框9")->isVisibleTo(window_.get()));
    EXPECT_EQ(aboutPicture("图片框8")->picture().toImage().pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(aboutPicture("图片框9")->picture().toImage().pixelColor(2, 2), QColor(Qt::blue));
  }

  // Switched off again: the pictures stay as they are.
  setNotice(noticeJson("v1.1", "\"false\""));
  showAbout();
  EXPECT_TRUE(aboutPicture("图片框8")->isVisibleTo(window_.get()));
  EXPECT_FALSE(aboutPicture("图片框8")->picture().isNull());

  // A picture that cannot be fetched shows nothing; the other one loads all the same.
  setNotice(noticeJson("v1.1", "\"true\"", "\"false\"", "", picture("/missing.png"), picture("/pic2.png")));
  showAbout();
  EXPECT_TRUE(aboutPicture("图片框8")->picture().isNull());
  EXPECT_FALSE(aboutPicture("图片框9")->picture().isNull());
}

// The About click returns at once: the notice is fetched on a thread of its own, the busy cursor
// shows meanwhile, and other clicks are answered (the click used to hold the window for as long
// as the notice and both pictures took).
TEST_F(RemoteNoticeTest, AboutAnswersClicksWhileTheNoticeIsSlow) {
  ASSERT_TRUE(window_->create());
  setNotice(noticeJson("v1.1", "\"true\"", "\"false\"", "", picture("/pic1.png"), picture("/pic2.png")));
  holdNotice(true);
  const int asked = noticeRequests();
  clickAbout();
  EXPECT_EQ(window_->pages()->currentIndex(), 4);
  EXPECT_TRUE(busyCursorShown());
  ASSERT_TRUE(waitForNoticeRequests(asked + 1));  // the server holds it now
  click(control<QPushButton>("超级按钮_多线程"));
  EXPECT_EQ(window_->pages()->currentIndex(), 1);
  clickAbout();  // a second click while the first fetch runs starts no other
  EXPECT_FALSE(aboutPicture("图片框8")->isVisibleTo(window_.get()));

  holdNotice(false);
  ASSERT_TRUE(waitForNotice());
  EXPECT_FALSE(busyCursorShown());
  EXPECT_EQ(noticeRequests(), asked + 1);
  ASSERT_TRUE(aboutPicture("图片框8")->isVisibleTo(window_.get()));
  EXPECT_EQ(aboutPicture("图片框8")->picture().toImage().pixelColor(2, 2), QColor(Qt::red));
  EXPECT_EQ(aboutPicture("图片框9")->picture().toImage().pixelColor(2, 2), QColor(Qt::blue));
}

// Pictures that take long load as they arrive, while the window answers.
TEST_F(RemoteNoticeTest, AboutPicturesLoadWhileTheWindowAnswers) {
  ASSERT_TRUE(window_->create());
  setNotice(noticeJson("v1.1", "\"true\"", "\"false\"", "", picture("/held.png"), picture("/pic2.png")));
  clickAbout();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !aboutPicture("图片框9")->picture().isNull(); }, kWaitMs));
  EXPECT_TRUE(aboutPicture("图片框8")->isVisibleTo(window_.get()));
  EXPECT_TRUE(aboutPicture("图片框8")->picture().isNull());
  EXPECT_TRUE(busyCursorShown());
  click(control<QPushButton>("超级按钮_爬虫"));
  EXPECT_EQ(window_->pages()->currentIndex(), 0);

  releasePictures();
  ASSERT_TRUE(waitForNotice());
  EXPECT_FALSE(busyCursorShown());
  EXPECT_EQ(aboutPicture("图片框8")->picture().toImage().pixelColor(2, 2), QColor(Qt::red));
}

// The window manager's close asks the exit question as the close picture does, and only after
// the notice has been fetched; a second close or click while it is pending asks nothing more.
TEST_F(RemoteNoticeTest, TheWindowManagersCloseAsksTheExitQuestionAfterTheNotice) {
  ASSERT_TRUE(window_->create());
  window_->show();
  setNotice(noticeJson("v1.1", "\"false\"", "\"true\""));
  holdNotice(true);
  const int asked = noticeRequests();
  EXPECT_FALSE(closeByWindowManager());
  ASSERT_TRUE(waitForNoticeRequests(asked + 1));
  EXPECT_TRUE(services_.confirmations.empty());
  EXPECT_FALSE(closeByWindowManager());
  releaseClose();
  holdNotice(false);
  ASSERT_TRUE(waitForNotice());
  EXPECT_EQ(noticeRequests(), asked + 1);
  ASSERT_EQ(services_.confirmations.size(), 1u);
  EXPECT_EQ(services_.confirmations[0], QString::fromUtf8("退出|亲爱的小主~ 您真的要退出此程序嘛~~"));
  EXPECT_EQ(services_.endCodes, std::vector<int>{0});
  ASSERT_EQ(services_.opened.size(), 1u);

  // Cancelled: the window stays open.
  services_ = RecordingServices();
  services_.confirmAnswer = false;
  EXPECT_FALSE(closeByWindowManager());
  ASSERT_TRUE(waitForNotice());
  EXPECT_EQ(services_.confirmations.size(), 1u);
  EXPECT_TRUE(services_.endCodes.empty());
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(RemoteNoticeTest, ExitConfirmationCancelKeepsRunning) {
  ASSERT_TRUE(window_->create());
  setNotice(noticeJson("v1.1", "\"false\"", "\"true\""));
  services_.confirmAnswer = false;
  exitByClosePicture();
  ASSERT_EQ(services_.confirmations.size(), 1u);
  EXPECT_EQ(services_.confirmations[0], QString::fromUtf8("退出|亲爱的小主~ 您真的要退出此程序嘛~~"));
  EXPECT_TRUE(services_.endCodes.empty());
  EXPECT_TRUE(services_.opened.empty());
}

TEST_F(RemoteNoticeTest, ConfirmedExitOpensTheHomePageOnlyInDebug) {
  ASSERT_TRUE(window_->create());
  const struct {
    const char* name;
    std::string notice;
    bool opens;
  } cases[] = {
      {"debug true", noticeJson("v1.1", "\"false\"", "\"true\""), true},
      {"debug boolean true", noticeJson("v1.1", "\"false\"", "true"), true},
      {"debug false", noticeJson("v1.1", "\"false\"", "\"false\""), false},
      {"debug missing", R"({"date":{"version_number":"v1.1"}})", false},
      {"no notice", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    services_.opened.clear();
    services_.endCodes.clear();
    setNotice(c.notice);
    exitByClosePicture();
    EXPECT_EQ(services_.endCodes, std::vector<int>{0});
    if (c.opens) {
      ASSERT_EQ(services_.opened.size(), 1u);
      EXPECT_EQ(services_.opened[0], QUrl(QString::fromStdString(server_.origin())));
    } else {
      EXPECT_TRUE(services_.opened.empty());
    }
  }
}

TEST(OpenableUrlTest, OnlyWebUrlsWithAHost) {
  EXPECT_TRUE(isOpenableWebUrl(QStringLiteral("https://example.org/a?b=c")));
  EXPECT_TRUE(isOpenableWebUrl(QStringLiteral("HTTP://127.0.0.1:8443")));
  for (const char* bad : {"", "file:///tmp", "mailto:a@b.c", "javascript:x", "https://", "example.org", "smb://h/s"})
    EXPECT_FALSE(isOpenableWebUrl(QString::fromUtf8(bad))) << bad;
}

}  // namespace
}  // namespace nc::testing
