#include "pool/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "tests/pool/eventually.h"

namespace nc {
namespace {

using namespace std::chrono_literals;

// Longest that a test thread waits for the test to let it go. Only a broken pool (or a failed
// assertion before the test lets go) ever reaches it; it keeps such a run from hanging.
constexpr auto kLongestHold = 30s;

// A gate that blocking tasks wait at until the test opens it. A pool's destructor waits for its
// running tasks, so declare a gate before the pool whose tasks wait at it.
class Gate {
 public:
  void open() EXCLUDES(mutex_) {
    {
      MutexLock lock(mutex_);
      open_ = true;
    }
    changed_.notifyAll();
  }
  void wait() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    changed_.waitFor(mutex_, kLongestHold, [this]() REQUIRES(mutex_) { return open_; });
  }

 private:
  Mutex mutex_;
  CondVar changed_;
  bool open_ GUARDED_BY(mutex_) = false;
};

using testing::eventually;

std::atomic<int> routineCalls{0};
std::atomic<int> routineSum{0};
void countingRoutine(std::int32_t first, std::int32_t second) {
  routineSum += first + second;
  ++routineCalls;
}

// Starts threads like the pool does, counting the threads started, the bodies that returned and
// the joins the pool asked for.
struct CountingStarter {
  std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> ended = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> joins = std::make_shared<std::atomic<int>>(0);

  ThreadPool::ThreadStarter starter() const {
    return [started = started, ended = ended, joins = joins](std::function<void()> body, std::size_t) {
      ++*started;
      ThreadPool::ThreadJoiner join = ThreadPool::joinerOf(std::thread([body = std::move(body), ended] {
        body();
        ++*ended;
      }));
      return [join, joins] {
        ++*joins;
        join();
      };
    };
  }
};

TEST(ThreadPoolTest, EffectiveSizes) {
  struct Case {
    int minThreads;
    int maxThreads;
    int expectedThreads;
    int expectedMax;
  };
  for (const Case& c : {Case{5, 10, 5, 10}, Case{5, 3, 5, 5}, Case{0, 0, 1, 1}, Case{2, -4, 2, 2}}) {
    ThreadPool pool;
    ASSERT_TRUE(pool.create(c.minThreads, c.maxThreads));
    EXPECT_EQ(pool.state(), ThreadPool::kRunning);
    EXPECT_EQ(pool.threadCount(), c.expectedThreads);
    EXPECT_EQ(pool.maxThreads(), c.expectedMax);
    EXPECT_TRUE(pool.shutdown(0));
    EXPECT_EQ(pool.state(), ThreadPool::kIdle);
    EXPECT_EQ(pool.threadCount(), 0);
  }
  ThreadPool defaults;
  ASSERT_TRUE(defaults.create());
  EXPECT_EQ(defaults.threadCount(), 5);
  EXPECT_EQ(defaults.maxThreads(), 20);
  EXPECT_EQ(defaults.idleTimeoutMs(), 10000);
}

TEST(ThreadPoolTest, StackSizesAndIdleTimeoutsAreRounded) {
  ThreadPool pool;
  ASSERT_TRUE(pool.create(1, 1, 50, false, 13000));
  EXPECT_EQ(pool.stackSize(), 12288u);
  EXPECT_EQ(pool.idleTimeoutMs(), 100);
  pool.setStackSize(5000);
  EXPECT_EQ(pool.stackSize(), 8192u);
  pool.setStackSize(13000);
  EXPECT_EQ(pool.stackSize(), 8192u);
  pool.setIdleTimeout(50);
  EXPECT_EQ(pool.idleTimeoutMs(), 100);
  ASSERT_TRUE(pool.shutdown(0));
  ThreadPool small;
  ASSERT_TRUE(small.create(1, 1, 100, false, 100));
  EXPECT_EQ(small.stackSize(), 8192u);
}

TEST(ThreadPoolTest, SecondCreateFailsAndChangesNothing) {
  ThreadPool pool;
  ASSERT_TRUE(pool.create(2, 4));
  EXPECT_FALSE(pool.create(3, 8));
  EXPECT_EQ(pool.threadCount(), 2);
  EXPECT_EQ(pool.maxThreads(), 4);
  ASSERT_TRUE(pool.shutdown(0));
  ASSERT_TRUE(pool.create(3, 3));  // idle again: it can be created anew
  EXPECT_EQ(pool.threadCount(), 3);
}

TEST(ThreadPoolTest, RoutinesRunWithTheirArguments) {
  routineCalls = 0;
  routineSum = 0;
  ThreadPool pool;
  ASSERT_TRUE(pool.create(2, 2));
  EXPECT_TRUE(pool.post(countingRoutine, 3, 4));
  EXPECT_TRUE(pool.postAddress(reinterpret_cast<std::uintptr_t>(&countingRoutine), 10, 20));
  EXPECT_FALSE(pool.post(static_cast<ThreadPool::TaskRoutine>(nullptr)));
  EXPECT_FALSE(pool.post(std::function<void()>()));
  ASSERT_TRUE(pool.shutdown(1));
  EXPECT_EQ(routineCalls.load(), 2);
  EXPECT_EQ(routineSum.load(), 37);
}

TEST(ThreadPoolTest, PostOnAStoppedPoolChangesNothing) {
  ThreadPool pool;
  EXPECT_FALSE(pool.post([] {}));
  EXPECT_EQ(pool.queuedCount(), 0);
  EXPECT_TRUE(pool.shutdown());  // never created: true at once
  EXPECT_FALSE(pool.waitTaskDone(10));
  EXPECT_FALSE(pool.waitResumed(10));
}

TEST(ThreadPoolTest, GrowsToTheMaximumAndShrinksAfterTheIdleTimeout) {
  Gate gate;
  std::atomic<int> finished{0};
  ThreadPool pool;
  ASSERT_TRUE(pool.create(5, 10, 200));
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(pool.post([&] {
      gate.wait();
      ++finished;
    }));
  }
  EXPECT_TRUE(eventually([&] { return pool.threadCount() == 10 && pool.busyCount() == 10; }));
  EXPECT_EQ(pool.queuedCount(), 2);
  EXPECT_EQ(pool.threadCount(), 10);  // never above the maximum
  gate.open();
  EXPECT_TRUE(eventually([&] { return finished.load() == 12; }));
  EXPECT_TRUE(eventually([&] { return pool.threadCount() == 5; }));
  EXPECT_TRUE(pool.isIdle());
  EXPECT_TRUE(pool.shutdown(0));
}

// Starts the first `passThrough` threads at once and holds every later one back: a held thread
// runs its body only once the thread after it has been asked for, or once releaseAll is called.
// So the pool sees a new worker start only after it has decided about the next one.
class HoldingStarter {
 public:
  explicit HoldingStarter(int passThrough) : state_(std::make_shared<State>()) {
    MutexLock lock(state_->mutex);
    state_->passThrough = passThrough;
  }

  ThreadPool::ThreadStarter starter() const {
    return [state = state_](std::function<void()> body, std::size_t) {
      MutexLock lock(state->mutex);
      if (state->passThrough > 0) {
        --state->passThrough;
        return ThreadPool::joinerOf(std::thread(std::move(body)));
      }
      const int index = state->held++;
      state->changed.notifyAll();  // the one before this one may run now
      return ThreadPool::joinerOf(std::thread([state, index, body = std::move(body)] {
        {
          MutexLock lock(state->mutex);
          state->changed.waitFor(state->mutex, kLongestHold,
                                 [&]() REQUIRES(state->mutex) { return state->all || state->held > index + 1; });
        }
        body();
      }));
    };
  }

  int held() const {
    MutexLock lock(state_->mutex);
    return state_->held;
  }

  void releaseAll() {
    {
      MutexLock lock(state_->mutex);
      state_->all = true;
    }
    state_->changed.notifyAll();
  }

 private:
  struct State {
    Mutex mutex;
    CondVar changed;
    int passThrough GUARDED_BY(mutex) = 0;
    int held GUARDED_BY(mutex) = 0;  // threads asked for after the pass-through ones
    bool all GUARDED_BY(mutex) = false;
  };
  std::shared_ptr<State> state_;
};

// The manager must count a worker it asked for even while that worker's thread is slow to start;
// otherwise it asks for one more and ends above the maximum.
TEST(ThreadPoolTest, SlowThreadStartsDoNotTakeThePoolAboveItsMaximum) {
  constexpr int kMin = 5;
  constexpr int kMax = 10;
  constexpr int kTasks = 12;
  HoldingStarter threads(1 + kMin);  // the manager and the permanent workers start at once
  Gate gate;
  ThreadPool pool;
  pool.setThreadStarter(threads.starter());
  ASSERT_TRUE(pool.create(kMin, kMax, 200));
  for (int i = 0; i < kTasks; ++i) ASSERT_TRUE(pool.post([&] { gate.wait(); }));
  // The last worker asked for is held until another one is asked for, which never happens when
  // the count is right: only a pool that counts it can reach the maximum.
  EXPECT_TRUE(eventually([&] { return pool.threadCount() == kMax; }));
  EXPECT_EQ(threads.held(), kMax - kMin) << "temporary workers asked for";
  threads.releaseAll();
  EXPECT_TRUE(eventually([&] { return pool.busyCount() == kMax; }));
  EXPECT_EQ(pool.threadCount(), kMax);
  EXPECT_EQ(pool.queuedCount(), kTasks - kMax);
  gate.open();
  EXPECT_TRUE(pool.shutdown(0));
}

TEST(ThreadPoolTest, ModeOneRunsQueuedTasksModeZeroDropsThem) {
  for (int mode : {0, 1}) {
    Gate gate;
    std::atomic<int> ran{0};
    std::atomic<bool> started{false};
    ThreadPool pool;
    ASSERT_TRUE(pool.create(1, 1));
    ASSERT_TRUE(pool.post([&] {
      started = true;
      gate.wait();
      ++ran;
    }));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(pool.post([&] { ++ran; }));
    ASSERT_TRUE(eventually([&] { return started.load(); }));
    // The blocked task may end only once shutdown has decided about the queue: the message pump
    // runs while shutdown waits for the workers, after that decision. (A task let go after a
    // fixed delay instead would, on a slow machine, end before shutdown began.)
    pool.setMessagePump([&] { gate.open(); });
    EXPECT_TRUE(pool.shutdown(mode, ThreadPool::kNoTimeout, true));
    EXPECT_EQ(pool.state(), ThreadPool::kIdle);
    EXPECT_EQ(ran.load(), mode == 1 ? 6 : 1) << "mode " << mode;
  }
}

TEST(ThreadPoolTest, ModesTwoAndThreeDoNotWait) {
  for (int mode : {2, 3}) {
    Gate gate;
    std::atomic<int> ran{0};
    ThreadPool pool;
    ASSERT_TRUE(pool.create(1, 1));
    ASSERT_TRUE(pool.post([&] {
      gate.wait();
      ++ran;
    }));
    ASSERT_TRUE(pool.post([&] { ++ran; }));
    ASSERT_TRUE(eventually([&] { return pool.busyCount() == 1; }));
    EXPECT_TRUE(pool.shutdown(mode));
    EXPECT_EQ(pool.state(), ThreadPool::kShuttingDown);
    EXPECT_FALSE(pool.create());  // not idle until the last worker ends
    gate.open();
    EXPECT_TRUE(eventually([&] { return pool.state() == ThreadPool::kIdle; }));
    EXPECT_EQ(ran.load(), mode == 3 ? 2 : 1) << "mode " << mode;
  }
}

TEST(ThreadPoolTest, ShutdownTimesOutWhileATaskBlocks) {
  for (bool processMessages : {false, true}) {
    Gate gate;
    std::atomic<int> pumped{0};
    ThreadPool pool;
    pool.setMessagePump([&] { ++pumped; });
    ASSERT_TRUE(pool.create(1, 1));
    ASSERT_TRUE(pool.post([&] { gate.wait(); }));
    ASSERT_TRUE(eventually([&] { return pool.busyCount() == 1; }));
    EXPECT_FALSE(pool.shutdown(1, 100, processMessages));
    EXPECT_EQ(pool.state(), ThreadPool::kShuttingDown);
    if (processMessages) {
      EXPECT_GT(pumped.load(), 0);
    }
    gate.open();
    EXPECT_TRUE(eventually([&] { return pool.state() == ThreadPool::kIdle; }));
  }
}

TEST(ThreadPoolTest, PauseHoldsDequeuedTasks) {
  std::atomic<int> ran{0};
  ThreadPool pool;
  ASSERT_TRUE(pool.create(1, 1));
  pool.pause();
  EXPECT_FALSE(pool.waitResumed(50));
  ASSERT_TRUE(pool.post([&] { ++ran; }));
  EXPECT_TRUE(eventually([&] { return pool.queuedCount() == 1; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ran.load(), 0);
  pool.resume();
  EXPECT_TRUE(pool.waitResumed(1000));
  EXPECT_TRUE(eventually([&] { return ran.load() == 1; }));
  EXPECT_TRUE(pool.shutdown(0));
}

TEST(ThreadPoolTest, TasksPostedAheadRunInTheirOrderBeforeEveryOrdinaryTask) {
  Gate gate;
  Mutex mutex;
  std::vector<int> order;
  ThreadPool pool;
  ASSERT_TRUE(pool.create(1, 1));
  ASSERT_TRUE(pool.post([&] { gate.wait(); }));  // holds the only worker
  EXPECT_TRUE(eventually([&] { return pool.busyCount() == 1; }));
  auto record = [&](int task) {
    return [&, task] {
      MutexLock lock(mutex);
      order.push_back(task);
    };
  };
  ASSERT_TRUE(pool.post(record(1)));
  ASSERT_TRUE(pool.post(record(2)));
  ASSERT_TRUE(pool.postAhead(record(3)));
  ASSERT_TRUE(pool.postAhead(record(4)));
  ASSERT_TRUE(pool.post(record(5)));
  EXPECT_FALSE(pool.postAhead(std::function<void()>()));
  gate.open();
  EXPECT_TRUE(eventually([&] {
    MutexLock lock(mutex);
    return order.size() == 5;
  }));
  EXPECT_TRUE(pool.shutdown(1));
  MutexLock lock(mutex);
  EXPECT_EQ(order, (std::vector<int>{3, 4, 1, 2, 5}));
}

TEST(ThreadPoolTest, WaitTaskDoneSeesFinishedTasks) {
  ThreadPool pool;
  ASSERT_TRUE(pool.create(1, 1));
  EXPECT_FALSE(pool.waitTaskDone(50));
  ASSERT_TRUE(pool.post([] {}));
  EXPECT_TRUE(pool.waitTaskDone(5000, true));
  pool.signalTaskDone();
  EXPECT_TRUE(pool.waitTaskDone(5000));
  EXPECT_TRUE(pool.shutdown(0));
}

TEST(ThreadPoolTest, ThreadCreationFailures) {
  // Nothing can start: create undoes everything and the pool stays idle.
  ThreadPool none;
  none.setThreadStarter([](std::function<void()>, std::size_t) { return ThreadPool::ThreadJoiner(); });
  EXPECT_FALSE(none.create(3, 5));
  EXPECT_EQ(none.state(), ThreadPool::kIdle);
  EXPECT_EQ(none.threadCount(), 0);

  // The manager and two workers start, then every creation fails: create gives up after five
  // failures in a row, and the manager lowers the maximum to the live count.
  Gate gate;
  std::atomic<int> allowed{3};
  ThreadPool some;
  some.setThreadStarter([&](std::function<void()> body, std::size_t) {
    if (allowed.fetch_sub(1) <= 0) return ThreadPool::ThreadJoiner();
    return ThreadPool::joinerOf(std::thread(std::move(body)));
  });
  ASSERT_TRUE(some.create(10, 20));
  EXPECT_EQ(some.threadCount(), 2);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(some.post([&] { gate.wait(); }));
  EXPECT_TRUE(eventually([&] { return some.maxThreads() == 2; }));
  gate.open();
  EXPECT_TRUE(some.shutdown(1));
}

// The destructor drops what is queued (also what a shutdown in mode 3 left queued), lets the
// running task finish and returns only once every thread of the pool has been joined.
TEST(ThreadPoolTest, DestroyingThePoolLetsTheRunningTaskFinishAndJoinsEveryThread) {
  constexpr int kNoShutdown = -1;
  for (int earlierMode : {kNoShutdown, 2, 3}) {
    CountingStarter threads;
    Gate gate;
    std::atomic<bool> running{false};
    std::atomic<int> ran{0};
    std::thread opener;
    {
      ThreadPool pool;
      pool.setThreadStarter(threads.starter());
      ASSERT_TRUE(pool.create(1, 1));
      ASSERT_TRUE(pool.post([&] {
        running = true;
        gate.wait();
        ++ran;
      }));
      ASSERT_TRUE(pool.post([&] { ++ran; }));
      ASSERT_TRUE(eventually([&] { return running.load(); }));
      if (earlierMode != kNoShutdown) {
        EXPECT_TRUE(pool.shutdown(earlierMode));
      }
      // Nothing joins a thread of this pool before the destructor, and the destructor drops the
      // queue before it joins: the first join lets the blocked task go.
      opener = std::thread([&] {
        eventually([&] { return threads.joins->load() > 0; });
        gate.open();
      });
    }
    const int started = threads.started->load();
    EXPECT_EQ(started, 2) << "mode " << earlierMode;  // the manager and the worker
    EXPECT_EQ(threads.ended->load(), started) << "mode " << earlierMode;
    EXPECT_EQ(threads.joins->load(), started) << "mode " << earlierMode;
    EXPECT_EQ(ran.load(), 1) << "mode " << earlierMode;
    opener.join();
  }
}

// Counts the threads whose thread-local probe was used and has been destroyed.
std::atomic<int> probesDestroyed{0};
struct ThreadExitProbe {
  bool used = false;
  ~ThreadExitProbe() {
    if (used) ++probesDestroyed;
  }
};
thread_local ThreadExitProbe probe;

// What a task leaves in its thread's thread-local storage (a web client, say) is gone by the time
// the destructor returns, so it never outlives the pool's owner, nor the libraries it uses.
TEST(ThreadPoolTest, ThreadLocalsOfPoolThreadsAreDestroyedBeforeThePoolIs) {
  constexpr int kWorkers = 3;
  probesDestroyed = 0;
  std::atomic<int> arrived{0};
  {
    ThreadPool pool;
    ASSERT_TRUE(pool.create(kWorkers, kWorkers));
    for (int i = 0; i < kWorkers; ++i) {
      ASSERT_TRUE(pool.post([&] {
        probe.used = true;
        ++arrived;
        eventually([&] { return arrived.load() == kWorkers; });  // one task on every worker
      }));
    }
    ASSERT_TRUE(eventually([&] { return arrived.load() == kWorkers; }));
  }
  EXPECT_EQ(probesDestroyed.load(), kWorkers);
}

TEST(ThreadPoolTest, AWaitingShutdownJoinsTheThreadsOfItsPool) {
  for (int mode : {0, 1}) {
    CountingStarter threads;
    Gate gate;
    std::atomic<int> ran{0};
    ThreadPool pool;
    pool.setThreadStarter(threads.starter());
    ASSERT_TRUE(pool.create(2, 4, 100));
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(pool.post([&] {
        gate.wait();
        ++ran;
      }));
    }
    ASSERT_TRUE(eventually([&] { return pool.busyCount() == 4; }));
    gate.open();
    ASSERT_TRUE(pool.shutdown(mode));
    EXPECT_EQ(threads.started->load(), 5) << "mode " << mode;  // the manager and four workers
    EXPECT_EQ(threads.ended->load(), threads.started->load()) << "mode " << mode;
    EXPECT_EQ(threads.joins->load(), threads.started->load()) << "mode " << mode;
    EXPECT_EQ(ran.load(), 4) << "mode " << mode;
  }
}

TEST(ThreadPoolTest, TemporaryWorkersThatEndAreJoinedWhileThePoolRuns) {
  CountingStarter threads;
  Gate gate;
  ThreadPool pool;
  pool.setThreadStarter(threads.starter());
  ASSERT_TRUE(pool.create(1, 3, 100));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool.post([&] { gate.wait(); }));
  ASSERT_TRUE(eventually([&] { return pool.busyCount() == 3; }));
  gate.open();
  EXPECT_TRUE(eventually([&] { return pool.threadCount() == 1; }));
  EXPECT_TRUE(eventually([&] { return threads.joins->load() == 2; }));
  EXPECT_EQ(pool.state(), ThreadPool::kRunning);
  EXPECT_EQ(threads.started->load(), 4);  // the manager, the permanent worker, two temporary ones
}

TEST(ThreadPoolTest, AWorkerThatStartsTooLateDoesNotJoinTheNextPool) {
  Gate late;
  auto lateEnded = std::make_shared<std::atomic<bool>>(false);
  std::atomic<int> calls{0};
  ThreadPool pool;
  // The manager starts at once; the one worker starts only after create has given up.
  pool.setThreadStarter([&, lateEnded](std::function<void()> body, std::size_t) {
    if (calls++ == 0) return ThreadPool::joinerOf(std::thread(std::move(body)));
    return ThreadPool::joinerOf(std::thread([&late, lateEnded, body = std::move(body)] {
      late.wait();
      body();
      *lateEnded = true;
    }));
  });
  EXPECT_FALSE(pool.create(1, 1));
  EXPECT_EQ(pool.state(), ThreadPool::kIdle);

  pool.setThreadStarter(nullptr);
  ASSERT_TRUE(pool.create(2, 2));
  late.open();
  ASSERT_TRUE(eventually([&] { return lateEnded->load(); }));
  EXPECT_EQ(pool.state(), ThreadPool::kRunning);
  EXPECT_EQ(pool.threadCount(), 2);
  std::atomic<int> ran{0};
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(pool.post([&] { ++ran; }));
  EXPECT_TRUE(pool.shutdown(1));
  EXPECT_EQ(ran.load(), 4);
  EXPECT_EQ(pool.state(), ThreadPool::kIdle);
}

}  // namespace
}  // namespace nc
