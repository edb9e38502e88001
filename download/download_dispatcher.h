// What "开始下载" and "停止下载" do: start the book download job for a request in its thread
// mode, or stop it.
//
// start() and stop() are meant for one thread (the window thread); the other functions are safe
// from any thread. A download runs on a thread of its own, owned by the dispatcher (single-thread
// mode: the whole job; pooled mode: the job's coordinator, with the chapters on the pool given
// at construction). At most one download runs at a time. start() says why it refused a request;
// composing a message from that is the caller's business. The observer's calls come from the
// download's threads; the finished callback runs on the download's thread after its last event.
// The destructor stops a running download and joins its thread; destroy the dispatcher before
// the book list, pool and observer it uses.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "base/mutex.h"
#include "catalogue/book_list.h"
#include "download/download_events.h"
#include "download/download_progress.h"
#include "download/download_request.h"
#include "download/file_system.h"
#include "site/site_settings.h"
#include "text/text.h"

namespace nc {

class ThreadPool;

struct DispatcherOptions {
  SiteSettings site;  // its origin prefixes the site-relative chapter links
  // Pooled mode: the requests in flight follow the site's pushback (halved on 429/503, raised
  // again on healthy answers) between 1 and the request's maximum thread count; false = as many
  // as the pool runs.
  bool adaptiveConcurrency = true;
  DownloadObserver* observer = nullptr;  // told of every book and chapter; may be null
  FileSystem* fileSystem = nullptr;      // null = the real one
  // The TOML text of the site profile every book is read with; empty = each book as the library
  // recorded (see DownloadJobOptions).
  std::string siteProfile;
  // Runs on the download's thread when it has ended (also after a stop).
  std::function<void(const DownloadSummary&)> onFinished;
};

// What start() did with a request: the code of its answer when it refused (startOutcome()).
enum class DownloadStart {
  started,
  noThreadMode,        // neither mode chosen
  alreadyRunning,      // a download is running
  noDirectory,         // no download directory chosen
  directoryInUse,      // another download (of this or another process) writes into the directory
  libraryUnavailable,  // the directory cannot be locked or its library opened (the reason says why)
  tooManyThreads,      // pooled mode with more than DownloadRequest::kMaxThreads threads
};

class DownloadDispatcher {
 public:
  // How long stop() waits for the download's thread to end.
  static constexpr std::chrono::milliseconds kStopWait{5000};

  DownloadDispatcher(const BookList& books, ThreadPool& pool, DispatcherOptions options);
  ~DownloadDispatcher();
  DownloadDispatcher(const DownloadDispatcher&) = delete;
  DownloadDispatcher& operator=(const DownloadDispatcher&) = delete;

  // "开始下载": refuses a request without a thread mode, with more threads than
  // DownloadRequest::kMaxThreads in pooled mode, while a download runs, without a directory,
  // while another writer holds the directory's lock, or when the directory's library cannot be
  // opened, in that order (nothing started). Otherwise makes the directory, takes its lock for
  // the whole download (removing temporary files a killed writer left there), opens its library
  // and starts the download in single-thread mode, or in pooled mode with the pool made from the
  // request's thread counts (a pool made for an earlier download with another minimum is made
  // again). A directory that cannot be made is not refused here: its books fail, each with the
  // reason. Ok when the download started; a refusal says its kind by startOutcome() and why in
  // its reason (for libraryUnavailable, the library's own reason).
  Status start(const DownloadRequest& request);

  // "停止下载": aborts the requests in flight, stops the download and waits (up to kStopWait) for
  // its thread to end. Does nothing when no download runs.
  void stop();

  bool isRunning() const;

  // Waits until no download runs; false when `timeout` passed first.
  bool waitFinished(std::chrono::milliseconds timeout);

  // Counters of the running (or last) download.
  DownloadProgress::Snapshot progress() const { return progress_.snapshot(); }

  // Summary of the last finished download, if any.
  std::optional<DownloadSummary> lastSummary() const;

 private:
  // Joins the thread of a download that has ended, letting the mutex go meanwhile.
  void joinLocked() REQUIRES(mutex_);

  const BookList& books_;
  ThreadPool& pool_;
  const DispatcherOptions options_;
  DownloadProgress progress_;
  std::atomic<bool> cancel_{false};
  mutable Mutex mutex_;
  CondVar finished_;
  bool running_ GUARDED_BY(mutex_) = false;
  std::thread thread_ GUARDED_BY(mutex_);
  std::optional<DownloadSummary> lastSummary_ GUARDED_BY(mutex_);
  int poolMinThreads_ = 0;  // the minimum the pool was made with (start() only)
};

// The kind of start()'s answer `started`: DownloadStart::started when it is ok.
DownloadStart startOutcome(const Status& started);

}  // namespace nc
