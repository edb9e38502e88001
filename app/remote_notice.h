// The remote notice: a JSON file on the notice server that steers start-up, the About pictures
// and the exit.
//
// At start it must name the release "v1.1" (its information text is then shown and the window
// opens); a notice that names any other release shows the update text, opens the download link
// and ends the program; a notice that cannot be fetched or read lets the window open without a
// message. On the About page "Picture_on" = "true" shows the two pictures it names; at exit
// "debug" = "true" opens the server's home page after the user has confirmed. Only http:// and
// https:// URLs from the notice are ever opened. Each moment fetches the notice anew, within a
// few seconds whatever the server does. The start-up check waits for its fetch (no window is
// shown yet); About and exit fetch on threads of their own, with the busy cursor shown, while
// the window goes on answering clicks, and go on once the notice (or a picture) has arrived: the
// exit question comes after the notice's fetch has ended or failed. Window thread only.
#pragma once

#include <functional>

#include <QObject>
#include <QString>

#include "app/background_work.h"
#include "app/notice_fetch.h"
#include "text/text.h"

namespace nc {

class PictureBox;
class WindowServices;

// True for a URL the shell may be asked to open: an http:// or https:// URL with a host.
bool isOpenableWebUrl(const QString& url);

class RemoteNotice : public QObject {
  Q_OBJECT

 public:
  RemoteNotice(WindowServices& services, Text origin, QObject* parent = nullptr);

  // origin + "/wp-content/novel_crawler.json".
  Text noticeUrl() const;
  const Text& origin() const { return origin_; }

  // The start-up check: fetches the notice and waits for it. True: go on with the window;
  // false: the program has been asked to end.
  bool checkAtStart();

  // The About step: fetches the notice and, with "Picture_on" "true", shows both picture boxes
  // and loads their pictures as they arrive. A click while one runs starts nothing more. The
  // boxes must outlive this object.
  void showAboutPictures(PictureBox* first, PictureBox* second);

  // The exit confirmation: fetches the notice, then asks; a confirmed exit opens the home page
  // when "debug" says so and asks the program to end. A click while one is pending asks nothing
  // more.
  void confirmExit();

  // True while a fetch runs or the exit question waits for its answer.
  bool busy() const { return work_.running() > 0 || exitPending_; }

 private:
  // Fetches the notice on a thread of its own; `done` runs with its values on the window thread.
  void fetchThen(std::function<void(NoticeValues)> done);
  // Fetches the picture at `url` on a thread of its own and shows it in `box` when it arrives.
  void loadPicture(PictureBox* box, const Text& url);
  void answerExit(const NoticeValues& values);
  // Stops the fetches still running and asks the program to end.
  void endProgram();

  WindowServices& services_;
  Text origin_;
  BackgroundWork work_;
  bool aboutPending_ = false;  // the About step runs: its notice or a picture is on its way
  int picturesPending_ = 0;
  bool exitPending_ = false;  // the exit question's notice is on its way, or the question waits
};

}  // namespace nc
