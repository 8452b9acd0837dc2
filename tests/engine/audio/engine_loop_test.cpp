// The engine loops of the vehicles join without a click: the sample step
// across the loop point, and the bend of the waveform there, are ordinary
// ones of the loop. Played at any pitch the voice wraps through
// the same samples, so what holds at pitch 1 holds when it is revved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/audio.h"

namespace {

struct Wrap {
  float step = 0.0f;       // |first - last|
  float typical = 0.0f;    // 99th percentile of |x[i+1] - x[i]| inside the loop
  float curve = 0.0f;      // |x[0] - 2 x[n-1] + x[n-2]|: the bend across the wrap
  float typical_curve = 0.0f;  // 99th percentile of the bends inside
};

float percentile99(std::vector<float> v) {
  const size_t k = v.size() * 99 / 100;
  std::nth_element(v.begin(), v.begin() + long(k), v.end());
  return v[k];
}

Wrap measureWrap(const engine::AudioClip& clip) {
  const size_t n = clip.frames();
  std::vector<float> steps, curves;
  steps.reserve(n);
  curves.reserve(n);
  for (size_t i = 1; i < n; ++i) steps.push_back(std::fabs(clip.sample(i, 0) - clip.sample(i - 1, 0)));
  for (size_t i = 2; i < n; ++i)
    curves.push_back(std::fabs(clip.sample(i, 0) - 2.0f * clip.sample(i - 1, 0) + clip.sample(i - 2, 0)));
  Wrap w;
  w.step = std::fabs(clip.sample(0, 0) - clip.sample(n - 1, 0));
  w.curve = std::fabs(clip.sample(0, 0) - 2.0f * clip.sample(n - 1, 0) + clip.sample(n - 2, 0));
  w.typical = percentile99(steps);
  w.typical_curve = percentile99(curves);
  return w;
}

class EngineLoops : public ::testing::TestWithParam<const char*> {};

TEST_P(EngineLoops, TheStepAcrossTheLoopPointIsAnOrdinaryStep) {
  const engine::AudioClip* clip = engine::AudioClipLibrary::instance().find(GetParam()).get();
  ASSERT_NE(clip, nullptr);
  const Wrap w = measureWrap(*clip);
  EXPECT_LE(w.step, w.typical) << "a click at the loop point";
  EXPECT_LE(w.curve, w.typical_curve) << "a kink at the loop point";
}

TEST_P(EngineLoops, ALoopStartsFromSilenceWithoutAClick) {
  // A voice starts at the first sample: a step from silence to it.
  const engine::AudioClip* clip = engine::AudioClipLibrary::instance().find(GetParam()).get();
  ASSERT_NE(clip, nullptr);
  std::vector<float> steps;
  for (size_t i = 1; i < clip->frames(); ++i) steps.push_back(std::fabs(clip->sample(i, 0) - clip->sample(i - 1, 0)));
  std::nth_element(steps.begin(), steps.begin() + long(steps.size() / 10), steps.end());
  const float quiet_step = steps[steps.size() / 10];  // the 10th percentile
  EXPECT_LE(std::fabs(clip->sample(0, 0)), std::max(quiet_step, 2.0f / 32767.0f));
}

INSTANTIATE_TEST_SUITE_P(Synth, EngineLoops,
                         ::testing::Values("car_engine_idle", "car_engine_low", "car_engine_mid",
                                           "car_engine_high", "motorbike_engine"));

// The check itself: a loop cut part-way through a cycle has a step at its
// loop point and is found out.
TEST(EngineLoopCheck, FindsAToneCutMidCycle) {
  std::vector<float> cut(size_t(0.2501 * 44100));
  for (size_t i = 0; i < cut.size(); ++i)
    cut[i] = 0.8f * std::sin(2.0f * 3.14159265f * 440.0f * float(i) / 44100.0f + 1.0f);
  const Wrap w = measureWrap(*engine::AudioClip::fromFloat("cut", 1, 44100, cut));
  EXPECT_GT(w.step, w.typical);
}

}  // namespace
