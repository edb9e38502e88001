#include "download/download_dispatcher.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "download/anchored_file_system.h"
#include "download/book_downloader.h"
#include "download/directory_creation.h"
#include "download/directory_lock.h"
#include "library/book_library.h"
#include "pool/thread_pool.h"
#include "text/code_page.h"

namespace nc {

DownloadDispatcher::DownloadDispatcher(const BookList& books, ThreadPool& pool, DispatcherOptions options)
    : books_(books), pool_(pool), options_(std::move(options)) {}

DownloadDispatcher::~DownloadDispatcher() {
  cancel_ = true;
  MutexLock lock(mutex_);
  joinLocked();
}

namespace {

Status refused(DownloadStart kind, std::string reason) {
  return Status::failure(static_cast<int>(kind), std::move(reason));
}

// What a download holds of its directory while it runs. The library goes before the lock
// (members end in reverse order): the lock is never let go while the library may still write.
struct DirectoryHold {
  std::optional<DirectoryLock> lock;
  std::unique_ptr<AnchoredFileSystem> files;  // every write below the directory, never through a link
  std::unique_ptr<BookLibrary> library;
};

// Makes `directory`, takes its lock, opens it (unless a file system is `injected`) and its
// library, clearing what an interrupted writer left there. A directory that cannot be made is no
// refusal (its books fail with reasons): the hold stays empty.
Status holdDirectory(const std::filesystem::path& directory, FileSystem* injected, DirectoryHold& hold) {
  if (!createDirectories(directory, injected != nullptr ? *injected : realFileSystem()).isOk()) return Status::ok();
  Result<DirectoryLock> lock = DirectoryLock::tryTake(directory);
  if (!lock.isOk()) {
    return refused(DirectoryLock::isHeldByAnother(lock.status()) ? DownloadStart::directoryInUse
                                                                 : DownloadStart::libraryUnavailable,
                   lock.reason());
  }
  hold.lock = std::move(lock).value();
  if (injected == nullptr) {
    Result<std::unique_ptr<AnchoredFileSystem>> files = AnchoredFileSystem::open(directory);
    if (!files.isOk()) return refused(DownloadStart::libraryUnavailable, files.reason());
    hold.files = std::move(files).value();
  }
  removeLeftoverTemporaries(directory);
  Result<std::unique_ptr<BookLibrary>> library = BookLibrary::open(directory);
  if (!library.isOk()) return refused(DownloadStart::libraryUnavailable, library.reason());
  hold.library = std::move(library).value();
  return Status::ok();
}

}  // namespace

DownloadStart startOutcome(const Status& started) {
  return started.isOk() ? DownloadStart::started : static_cast<DownloadStart>(started.code());
}

Status DownloadDispatcher::start(const DownloadRequest& request) {
  if (request.mode == ThreadMode::none) return refused(DownloadStart::noThreadMode, "no thread mode chosen");
  if (request.mode == ThreadMode::pooled &&
      (request.minThreads > DownloadRequest::kMaxThreads || request.maxThreads > DownloadRequest::kMaxThreads)) {
    return refused(DownloadStart::tooManyThreads,
                   "more than " + std::to_string(DownloadRequest::kMaxThreads) + " threads asked for");
  }
  if (isRunning()) return refused(DownloadStart::alreadyRunning, "a download is running");
  if (request.directory.empty()) return refused(DownloadStart::noDirectory, "no download directory chosen");
  auto hold = std::make_shared<DirectoryHold>();
  std::error_code error;
  const std::filesystem::path directory = std::filesystem::absolute(request.directory, error);
  if (!error) {
    if (Status held = holdDirectory(directory, options_.fileSystem, *hold); !held.isOk()) return held;
  }

  DownloadJobOptions job;
  job.site = options_.site;
  job.siteProfile = options_.siteProfile;
  job.cancel = &cancel_;
  job.progress = &progress_;
  job.observer = options_.observer;
  job.fileSystem = options_.fileSystem != nullptr ? options_.fileSystem : hold->files.get();
  job.library = hold->library.get();
  job.sweepsLeftovers = hold->lock.has_value();
  if (request.mode == ThreadMode::pooled) {
    // Both counts follow the request: a pool made by an earlier download with another minimum
    // is made again (between downloads it runs nothing); otherwise only its maximum changes.
    const int minimum = std::max(1, request.minThreads);
    const int maximum = std::max(minimum, request.maxThreads);
    if (pool_.state() == ThreadPool::kRunning && poolMinThreads_ != minimum) (void)pool_.shutdown(0);
    if (pool_.create(minimum, maximum)) {
      poolMinThreads_ = minimum;
    } else {
      pool_.setMaxThreads(maximum);
    }
    job.pool = &pool_;
    job.site.traffic.maxConcurrency = maximum;
    job.site.traffic.adaptive = options_.adaptiveConcurrency;
  }

  MutexLock lock(mutex_);
  joinLocked();
  cancel_ = false;
  progress_.reset();
  running_ = true;
  // The thread holds the directory's lock and library until the download has ended.
  thread_ = std::thread([this, job, request, hold = std::move(hold)]() mutable {
    const DownloadSummary summary = BookDownloader(books_, request, job).run();
    hold.reset();
    if (options_.onFinished) options_.onFinished(summary);
    {
      MutexLock lock(mutex_);
      lastSummary_ = summary;
      running_ = false;
    }
    finished_.notifyAll();
  });
  return Status::ok();
}

void DownloadDispatcher::stop() {
  MutexLock lock(mutex_);
  if (!running_) return;
  cancel_ = true;
  if (finished_.waitFor(mutex_, kStopWait, [this]() REQUIRES(mutex_) { return !running_; })) joinLocked();
}

bool DownloadDispatcher::isRunning() const {
  MutexLock lock(mutex_);
  return running_;
}

bool DownloadDispatcher::waitFinished(std::chrono::milliseconds timeout) {
  MutexLock lock(mutex_);
  return finished_.waitFor(mutex_, timeout, [this]() REQUIRES(mutex_) { return !running_; });
}

std::optional<DownloadSummary> DownloadDispatcher::lastSummary() const {
  MutexLock lock(mutex_);
  return lastSummary_;
}

void DownloadDispatcher::joinLocked() {
  if (!thread_.joinable()) return;
  std::thread finishedThread = std::move(thread_);
  mutex_.unlock();  // the download's last step takes the lock
  finishedThread.join();
  mutex_.lock();
}

}  // namespace nc
