/*
 * Tests the bookkeeping of ThreadSet. Each thread is registered with add under a generation
 * number, which returns its id. started later hands over a joiner callable, or an empty one when
 * the start failed, and the thread body reports ended when it finishes. The tests check that
 * reapEnded runs joiners only for ended threads and at most once, that joinGeneration joins one
 * generation, and that joinAll also waits for an entry whose joiner has not arrived yet.
 */
#include "pool/thread_set.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "tests/pool/eventually.h"

namespace nc {
namespace {

using namespace std::chrono_literals;

using testing::eventually;

// A thread in a ThreadSet whose body waits until the test lets it end; counts its joins.
struct HeldThread {
  std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<int>> joins = std::make_shared<std::atomic<int>>(0);
  std::uint64_t id = 0;

  void start(ThreadSet& set, std::uint64_t generation) {
    id = set.add(generation);
    // The thread is held through a shared_ptr so the joiner lambda can own it. It copies the
    // release flag and id, but refers to set, which must outlive it.
    auto thread = std::make_shared<std::thread>([&set, release = release, id = id] {
      eventually([&] { return release->load(); });
      set.ended(id);
    });
    // The joiner counts every call in joins before joining, so the tests can see how often
    // ThreadSet ran it.
    set.started(id, [thread, joins = joins] {
      ++*joins;
      thread->join();
    });
  }
};

TEST(ThreadSetTest, ReapEndedJoinsOnlyThreadsThatEndedEachOnce) {
  ThreadSet set;
  HeldThread first;
  HeldThread second;
  first.start(set, 1);
  second.start(set, 1);
  // Neither thread has been released, so nothing has ended and no joiner may run.
  set.reapEnded();
  EXPECT_EQ(*first.joins + *second.joins, 0);
  *first.release = true;
  // ended is called from the first thread at some later moment, so reaping is retried until its
  // joiner has run.
  EXPECT_TRUE(eventually([&] {
    set.reapEnded();
    return first.joins->load() == 1;
  }));
  // A further reap must not run the first joiner again. size counts only the second thread, which
  // is still held.
  set.reapEnded();
  EXPECT_EQ(first.joins->load(), 1);
  EXPECT_EQ(second.joins->load(), 0);
  EXPECT_EQ(set.size(), 1u);
  *second.release = true;
  set.joinAll();
  EXPECT_EQ(second.joins->load(), 1);
  EXPECT_EQ(set.size(), 0u);
}

TEST(ThreadSetTest, JoinGenerationWaitsForThatGenerationOnly) {
  ThreadSet set;
  HeldThread older;
  HeldThread current;
  older.start(set, 1);
  current.start(set, 2);
  std::thread releaser([&] {
    std::this_thread::sleep_for(20ms);
    *current.release = true;
  });
  // The releaser lets the generation-2 thread end after 20ms, so this call blocks until then, and
  // the generation-1 thread is left running and unjoined.
  set.joinGeneration(2);  // joins the thread of generation 2 while it still runs
  EXPECT_EQ(current.joins->load(), 1);
  EXPECT_EQ(older.joins->load(), 0);
  EXPECT_EQ(set.size(), 1u);
  releaser.join();
  *older.release = true;
  set.joinAll();
  EXPECT_EQ(older.joins->load(), 1);
}

TEST(ThreadSetTest, AFailedStartLeavesNothingToJoin) {
  ThreadSet set;
  const std::uint64_t id = set.add(1);
  // An empty joiner marks a failed start: the entry is dropped at once, leaving size 0.
  set.started(id, {});
  EXPECT_EQ(set.size(), 0u);
  set.joinAll();  // returns at once
}

TEST(ThreadSetTest, JoinAllWaitsForAStartUnderWay) {
  ThreadSet set;
  const std::uint64_t id = set.add(1);  // added, joiner not there yet
  std::atomic<bool> joined{false};
  std::thread late([&] {
    std::this_thread::sleep_for(20ms);
    set.started(id, [&joined] { joined = true; });
  });
  // The entry exists but its joiner arrives only about 20ms later, so joinAll has to wait for
  // started and then run it, which sets joined.
  set.joinAll();
  EXPECT_TRUE(joined.load());
  late.join();
}

}  // namespace
}  // namespace nc
