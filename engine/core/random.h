#pragma once
// Seedable random source. Every range is closed: range(0, 3) gives 0, 1, 2 or 3;
// range(0.f, 1.f) may give 1. Picking over a list of n uses index(n) -> 0..n-1.
#include <cstdint>

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 0x5eed) { setSeed(seed); }
  void setSeed(uint64_t seed);
  uint64_t seed() const { return seed_; }

  int range(int min_inclusive, int max_inclusive);
  float range(float min_inclusive, float max_inclusive);
  int index(int count);  // 0..count-1, 0 for count <= 0
  float value();         // 0..1 inclusive
  bool chance(float probability);
  uint64_t next();       // raw 64 bits

 private:
  uint64_t seed_ = 0;
  uint64_t state_[4] = {};
};

}  // namespace engine
