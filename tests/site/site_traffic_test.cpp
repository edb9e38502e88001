#include "site/site_traffic.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/status.h"
#include "tests/support/manual_clock.h"

namespace nc {
namespace {

using namespace std::chrono_literals;

const std::string kSite = "https://novel.example/book/1/";
const std::string kOther = "https://other.example/";

TEST(SiteTrafficTest, ConcurrencyHalvesOnPushbackOncePerWindowAndClimbsBackOnHealthyAnswers) {
  TrafficOptions options;
  options.maxConcurrency = 8;
  options.adaptive = true;
  SiteTraffic traffic(options);
  auto answer = [&traffic](AnswerKind kind) {
    ASSERT_TRUE(traffic.begin(kSite, nullptr));
    traffic.end(kSite, kind);
  };
  EXPECT_EQ(traffic.limitOf(kSite), 8);
  for (int k = 0; k < 8; ++k) answer(AnswerKind::healthy);
  answer(AnswerKind::pushback);
  EXPECT_EQ(traffic.limitOf(kSite), 4);
  // Answers to requests already on their way count once: no second halving within the window.
  for (int k = 0; k < 3; ++k) answer(AnswerKind::pushback);
  EXPECT_EQ(traffic.limitOf(kSite), 4);
  answer(AnswerKind::pushback);
  EXPECT_EQ(traffic.limitOf(kSite), 2);
  // Another host keeps its own limit.
  EXPECT_EQ(traffic.limitOf(kOther), 8);
  // Each healthy answer adds 1/limit: about one more for a window's worth.
  for (int k = 0; k < 3; ++k) answer(AnswerKind::healthy);
  EXPECT_EQ(traffic.limitOf(kSite), 3);
  for (int k = 0; k < 200; ++k) answer(AnswerKind::healthy);
  EXPECT_EQ(traffic.limitOf(kSite), 8);
  const TrafficCounts counts = traffic.counts();
  EXPECT_EQ(counts.pushbacks, 5u);
  EXPECT_EQ(counts.decreases, 2u);
  EXPECT_EQ(counts.lowestLimit, 2);
}

TEST(SiteTrafficTest, NoMoreRequestsInFlightThanTheLimit) {
  TrafficOptions options;
  options.maxConcurrency = 2;
  test::ManualClock clock;
  SiteTraffic traffic(options, clock);
  ASSERT_TRUE(traffic.begin(kSite, nullptr));
  ASSERT_TRUE(traffic.begin(kSite, nullptr));
  std::atomic<bool> third{false};
  std::thread waiting([&] { third = traffic.begin(kSite, nullptr); });
  while (clock.sleepers() == 0) std::this_thread::yield();  // the third is waiting for a slot
  EXPECT_FALSE(third);
  EXPECT_TRUE(traffic.begin(kOther, nullptr));  // another host is not held up
  traffic.end(kSite, AnswerKind::other);
  waiting.join();
  EXPECT_TRUE(third);
  std::atomic<bool> cancel{true};
  EXPECT_FALSE(traffic.begin(kSite, &cancel));
}

TEST(SiteTrafficTest, DelayMaxRateAndHoldsSpaceTheStarts) {
  struct Case {
    const char* name;
    TrafficOptions options;
    std::chrono::milliseconds hold;
    std::vector<std::chrono::milliseconds> starts;  // of four requests, after the test began
  };
  const Case cases[] = {
      {"delay", TrafficOptions{.delay = 100ms}, 0ms, {0ms, 100ms, 200ms, 300ms}},
      {"max rate", TrafficOptions{.maxRequestsPerSecond = 10}, 0ms, {0ms, 100ms, 200ms, 300ms}},
      {"hold", TrafficOptions{}, 300ms, {300ms, 300ms, 300ms, 300ms}},
  };
  constexpr auto kStep = 10ms;
  constexpr int kMostSteps = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ManualClock clock;
    SiteTraffic traffic(c.options, clock);
    const Clock::TimePoint began = clock.now();
    if (c.hold > 0ms) {
      ASSERT_TRUE(traffic.holdAsked(kSite, c.hold, c.hold).isOk());
    }
    std::vector<std::chrono::milliseconds> starts;
    std::atomic<bool> done{false};
    std::thread requests([&] {
      for (int k = 0; k < 4; ++k) {
        if (!traffic.begin(kSite, nullptr)) break;
        starts.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - began));
        traffic.end(kSite, AnswerKind::healthy);
      }
      done = true;
    });
    // Time moves only while the requests wait for their turn.
    for (int steps = 0; !done && steps < kMostSteps;) {
      if (clock.sleepers() > 0) {
        clock.advance(kStep);
        ++steps;
      } else {
        std::this_thread::yield();
      }
    }
    ASSERT_TRUE(done);
    requests.join();
    EXPECT_EQ(starts, c.starts);
  }
}

// A rate so small that 1 / rate does not fit the clock's ticks still spaces the requests (it once
// wrapped to no spacing at all): a day on, the second request still waits.
TEST(SiteTrafficTest, ATinyMaxRateStillSpacesTheStarts) {
  test::ManualClock clock;
  SiteTraffic traffic(TrafficOptions{.maxRequestsPerSecond = 1e-12}, clock);
  std::atomic<bool> cancel{false};
  std::atomic<int> started{0};
  std::atomic<bool> finished{false};
  std::thread requests([&] {
    for (int k = 0; k < 2 && traffic.begin(kSite, &cancel); ++k) {
      ++started;
      traffic.end(kSite, AnswerKind::healthy);
    }
    finished = true;
  });
  // Time moves only while the second request waits; a day in hours.
  constexpr int kHours = 24;
  for (int hour = 0; hour < kHours && !finished;) {
    if (clock.sleepers() == 0) {
      std::this_thread::yield();
      continue;
    }
    clock.advance(1h);
    ++hour;
  }
  EXPECT_EQ(started.load(), 1);
  cancel = true;  // the wait sees it at its next slice
  while (!finished) {
    if (clock.sleepers() > 0) clock.advance(1h);
    std::this_thread::yield();
  }
  requests.join();
  EXPECT_EQ(started.load(), 1);
}

// Giving up on the site ends every wait at once: a request waiting out a hold, a pause between
// tries, and any turn asked for afterwards.
TEST(SiteTrafficTest, GivingUpOnTheSiteEndsEveryWait) {
  test::ManualClock clock;
  SiteTraffic traffic({}, clock);
  ASSERT_TRUE(traffic.holdAsked(kSite, 30s, 60s).isOk());
  std::atomic<int> waitsEnded{0};
  std::atomic<bool> turnTaken{true};
  std::atomic<bool> pauseKept{true};
  std::thread turn([&] {
    turnTaken = traffic.begin(kSite, nullptr);
    ++waitsEnded;
  });
  std::thread pause([&] {
    pauseKept = traffic.pause(1h, nullptr);
    ++waitsEnded;
  });
  while (clock.sleepers() < 2) std::this_thread::yield();  // both wait; the clock never moves
  const Status refused = traffic.holdAsked(kSite, 86400s, 60s);
  turn.join();
  pause.join();
  EXPECT_EQ(waitsEnded.load(), 2);
  EXPECT_FALSE(turnTaken);
  EXPECT_FALSE(pauseKept);
  EXPECT_EQ(refused.reason(), "the site asks to wait 24 h, longer than the 1 min one wait may last");
  EXPECT_FALSE(traffic.begin(kOther, nullptr));
  const SiteHalt halt = traffic.halt();
  EXPECT_EQ(halt.kind, SiteHalt::Kind::waitTooLong);
  EXPECT_EQ(halt.asked, 24h);
  EXPECT_EQ(halt.bound, 60s);
  // The first reason stays.
  traffic.noteAnswer(kSite, false, "no connection");
  EXPECT_EQ(traffic.holdAsked(kSite, 1s, 60s).reason(), refused.reason());
  EXPECT_EQ(traffic.halt().kind, SiteHalt::Kind::waitTooLong);
}

}  // namespace
}  // namespace nc
