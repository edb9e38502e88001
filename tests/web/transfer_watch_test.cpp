// The rules that end a running transfer, run on made-up times: the silence once connected, the
// least rate once the answer has begun, and the deadline before either.
#include "web/transfer_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace nc {
namespace {

using std::chrono::milliseconds;

const Clock::TimePoint kStart = Clock::TimePoint() + std::chrono::hours(1);

// What the transfer shows at one look, and what the watch must answer.
struct Look {
  long atMs;  // after the start
  std::size_t received;
  std::int64_t sent;
  std::int64_t connectedMicros;
  ExchangeLimit expected;
};

struct WatchCase {
  const char* name;
  long silenceMs;
  TransferBounds bounds;
  std::vector<Look> looks;
};

constexpr long kLongSilenceMs = 1'000'000;
constexpr auto kNone = ExchangeLimit::none;

TEST(TransferWatchTest, EndsTheTransferAtTheFirstBoundItPasses) {
  const WatchCase cases[] = {
      {"no silence is counted while connecting",
       1000,
       TransferBounds::none(),
       {{0, 0, 0, 0, kNone}, {5000, 0, 0, 0, kNone}, {60000, 0, 0, 0, kNone}}},
      {"silence counts from the last movement once connected",
       1000,
       TransferBounds::none(),
       {{10, 0, 0, 7, kNone}, {1010, 0, 0, 7, kNone}, {1011, 0, 0, 7, ExchangeLimit::silence}}},
      {"silence counts from the look that saw the movement, not from the start",
       1000,
       TransferBounds::none(),
       {{500, 0, 0, 7, kNone}, {1400, 0, 0, 7, kNone}, {1501, 0, 0, 7, ExchangeLimit::silence}}},
      {"every kind of movement starts the silence again",
       1000,
       TransferBounds::none(),
       {{0, 0, 0, 7, kNone},
        {900, 0, 40, 7, kNone},
        {1800, 5, 40, 7, kNone},
        {2700, 5, 40, 9, kNone},
        {3700, 5, 40, 9, kNone},
        {3701, 5, 40, 9, ExchangeLimit::silence}}},
      {"the rate is measured from the answer's first byte, in whole windows",
       kLongSilenceMs,
       TransferBounds{100, 1000, 0},
       {{0, 0, 10, 7, kNone},
        {5000, 0, 20, 7, kNone},  // no answer yet: no rate
        {5500, 10, 20, 7, kNone},
        {6499, 20, 20, 7, kNone},  // the first window is not over yet
        {6500, 110, 20, 7, kNone},
        {7500, 209, 20, 7, ExchangeLimit::rate}}},
      {"a window that brings just the least rate passes",
       kLongSilenceMs,
       TransferBounds{100, 1000, 0},
       {{0, 1, 0, 7, kNone},
        {1000, 101, 0, 7, kNone},
        {2000, 201, 0, 7, kNone},
        {3000, 300, 0, 7, ExchangeLimit::rate}}},
      {"no least rate lets a trickle run",
       kLongSilenceMs,
       TransferBounds{0, 1000, 0},
       {{0, 1, 0, 7, kNone}, {1000, 2, 0, 7, kNone}, {100000, 3, 0, 7, kNone}}},
      {"the deadline comes exactly on time, however busy the transfer",
       kLongSilenceMs,
       TransferBounds{0, 1000, 3000},
       {{0, 1, 0, 7, kNone}, {2999, 2, 0, 7, kNone}, {3000, 3, 0, 7, ExchangeLimit::deadline}}},
      {"the deadline is checked before the silence and the rate",
       1000,
       TransferBounds{100, 1000, 3000},
       {{0, 1, 0, 7, kNone}, {3000, 1, 0, 7, ExchangeLimit::deadline}}},
      {"the deadline ends a transfer that is still connecting",
       1000,
       TransferBounds{0, 1000, 3000},
       {{2999, 0, 0, 0, kNone}, {3000, 0, 0, 0, ExchangeLimit::deadline}}},
  };
  for (const WatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    TransferWatch watch(milliseconds(c.silenceMs), c.bounds, TransferWatch::deadlineFrom(c.bounds, kStart), kStart);
    for (const Look& look : c.looks) {
      SCOPED_TRACE("at " + std::to_string(look.atMs) + " ms");
      const TransferProgress progress{look.received, look.sent, look.connectedMicros};
      EXPECT_EQ(watch.observe(progress, kStart + milliseconds(look.atMs)), look.expected);
    }
  }
}

TEST(TransferWatchTest, WaitsNoLongerThanTheTimeLeftAndAtLeastOneMillisecond) {
  constexpr milliseconds kLongestWait{50};
  struct Case {
    long deadlineMs;  // 0 = none
    long nowMs;
    long waitMs;
  };
  const Case cases[] = {
      {0, 0, 50}, {0, 1'000'000'000, 50}, {10000, 0, 50}, {10000, 9970, 30}, {10000, 9999, 1}, {10000, 10000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("deadline " + std::to_string(c.deadlineMs) + " now " + std::to_string(c.nowMs));
    const TransferBounds bounds{0, kDefaultRateWindowMs, c.deadlineMs};
    const TransferWatch watch(milliseconds(1000), bounds, TransferWatch::deadlineFrom(bounds, kStart), kStart);
    EXPECT_EQ(watch.nextWait(kStart + milliseconds(c.nowMs), kLongestWait), milliseconds(c.waitMs));
  }
}

}  // namespace
}  // namespace nc
