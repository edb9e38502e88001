// The values the command line's options take, read and checked: each gives the value, or
// leaves it unset and says what is wrong with the text and which values are accepted (the
// option's name is put in front by the caller). Pure functions; any thread.
#pragma once

#include <optional>
#include <string>

namespace nc::cli {

struct ThreadRange {
  int least = 0;  // the pool's permanent workers
  int most = 0;   // the pool's maximum
};

// "MIN:MAX", whole numbers with 1 <= MIN <= MAX <= `most`.
std::optional<ThreadRange> readThreadRange(const std::string& text, int most, std::string& error);

// A whole decimal number from `least` to `most`; `unit` ("seconds") names what it counts.
std::optional<long> readWholeNumber(const std::string& text, long least, long most, const std::string& unit,
                                    std::string& error);

// Requests a second: "N" or "N/s", a decimal number above 0 and at most `most`.
std::optional<double> readRequestRate(const std::string& text, double most, std::string& error);

}  // namespace nc::cli
