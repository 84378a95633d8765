// A small deterministic pseudo-random generator (splitmix64): the same seed gives
// the same drawing on every machine and standard library.
#pragma once

#include <cstdint>

namespace tools {

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // An integer in [0, n).
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  // A real in [lo, hi), rounded to 1/1024 so values print and compare exactly.
  double real(double lo, double hi) {
    double unit = static_cast<double>(next() >> 11) / 9007199254740992.0;
    return static_cast<double>(static_cast<int64_t>((lo + unit * (hi - lo)) * 1024.0)) / 1024.0;
  }
  bool chance(int percent) { return below(100) < percent; }

 private:
  uint64_t state_;
};

}  // namespace tools
