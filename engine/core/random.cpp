/*
 * Produces a repeatable number sequence from a seed. setSeed expands the seed into four state
 * words, next advances them by one step, and the other draws are built on next, so the order of
 * calls decides what each one gets.
 */
#include "engine/core/random.h"

#include <algorithm>

namespace engine {
namespace {

uint64_t splitMix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void Random::setSeed(uint64_t seed) {
  seed_ = seed;
  uint64_t x = seed;
  // The four inputs to splitMix differ and so do its outputs, so the words cannot all be zero, a
  // state next would never leave.
  for (auto& s : state_) s = splitMix(x);
}

uint64_t Random::next() {
  // xoshiro256**
  const uint64_t result = rotl(state_[1] * 5, 7) * 9;
  const uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = rotl(state_[3], 45);
  return result;
}

int Random::range(int lo, int hi) {
  if (hi < lo) std::swap(lo, hi);
  // Widened before subtracting, since the full int range spans 2^32 values.
  const uint64_t span = uint64_t(int64_t(hi) - int64_t(lo)) + 1;
  // Rejection sampling keeps every value equally likely.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t r;
  do r = next();
  while (r >= limit);
  return int(int64_t(lo) + int64_t(r % span));
}

float Random::value() {
  // 24 random bits over 0..2^24 inclusive: both ends reachable.
  const uint32_t r = uint32_t(next() >> 40) % ((1u << 24) + 1);
  return float(r) / float(1u << 24);
}

float Random::range(float lo, float hi) {
  if (hi < lo) std::swap(lo, hi);
  // Rounding in the sum could land just outside the range; the clamp brings it back.
  return std::clamp(lo + (hi - lo) * value(), lo, hi);
}

int Random::index(int count) { return count <= 0 ? 0 : range(0, count - 1); }

bool Random::chance(float probability) { return value() < probability; }

}  // namespace engine
