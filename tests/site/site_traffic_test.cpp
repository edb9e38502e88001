#include "site/site_traffic.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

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
  SiteTraffic traffic(options);
  ASSERT_TRUE(traffic.begin(kSite, nullptr));
  ASSERT_TRUE(traffic.begin(kSite, nullptr));
  std::atomic<bool> third{false};
  std::thread waiting([&] { third = traffic.begin(kSite, nullptr); });
  std::this_thread::sleep_for(100ms);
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
    std::chrono::milliseconds leastSpan;  // from the first start to the last of four
  };
  const Case cases[] = {
      {"delay", TrafficOptions{100ms, 0, 0, false}, 0ms, 300ms},
      {"max rate", TrafficOptions{0ms, 10, 0, false}, 0ms, 300ms},
      {"hold", TrafficOptions{}, 300ms, 300ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SiteTraffic traffic(c.options);
    const auto first = std::chrono::steady_clock::now();
    if (c.hold > 0ms) traffic.hold(kSite, c.hold);
    for (int k = 0; k < 4; ++k) {
      ASSERT_TRUE(traffic.begin(kSite, nullptr));
      traffic.end(kSite, AnswerKind::healthy);
    }
    EXPECT_GE(std::chrono::steady_clock::now() - first, c.leastSpan);
  }
}

}  // namespace
}  // namespace nc
