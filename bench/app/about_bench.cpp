// about_bench: how long a click waits while the About page loads from a notice server that
// does not answer.
//
// The window opens on a loopback notice server (a raw TCP server). Once it is up, the server
// turns silent: it accepts every connection, reads the request and never answers. A click on
// "关于/帮助" then starts the About step, and a probe thread posts a stamped call to the window
// thread every few milliseconds; the delay until the window thread runs it from its own event
// loop is the time a click would wait (a call that arrives while the window thread sits in a
// nested loop, as a fetch that blocks it would run, is put back until the loop has returned, since
// such a loop holds user input back). Two cases: the notice itself never answers; the notice
// answers with the pictures switched on and both pictures never answer. Prints, per case, how
// long the click's handler ran, the delays (median, 99th percentile, maximum) against the goal,
// and when the About step was over. Usage: about_bench. Runs on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "app/glyph_sheet.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/remote_notice.h"
#include "app/window_services.h"
#include "tests/support/loopback_server.h"
#include "text/code_page.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kProbeIntervalMs = 5;
constexpr double kGoalMs = 100.0;
constexpr int kSettleMs = 500;        // after the About step, before the next case
constexpr int kLongestRunMs = 30000;  // a case ends by then whatever happens
constexpr int kSilentPollMs = 100;    // a silent connection looks for its end this often

class QuietServices : public nc::WindowServices {
 public:
  void showMessage(const QString&, nc::MessageIcon) override {}
  bool confirm(const QString&, const QString&) override { return false; }
  void openUrl(const QUrl&) override {}
  QString chooseDirectory(QWidget*, const QString&, const QString&) override { return {}; }
  void endProgram(int) override {}
};

enum class Mode { answerNotice, silent };

// The notice server: answers the notice while `answering`, else reads each request and keeps
// silent until the connection ends or the server stops.
class NoticeServer {
 public:
  NoticeServer() : server_([this](int socket) { serve(socket); }) {}
  ~NoticeServer() { stopping_ = true; }

  std::string origin() const { return server_.origin(); }
  void setNotice(std::string json) {
    std::lock_guard lock(mutex_);
    notice_ = std::move(json);
  }
  void setMode(Mode mode) { mode_ = mode; }

 private:
  void serve(int socket) {
    const std::string head = nc::testing::RawServer::readRequestHead(socket);
    if (head.empty()) return;
    const bool notice = head.find("GET /wp-content/novel_crawler.json ") != std::string::npos;
    if (notice && mode_ == Mode::answerNotice) {
      std::string body;
      {
        std::lock_guard lock(mutex_);
        body = notice_;
      }
      nc::testing::RawServer::writeAll(socket,
                                       "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                       "Connection: close\r\nContent-Length: " +
                                           std::to_string(body.size()) + "\r\n\r\n" + body);
      return;
    }
    // Silent: the connection stays open, unanswered, until the client gives up.
    pollfd watched{socket, POLLIN, 0};
    char byte = 0;
    while (!stopping_) {
      if (::poll(&watched, 1, kSilentPollMs) > 0 && ::recv(socket, &byte, 1, 0) <= 0) return;
    }
  }

  std::atomic<bool> stopping_{false};
  std::atomic<Mode> mode_{Mode::answerNotice};
  std::mutex mutex_;
  std::string notice_;
  nc::testing::RawServer server_;  // last: its threads use the members above
};

std::string noticeJson(const std::string& pictureOn, const std::string& pictures) {
  return R"({"date":{"version_number":"v1.1","Picture_on":")" + pictureOn +
         R"(","debug":"false","Attributes":{"information":"","Check-for-updates":"","download_link":"",)"
         R"("Picture_output 1":")" +
         pictures + R"(/a.png","Picture_output 2":")" + pictures + R"(/b.png"}}})";
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// Posts stamped calls to `target`'s thread every few milliseconds and keeps their delays.
class Probe {
 public:
  explicit Probe(QObject* target) : target_(target) {
    thread_ = std::thread([this] {
      while (running_) {
        post(Clock::now());
        std::this_thread::sleep_for(std::chrono::milliseconds(kProbeIntervalMs));
      }
    });
  }
  ~Probe() {
    running_ = false;
    thread_.join();
  }
  std::vector<double> delays() {
    std::lock_guard lock(mutex_);
    return delaysMs_;
  }

 private:
  void post(Clock::time_point stamped) {
    // Runs on the window thread; inside a nested loop it waits for that loop to return.
    QMetaObject::invokeMethod(
        target_,
        [this, stamped] {
          if (QThread::currentThread()->loopLevel() > 1) {
            post(stamped);
            return;
          }
          std::lock_guard lock(mutex_);
          delaysMs_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - stamped).count());
        },
        Qt::QueuedConnection);
  }

  QObject* target_;
  std::atomic<bool> running_{true};
  std::mutex mutex_;
  std::vector<double> delaysMs_;
  std::thread thread_;
};

void runCase(const char* name, nc::MainWindow& window, NoticeServer& server, const std::string& notice) {
  server.setNotice(notice);
  server.setMode(notice.empty() ? Mode::silent : Mode::answerNotice);
  auto* about = window.findChild<QPushButton*>(QString::fromUtf8("超级按钮_关于"));
  double clickMs = 0;
  double aboutOverMs = 0;
  QElapsedTimer wall;
  std::vector<double> delays;
  {
    QObject scope;  // the case's timers end with it
    Probe probe(&window);
    QTimer::singleShot(kSettleMs, &scope, [&] {
      wall.start();
      about->click();
      clickMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
      server.setMode(Mode::silent);  // the pictures never answer
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (wall.isValid() && !window.notice().busy() && aboutOverMs == 0) {
        aboutOverMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
        QTimer::singleShot(kSettleMs, &scope, [] { QCoreApplication::exit(0); });
      }
    });
    poll.start(kProbeIntervalMs);
    // exit(), not quit(): the window answers a request to close with the exit question.
    QTimer::singleShot(kLongestRunMs, &scope, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    delays = probe.delays();
  }
  const double worst = delays.empty() ? 0 : *std::max_element(delays.begin(), delays.end());
  std::printf("%s (%zu probes)\n", name, delays.size());
  std::printf("  the About click's handler ran %.2f ms; the About step was over after %.0f ms\n", clickMs, aboutOverMs);
  std::printf("  delay of a click: median %.2f ms   p99 %.2f ms   max %.2f ms   (goal < %.0f ms: %s)\n",
              percentile(delays, 0.5), percentile(delays, 0.99), worst, kGoalMs, worst < kGoalMs ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  nc::loadGlyphSheet();
  NoticeServer server;
  server.setNotice(noticeJson("false", server.origin()));
  const auto config = std::filesystem::temp_directory_path() / ("nc-about-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(config);

  QuietServices services;
  nc::Program program(services);
  nc::MainWindow window(program, services, (config / "config.ini").string(), nc::utf8ToText(server.origin()));
  if (!window.create()) return 1;
  window.show();

  runCase("About while the notice server never answers", window, server, "");
  runCase("About while both pictures never answer", window, server, noticeJson("true", server.origin()));

  program.exitRoutine();
  std::filesystem::remove_all(config);
  return 0;
}
