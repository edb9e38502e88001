/*
 * Fetches the remote notice off the window thread and acts on it at start-up, on the About page
 * and at exit. Every fetch goes through fetchThen, whose callback gets the NoticeValues.
 * checkAtStart blocks in a local event loop until that callback runs, while About and exit act
 * inside their callbacks. aboutPending_, picturesPending_ and exitPending_ keep repeated clicks
 * from starting a second step, and endProgram stops all work and resets them before the program
 * ends.
 */
#include "app/remote_notice.h"

#include <cstdio>
#include <utility>

#include <QEventLoop>
#include <QUrl>

#include "app/picture_box.h"
#include "app/qt_text.h"
#include "app/window_services.h"
#include "app/window_texts.h"

namespace nc {
namespace {

// The only value that turns a notice switch on; any other text, an empty one included, leaves it
// off.
constexpr std::string_view kTrue = "true";

}  // namespace

bool isOpenableWebUrl(const QString& url) {
  const QUrl parsed(url, QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !parsed.host().isEmpty();
}

RemoteNotice::RemoteNotice(WindowServices& services, Text origin, QObject* parent)
    : QObject(parent), services_(services), origin_(std::move(origin)) {}

Text RemoteNotice::noticeUrl() const {
  return origin_ + Text(texts::kNoticePath);
}

void RemoteNotice::fetchThen(std::function<void(NoticeValues)> done) {
  work_.run<NoticeValues>([url = noticeUrl()](const std::atomic<bool>& cancel) { return fetchNotice(url, &cancel); },
                          std::move(done));
}

bool RemoteNotice::checkAtStart() {
  NoticeValues values;
  bool arrived = false;
  QEventLoop loop;
  fetchThen([&](NoticeValues fetched) {
    values = std::move(fetched);
    arrived = true;
    loop.quit();
  });
  // If the callback has already run, its quit came before exec, which QEventLoop ignores, so exec
  // would wait forever.
  if (!arrived) loop.exec();
  if (!values.namesRelease) {
    // Nothing to tell the user: the window opens (without About pictures or a home page at exit).
    std::fprintf(stderr, "novel-crawler: %s\n", values.read ? "the notice names no release" : values.failure.c_str());
    return true;
  }
  if (values.release == Text(texts::kReleaseText)) {
    services_.showMessage(toQString(values.information), MessageIcon::information);
    return true;
  }
  services_.showMessage(toQString(values.updateText), MessageIcon::information);
  const QString link = toQString(values.downloadLink);
  if (isOpenableWebUrl(link)) services_.openUrl(QUrl(link));
  endProgram();
  return false;
}

void RemoteNotice::showAboutPictures(PictureBox* first, PictureBox* second) {
  if (aboutPending_) return;
  aboutPending_ = true;
  fetchThen([this, first, second](NoticeValues values) {
    if (values.pictureSwitch != Text(kTrue)) {
      aboutPending_ = false;
      return;
    }
    first->show();
    second->show();
    loadPicture(first, values.firstPicture);
    loadPicture(second, values.secondPicture);
  });
}

void RemoteNotice::loadPicture(PictureBox* box, const Text& url) {
  // Each picture adds one, so the count is 2 once both loads have started; the second callback to
  // arrive brings it to 0 and ends the About step.
  ++picturesPending_;
  work_.run<ByteSet>([url](const std::atomic<bool>& cancel) { return fetchNoticePicture(url, &cancel); },
                     [this, box](ByteSet bytes) {
                       box->setPictureBytes(bytes);
                       // The About step is over when both pictures have arrived (or failed).
                       if (--picturesPending_ == 0) aboutPending_ = false;
                     });
}

void RemoteNotice::confirmExit() {
  if (exitPending_) return;
  exitPending_ = true;
  fetchThen([this](NoticeValues values) { answerExit(values); });
}

void RemoteNotice::answerExit(const NoticeValues& values) {
  const bool confirmed = services_.confirm(fromUtf8(texts::kExitQuestion), fromUtf8(texts::kExitCaption));
  // Cleared whatever the answer, so that after a declined exit a later click asks again.
  exitPending_ = false;
  if (!confirmed) return;
  if (values.debug == Text(kTrue)) {
    const QString home = toQString(origin_);
    if (isOpenableWebUrl(home)) services_.openUrl(QUrl(home));
  }
  endProgram();
}

void RemoteNotice::endProgram() {
  // Nothing of ours runs on while the program ends.
  work_.stopAll();
  aboutPending_ = false;
  picturesPending_ = 0;
  services_.endProgram(0);
}

}  // namespace nc
