// A main window on a recording desktop, with a loopback notice server whose answer a test can
// hold back.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "app/remote_notice.h"
#include "tests/app/app_test_support.h"

namespace nc::testing {

class WindowFixture : public ::testing::Test {
 protected:
  // A held request waits at most this long, so a server thread always ends.
  static constexpr std::chrono::seconds kLongestHold{60};
  static constexpr int kWaitMs = 20000;

  void SetUp() override {
    qtApp();
    server_.route("/wp-content/novel_crawler.json", [this](const TestRequest&) {
      TestResponse response;
      std::unique_lock lock(noticeMutex_);
      ++noticeRequests_;
      noticeChanged_.notify_all();
      noticeChanged_.wait_for(lock, kLongestHold, [this] { return !holdNotice_; });
      response.body = notice_;
      response.contentType = "application/json";
      return response;
    });
    extraRoutes(server_);
    ASSERT_TRUE(server_.start());
    ::setenv("NOVEL_SITE_ORIGIN", siteOrigin().c_str(), 1);
    configPath_ = config_.path() + "/config.ini";
    program_ = std::make_unique<Program>(services_);
    window_ = std::make_unique<MainWindow>(*program_, services_, configPath_, utf8ToText(server_.origin()));
  }

  void TearDown() override {
    holdNotice(false);
    window_.reset();
    program_.reset();
    ::unsetenv("NOVEL_SITE_ORIGIN");
  }

  // Routes a derived fixture adds before the server starts.
  virtual void extraRoutes(LoopbackServer&) {}
  // The novel site's origin for the Program (the notice server unless a fixture says otherwise).
  virtual std::string siteOrigin() { return server_.origin(); }

  void setNotice(std::string json) {
    std::lock_guard lock(noticeMutex_);
    notice_ = std::move(json);
  }

  // While held, a request for the notice waits (at most kLongestHold) until it is let go.
  void holdNotice(bool held) {
    std::lock_guard lock(noticeMutex_);
    holdNotice_ = held;
    noticeChanged_.notify_all();
  }

  // Waits until the server has received `count` requests for the notice in all.
  bool waitForNoticeRequests(int count) {
    std::unique_lock lock(noticeMutex_);
    return noticeChanged_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return noticeRequests_ >= count; });
  }

  int noticeRequests() {
    std::lock_guard lock(noticeMutex_);
    return noticeRequests_;
  }

  // Runs the event loop until the remote notice has done what a click asked of it.
  bool waitForNotice() {
    return QTest::qWaitFor([&] { return !window_->notice().busy(); }, kWaitMs);
  }

  template <typename T>
  T* control(const char* name) const {
    T* found = window_->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // Presses and releases the left button in the middle of `widget`.
  static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

  RecordingServices services_;
  LoopbackServer server_;
  TempDir config_;
  std::string configPath_;
  std::unique_ptr<Program> program_;
  std::unique_ptr<MainWindow> window_;

 private:
  std::mutex noticeMutex_;
  std::condition_variable noticeChanged_;
  std::string notice_ = noticeJson("v1.1");
  bool holdNotice_ = false;
  int noticeRequests_ = 0;
};

}  // namespace nc::testing
