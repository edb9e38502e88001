/*
 * Checks that SerialExecutor runs tasks posted from several threads one at a time on a single
 * thread other than the caller's, keeping each poster's order. A post blocks while the bounded
 * queue is full. close runs what is queued, and posts after close run at once on the calling
 * thread.
 */
#include "pool/serial_executor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace nc {
namespace {

TEST(SerialExecutorTest, RunsTasksOneAtATimeInTheOrderPostedOnItsOwnThread) {
  std::vector<int> order;  // written by the executor's thread only
  std::atomic<int> running{0};
  std::atomic<int> mostAtOnce{0};
  std::thread::id runner;
  bool oneThread = true;
  {
    // A queue of 4 against 200 tasks, so posters also block on a full queue.
    SerialExecutor executor(4);
    std::vector<std::thread> posters;
    for (int poster = 0; poster < 4; ++poster) {
      posters.emplace_back([&, poster] {
        for (int k = 0; k < 50; ++k) {
          // The value encodes poster and sequence; for example, poster 2's eighth task is 2007,
          // split again with /1000 and %1000 below.
          executor.post([&, value = poster * 1000 + k] {
            // mostAtOnce goes above 1 only if two tasks ever overlap.
            mostAtOnce = std::max(mostAtOnce.load(), ++running);
            if (runner == std::thread::id()) runner = std::this_thread::get_id();
            oneThread = oneThread && runner == std::this_thread::get_id();
            order.push_back(value);
            --running;
          });
        }
      });
    }
    for (std::thread& poster : posters) poster.join();
  }  // closing runs what is still queued
  ASSERT_EQ(order.size(), 200u);
  EXPECT_EQ(mostAtOnce.load(), 1);
  EXPECT_TRUE(oneThread);
  EXPECT_NE(runner, std::this_thread::get_id());
  // Each poster's tasks keep their order.
  for (int poster = 0; poster < 4; ++poster) {
    int last = -1;
    for (int value : order) {
      if (value / 1000 != poster) continue;
      // Tasks of different posters may interleave, so only each poster's own order is checked.
      EXPECT_GT(value % 1000, last);
      last = value % 1000;
    }
  }
}

TEST(SerialExecutorTest, APostWaitsWhileTheQueueIsFull) {
  SerialExecutor executor(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> firstRunning;
  executor.post([&] {
    firstRunning.set_value();
    // Holds the only runner, so the next task stays in the queue.
    released.wait();
  });
  // Waits until the first task has left the queue, so the second post alone fills it.
  firstRunning.get_future().wait();
  executor.post([] {});  // fills the queue of one
  std::atomic<bool> thirdPosted{false};
  std::thread poster([&] {
    executor.post([] {});
    thirdPosted = true;
  });
  // The 50 ms only gives a blocked post time to show; the third post must still be waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(thirdPosted.load());
  release.set_value();
  // The join returns only once release lets the first task end and a queue slot frees.
  poster.join();
  EXPECT_TRUE(thirdPosted.load());
}

TEST(SerialExecutorTest, ClosingRunsWhatIsQueuedAndLaterTasksRunOnTheCaller) {
  SerialExecutor executor(8);
  std::atomic<int> ran{0};
  for (int k = 0; k < 8; ++k) executor.post([&] { ++ran; });
  executor.close();
  // close returned only after all 8 queued tasks ran.
  EXPECT_EQ(ran.load(), 8);
  std::thread::id ranOn;
  executor.post([&] { ranOn = std::this_thread::get_id(); });
  // After close the task ran synchronously on the caller, before post returned.
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  executor.close();  // a second close changes nothing
}

}  // namespace
}  // namespace nc
