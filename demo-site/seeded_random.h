// splitmix64's finalizer, and a small deterministic generator on it for the HTML fixture sites: seeded from the
// site seed and a few keys, so that one book, chapter or comment always draws the same values
// whatever else the site has made before.
//
// A value type; one instance belongs to one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nc::demo {

inline constexpr std::uint64_t kGoldenGamma = 0x9E3779B97F4A7C15ULL;

// splitmix64's finalizer: scrambles every bit of `z` into every bit of the result. The demo
// site's generators and draws all pass their state through it.
inline std::uint64_t splitMix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

class SeededRandom {
 public:
  SeededRandom(std::uint32_t seed, std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0)
      : state_(mixed(seed + 0x51ED270B1ULL) ^ mixed(a + 1) ^ mixed(b + 2) * 3 ^ mixed(c + 3) * 5) {}

  std::uint64_t next() { return mixed(state_ += kGoldenGamma); }
  // A whole number in [0, bound); 0 when bound is not positive.
  int below(int bound) { return bound <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }
  // A whole number in [low, high].
  int between(int low, int high) { return low + below(high - low + 1); }
  // True with probability 1/n.
  bool oneIn(int n) { return below(n) == 0; }
  template <typename T>
  const T& pick(const std::vector<T>& from) {
    return from[static_cast<std::size_t>(below(static_cast<int>(from.size())))];
  }

 private:
  static std::uint64_t mixed(std::uint64_t z) { return splitMix(z + kGoldenGamma); }

  std::uint64_t state_;
};

}  // namespace nc::demo
