/*
 * Tests PooledChapters, which runs a batch of chapter slots as Fetch callbacks on a thread pool;
 * each Fetch returns a Store callback that runs later. ChapterLog records which thread ran each
 * fetch and each store. The tests use that record to check that fetches ran on workers, that
 * stores ran on one other thread, and that every slot was stored once. Further cases cover an
 * empty batch, a pool shut down with work still queued, the wakeBelow threshold, and waiting on a
 * done flag.
 */
#include "download/pooled_chapters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "pool/thread_pool.h"

namespace nc {
namespace {

constexpr std::size_t kWorkers = 3;

// Where each chapter of a batch was fetched and stored.
class ChapterLog {
 public:
  // Each Fetch call logs its slot as fetched on the calling thread. It returns a Store that logs
  // the same slot as stored on whichever thread runs it. Both lambdas capture this, so the log
  // must outlive every callback.
  PooledChapters::Fetch fetch() {
    return [this](std::size_t slot) -> PooledChapters::Store {
      record(Step::fetched, slot);
      return [this, slot] { record(Step::stored, slot); };
    };
  }

  // Returns a copy taken under the lock, so callers can iterate it while workers are still
  // recording.
  std::map<std::size_t, std::vector<std::thread::id>> fetchedOn() {
    MutexLock lock(mutex_);
    return fetchedOn_;
  }
  std::map<std::size_t, std::vector<std::thread::id>> storedOn() {
    MutexLock lock(mutex_);
    return storedOn_;
  }

 private:
  enum class Step { fetched, stored };

  // A slot recorded twice gets a second thread id in its vector, which is how expectEachStoredOnce
  // detects duplicates.
  void record(Step step, std::size_t slot) {
    MutexLock lock(mutex_);
    (step == Step::stored ? storedOn_ : fetchedOn_)[slot].push_back(std::this_thread::get_id());
  }

  Mutex mutex_;
  std::map<std::size_t, std::vector<std::thread::id>> fetchedOn_ GUARDED_BY(mutex_);
  std::map<std::size_t, std::vector<std::thread::id>> storedOn_ GUARDED_BY(mutex_);
};

// Every chapter of a batch of `chapters` was stored exactly once.
void expectEachStoredOnce(ChapterLog& log, std::size_t chapters) {
  const auto stored = log.storedOn();
  // Checks the slot count first, so a missing chapter stops the check before the per-slot loop.
  ASSERT_EQ(stored.size(), chapters);
  for (const auto& [slot, threads] : stored) EXPECT_EQ(threads.size(), 1u) << "chapter " << slot;
}

TEST(PooledChaptersTest, WorkersFetchAndOneOtherThreadStores) {
  constexpr std::size_t kChapters = 12;
  ThreadPool pool;
  ASSERT_TRUE(pool.create(kWorkers, kWorkers));
  ChapterLog log;  // outlives the storing thread
  PooledChapters pooled(pool, kWorkers);
  const auto batch = pooled.post(kChapters, log.fetch());
  pooled.waitFor(*batch);
  EXPECT_TRUE(pooled.done(*batch));
  EXPECT_EQ(pooled.queued(), 0u);
  expectEachStoredOnce(log, kChapters);
  // Gathers every thread that ran a store. There must be exactly one, and it must not be the test
  // thread.
  std::set<std::thread::id> storers;
  for (const auto& [slot, threads] : log.storedOn()) storers.insert(threads.begin(), threads.end());
  EXPECT_EQ(storers.size(), 1u);
  EXPECT_EQ(storers.count(std::this_thread::get_id()), 0u);
  // Each slot is fetched once, never on the test thread and never on the storing thread.
  for (const auto& [slot, threads] : log.fetchedOn()) {
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(threads[0], std::this_thread::get_id()) << "chapter " << slot;
    EXPECT_EQ(storers.count(threads[0]), 0u) << "chapter " << slot;
  }
  pooled.close();
}

TEST(PooledChaptersTest, AnEmptyBatchIsDoneAtOnce) {
  ThreadPool idle;
  ChapterLog log;  // outlives the storing thread
  PooledChapters pooled(idle, kWorkers);
  // The pool was never created, yet a batch of zero slots is done right after post and waitFor
  // returns at once.
  const auto batch = pooled.post(0, log.fetch());
  EXPECT_TRUE(pooled.done(*batch));
  pooled.waitFor(*batch);
  EXPECT_TRUE(log.fetchedOn().empty());
}

TEST(PooledChaptersTest, WaitingFetchesWhatAPoolThatStoppedDropped) {
  constexpr std::size_t kChapters = 6;
  ThreadPool pool;
  ASSERT_TRUE(pool.create(1, 1));
  ChapterLog log;
  PooledChapters pooled(pool, 1);
  std::promise<void> firstStarted;
  std::promise<void> poolStopped;
  std::shared_future<void> stopped = poolStopped.get_future().share();
  const PooledChapters::Fetch logged = log.fetch();
  // Slot 0 blocks the only worker until the pool has stopped, so slots 1 to 5 are still queued
  // when the shutdown drops them.
  const auto batch = pooled.post(kChapters, [&, logged](std::size_t slot) {
    if (slot == 0) {
      firstStarted.set_value();
      stopped.wait();  // the other chapters stay queued until the pool drops them
    }
    return logged(slot);
  });
  firstStarted.get_future().wait();
  pool.shutdown(2);  // queued chapters are dropped
  poolStopped.set_value();
  // waitFor must itself fetch the slots the pool dropped, so all six end up fetched and stored
  // once.
  pooled.waitFor(*batch);
  expectEachStoredOnce(log, kChapters);
  EXPECT_EQ(log.fetchedOn().size(), kChapters);
  pooled.close();
}

// How often the coordinating thread is woken while a batch of three chapters is stored.
struct WakeCase {
  std::size_t wakeBelow;
  std::uint64_t wakes;
};

TEST(PooledChaptersTest, TheCoordinatingThreadIsWokenOnlyWhenItHasSomethingToDo) {
  // Queued after each chapter stored: 2, 1, 0; the last one ends the batch.
  const WakeCase cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {10, 3}};
  for (const WakeCase& c : cases) {
    ThreadPool idle;  // not running: each chapter is fetched on the posting thread
    ChapterLog log;
    PooledChapters pooled(idle, kWorkers);
    pooled.wakeBelow(c.wakeBelow);
    // Only the difference from this reading is compared, so the count covers just this batch.
    const std::uint64_t before = pooled.progressSeen();
    const auto batch = pooled.post(3, log.fetch());
    pooled.close();
    EXPECT_TRUE(pooled.done(*batch));
    EXPECT_EQ(pooled.progressSeen() - before, c.wakes) << "wake below " << c.wakeBelow;
  }
}

TEST(PooledChaptersTest, WaitingForAFlagEndsOnceAnotherThreadMarksItDone) {
  ThreadPool idle;
  PooledChapters pooled(idle, kWorkers);
  std::atomic<bool> done{false};
  // waitUntilDone must block until the other thread sets the flag through markDone.
  std::thread marker([&] { pooled.markDone(done); });
  pooled.waitUntilDone(done);
  EXPECT_TRUE(done.load());
  marker.join();
}

}  // namespace
}  // namespace nc
