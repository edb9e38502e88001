// The chapters of a pooled book download on their way from the pool's workers to the disk, and
// the signal that wakes the download's coordinating thread.
//
// A book's chapters are posted as one batch. A worker fetches a chapter and hands what it read to
// one storing thread, which stores the chapters one after another in the order they came in, so
// that the worker goes back to the network at once (the storing queue holds two pages per
// worker; a worker waits only while it is full). Each chapter is claimed once, by a worker or,
// should the pool stop running and drop its queue, by the coordinating thread, so that every
// chapter is accounted for and every wait ends. A task that a stopping pool still runs after its
// batch is done finds its chapter claimed and touches nothing but the batch's flags.
//
// The coordinating thread sleeps in waitForProgress(); it is woken when a batch is done, when
// the chapters queued fall below the mark it set, and by markDone().
//
// Thread rules: markDone() may be called from any thread; everything else from the coordinating
// thread. The fetches run on the pool's workers (or on the coordinating thread, see above), the
// stores on the storing thread. close() (or the destructor) returns once no task of this object
// runs any more, except pool tasks that find their chapter claimed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/mutex.h"
#include "pool/serial_executor.h"

namespace nc {

class ThreadPool;

class PooledChapters {
 public:
  // Stores what a worker fetched; runs on the storing thread.
  using Store = std::function<void()>;
  // Fetches chapter `slot` of a batch and hands back how to store it.
  using Fetch = std::function<Store(std::size_t slot)>;
  // One book's chapters as posted.
  class Batch;

  PooledChapters(ThreadPool& pool, std::size_t workers);
  ~PooledChapters();
  PooledChapters(const PooledChapters&) = delete;
  PooledChapters& operator=(const PooledChapters&) = delete;

  // Queues `chapters` chapters, numbered 0.. in the order given, each fetched with `fetch`.
  std::shared_ptr<Batch> post(std::size_t chapters, Fetch fetch);
  // True once every chapter of `batch` is stored.
  bool done(Batch& batch);
  // Returns once every chapter of `batch` is stored; while the pool is not running, fetches on
  // this thread the chapters no worker claimed.
  void waitFor(Batch& batch);
  // Fetches on this thread the chapters of `batch` no worker claimed.
  void runUnclaimed(Batch& batch);

  // Chapters posted and not yet stored.
  std::size_t queued() const { return queued_.load(); }
  // A chapter stored leaving fewer than `queued` queued wakes the coordinating thread (0: none).
  void wakeBelow(std::size_t queued) { wakeBelowQueued_.store(queued, std::memory_order_relaxed); }

  // Sets `flag` and wakes the coordinating thread, under the lock it takes before it may close
  // this object: a thread that set a flag it waits for is done with this object once it sees it.
  void markDone(std::atomic<bool>& flag);
  // Returns once markDone(flag) was called.
  void waitUntilDone(const std::atomic<bool>& flag);
  std::uint64_t progressSeen();
  // Sleeps until something happened since progressSeen() returned `seen`, or a short while passed.
  void waitForProgress(std::uint64_t seen);

  // Stores what is queued and ends the storing thread. Call once every batch is done.
  void close();

 private:
  void runClaimed(const std::shared_ptr<Batch>& batch, std::size_t slot);
  // The end of a chapter's task, after it was stored (or not fetched).
  void endChapter(Batch& batch);
  void noteProgress();

  ThreadPool& pool_;
  std::atomic<std::size_t> queued_{0};
  std::atomic<std::size_t> wakeBelowQueued_{0};
  Mutex progressMutex_;
  CondVar progressed_;
  std::uint64_t progressCount_ GUARDED_BY(progressMutex_) = 0;
  // Last, so that it is closed before anything its tasks use is gone.
  SerialExecutor storer_;
};

}  // namespace nc
