#include "download/pooled_chapters.h"

#include <chrono>
#include <utility>
#include <vector>

#include "pool/thread_pool.h"

namespace nc {
namespace {

constexpr std::chrono::milliseconds kPoolCheckInterval{200};
// Pages a worker may leave with the storing thread before it waits.
constexpr std::size_t kStoredPagesPerWorker = 2;

}  // namespace

class PooledChapters::Batch : public std::enable_shared_from_this<Batch> {
 public:
  Batch(std::size_t chapters, Fetch fetch) : claimed(chapters), fetch(std::move(fetch)), outstanding(chapters) {}

  // True for the one caller that claims chapter `slot`.
  bool claim(std::size_t slot) { return !claimed[slot].exchange(true); }

  std::vector<std::atomic<bool>> claimed;  // per chapter; only its flags change after posting
  const Fetch fetch;
  Mutex mutex;
  CondVar allDone;
  std::size_t outstanding GUARDED_BY(mutex);
};

PooledChapters::PooledChapters(ThreadPool& pool, std::size_t workers)
    : pool_(pool), storer_(kStoredPagesPerWorker * workers) {}

PooledChapters::~PooledChapters() = default;

std::shared_ptr<PooledChapters::Batch> PooledChapters::post(std::size_t chapters, Fetch fetch) {
  auto batch = std::make_shared<Batch>(chapters, std::move(fetch));
  queued_ += chapters;
  for (std::size_t slot = 0; slot < chapters; ++slot) {
    auto task = [this, batch, slot] {
      if (batch->claim(slot)) runClaimed(batch, slot);
    };
    if (!pool_.post(task)) task();
  }
  return batch;
}

bool PooledChapters::done(Batch& batch) {
  MutexLock lock(batch.mutex);
  return batch.outstanding == 0;
}

void PooledChapters::waitFor(Batch& batch) {
  ReleasableMutexLock lock(batch.mutex);
  while (!batch.allDone.waitFor(batch.mutex, kPoolCheckInterval,
                                [&batch]() REQUIRES(batch.mutex) { return batch.outstanding == 0; })) {
    if (pool_.state() == ThreadPool::kRunning) continue;
    lock.unlock();
    runUnclaimed(batch);
    lock.lock();
  }
}

void PooledChapters::runUnclaimed(Batch& batch) {
  for (std::size_t slot = 0; slot < batch.claimed.size(); ++slot) {
    if (batch.claim(slot)) runClaimed(batch.shared_from_this(), slot);
  }
}

void PooledChapters::runClaimed(const std::shared_ptr<Batch>& batch, std::size_t slot) {
  // The worker goes back to the network as soon as the page is read.
  Store store = batch->fetch(slot);
  storer_.post([this, batch, store = std::move(store)] {
    store();
    endChapter(*batch);
  });
}

void PooledChapters::endChapter(Batch& batch) {
  // All under the batch's lock: the coordinating thread, which may close this object once the
  // batch is done, sees it done only after this task's last use of it.
  MutexLock lock(batch.mutex);
  const std::size_t queued = --queued_;
  const bool batchDone = --batch.outstanding == 0;
  if (batchDone) batch.allDone.notifyAll();
  // The coordinating thread has something to do only when a batch is done or the queue runs low
  // enough to ask for more; other chapters leave it asleep.
  if (batchDone || queued < wakeBelowQueued_.load(std::memory_order_relaxed)) noteProgress();
}

void PooledChapters::markDone(std::atomic<bool>& flag) {
  MutexLock lock(progressMutex_);
  flag.store(true, std::memory_order_release);
  ++progressCount_;
  progressed_.notifyAll();
}

void PooledChapters::waitUntilDone(const std::atomic<bool>& flag) {
  MutexLock lock(progressMutex_);
  while (!flag.load(std::memory_order_acquire)) progressed_.wait(progressMutex_);
}

void PooledChapters::noteProgress() {
  MutexLock lock(progressMutex_);
  ++progressCount_;
  progressed_.notifyAll();
}

std::uint64_t PooledChapters::progressSeen() {
  MutexLock lock(progressMutex_);
  return progressCount_;
}

void PooledChapters::waitForProgress(std::uint64_t seen) {
  MutexLock lock(progressMutex_);
  (void)progressed_.waitFor(progressMutex_, kPoolCheckInterval,
                            [this, seen]() REQUIRES(progressMutex_) { return progressCount_ != seen; });
}

void PooledChapters::close() {
  storer_.close();
  (void)progressSeen();  // a worker's last note of progress is over
}

}  // namespace nc
