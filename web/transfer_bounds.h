// How long one request may take, whatever the peer does: besides the longest silence (the
// request's time limit), a least transfer rate and an overall deadline.
//
// A peer that sends one byte a second is never silent; the least rate ends such a transfer, and
// the deadline ends any exchange (connection, redirects and body together) that runs too long.
// The defaults let a slow but real site through: a page of a few megabytes at a few kilobytes a
// second still arrives. ExchangeLimit names the bound that ended an exchange. Plain values; safe
// to copy between threads.
#pragma once

namespace nc {

inline constexpr long kDefaultMinBytesPerSecond = 200;
inline constexpr long kDefaultRateWindowMs = 15000;
inline constexpr long kDefaultDeadlineMs = 180000;

struct TransferBounds {
  // Once the answer's first byte has arrived, every window of rateWindowMs must bring at least
  // minBytesPerSecond * rateWindowMs / 1000 bytes; 0 = no least rate.
  long minBytesPerSecond = kDefaultMinBytesPerSecond;
  long rateWindowMs = kDefaultRateWindowMs;
  // The whole exchange, from the first connection to the last byte; 0 = no deadline.
  long deadlineMs = kDefaultDeadlineMs;

  // No bound but the time limit of silence.
  static TransferBounds none() { return TransferBounds{0, kDefaultRateWindowMs, 0}; }
};

// Which bound ended an exchange early.
enum class ExchangeLimit {
  none,
  silence,   // nothing moved for the time limit
  rate,      // less than the least rate arrived in a window
  deadline,  // the overall deadline passed
  size,      // the body passed its byte limit
};

}  // namespace nc
