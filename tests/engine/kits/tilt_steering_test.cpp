// Tilt steering: a flat phone reads 0, real turns read their sideways g,
// the dead zone has no step at its edge, the smoothing is the same at any
// frame rate, and a sensor glitch does not steer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/input.h"
#include "engine/kits/tilt_steering.h"

namespace engine::test {
namespace {

constexpr float kPi = 3.14159265f;

// Gravity (g, Input's landscape axes) of a phone held in landscape, reclined
// `recline` degrees back from upright (0 upright, 90 flat face up) and
// rolled `roll` degrees about the screen's normal (+ right edge down).
Vec3 held(float recline, float roll) {
  const float r = recline * kPi / 180.0f, t = roll * kPi / 180.0f;
  const float in_plane = std::cos(r);
  return {in_plane * std::sin(t), -in_plane * std::cos(t), -std::sin(r)};
}

TEST(TiltSteering, ReadsSidewaysGravityAndNothingFromAFlatPhone) {
  struct Case {
    const char* what;
    Vec3 gravity;
    float expected;  // sideways g, + right
  };
  const Case cases[] = {
      {"upright, level", held(0, 0), 0.0f},
      {"upright, 0.3 g right", {0.3f, -std::sqrt(1 - 0.09f), 0}, 0.3f},
      {"upright, 0.3 g left", {-0.3f, -std::sqrt(1 - 0.09f), 0}, -0.3f},
      {"upright, 0.5 g right", {0.5f, -std::sqrt(0.75f), 0}, 0.5f},
      {"reclined 45, 0.3 g right", {0.3f, -0.64f, -0.707f}, 0.3f},
      {"on its side, full right", {1.0f, 0, 0}, 1.0f},
      {"past its side, clamped", {1.3f, 0.2f, 0}, 1.0f},
      {"flat on a table", {0, 0, -1}, 0.0f},
      {"flat, screen down", {0, 0, 1}, 0.0f},
      // 10 degrees off flat and rolled: in-plane gravity 0.17 g, below flat_zero.
      {"nearly flat, rolled right", {0.15f, -0.08f, -0.985f}, 0.0f},
      {"nearly flat, rolled left", {-0.15f, -0.08f, -0.985f}, 0.0f},
      {"inside the dead zone", {0.015f, -0.9998f, 0}, 0.0f},
      {"not finite", {std::numeric_limits<float>::quiet_NaN(), -1, 0}, 0.0f},
      {"infinite", {std::numeric_limits<float>::infinity(), -1, 0}, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(kits::tiltSideways(c.gravity), c.expected, 1e-4f) << c.what;
}

TEST(TiltSteering, BothSidesSteerTheSameAmountOppositeWays) {
  for (float recline : {0.0f, 30.0f, 50.0f}) {
    for (float roll : {5.0f, 17.5f, 30.0f, 60.0f}) {
      const float right = kits::tiltSideways(held(recline, roll));
      const float left = kits::tiltSideways(held(recline, -roll));
      EXPECT_GT(right, 0.0f) << recline << " " << roll;
      EXPECT_FLOAT_EQ(right, -left) << recline << " " << roll;
    }
  }
}

TEST(TiltSteering, FlatFadeIsContinuousAndMonotonic) {
  // Reclining a phone rolled 30 degrees towards flat: the reading never
  // grows, never jumps by more than a small step per degree, and ends at 0.
  float last = kits::tiltSideways(held(0, 30));
  EXPECT_NEAR(last, 0.5f, 1e-4f);
  for (float recline = 0.5f; recline <= 90.0f; recline += 0.5f) {
    const float now = kits::tiltSideways(held(recline, 30));
    EXPECT_LE(now, last + 1e-6f) << recline;
    EXPECT_LT(last - now, 0.03f) << recline;
    last = now;
  }
  EXPECT_EQ(last, 0.0f);
}

TEST(TiltSteering, DeadZoneHasNoStepAndKeepsTheScaleOfRealTurns) {
  const float dz = 0.02f;
  struct Case {
    float in, out;
  };
  for (Case c : {Case{0, 0}, Case{0.01f, 0}, Case{0.02f, 0}, Case{0.03f, 0.02f}, Case{0.04f, 0.04f},
                 Case{0.3f, 0.3f}, Case{-0.03f, -0.02f}, Case{-0.5f, -0.5f}}) {
    EXPECT_NEAR(kits::tiltDeadZone(c.in, dz), c.out, 1e-6f) << c.in;
  }
  // Walking across both edges in small steps: the output changes at most
  // twice as fast as the input, so there is no jump anywhere.
  const float step = 0.0005f;
  for (float g = -0.1f; g < 0.1f; g += step)
    EXPECT_LE(std::abs(kits::tiltDeadZone(g + step, dz) - kits::tiltDeadZone(g, dz)), 2 * step + 1e-6f) << g;
  EXPECT_EQ(kits::tiltDeadZone(0.01f, 0.0f), 0.01f);  // no dead zone: identity
}

TEST(TiltSteering, SmoothingSettlesAlikeAtAnyFrameRate) {
  const Vec3 turn{0.3f, -0.954f, 0};
  auto after = [&](float seconds, float dt) {
    kits::TiltSteering tilt;
    for (int i = 0; i < int(seconds / dt + 0.5f); ++i) tilt.update(turn, dt);
    return tilt.value();
  };
  const float first = [&] {
    kits::TiltSteering tilt;
    return tilt.update(turn, 1.0f / 60);
  }();
  EXPECT_GT(first, 0.0f);
  EXPECT_LT(first, 0.3f);  // one frame does not jump all the way
  EXPECT_NEAR(after(0.1f, 1.0f / 30), after(0.1f, 1.0f / 120), 1e-4f);
  EXPECT_NEAR(after(1.0f, 1.0f / 60), 0.3f, 1e-4f);
  // Frame time 0 (a paused game) holds the value.
  kits::TiltSteering tilt;
  tilt.update(turn, 0.05f);
  const float held_value = tilt.value();
  tilt.update(Vec3{-1, 0, 0}, 0.0f);
  EXPECT_EQ(tilt.value(), held_value);
  tilt.reset();
  EXPECT_EQ(tilt.value(), 0.0f);
}

TEST(TiltSteering, ReadsTheInputsAcceleration) {
  Input input;
  kits::TiltSteering tilt;
  EXPECT_EQ(tilt.update(input, 1.0f), 0.0f);  // a fresh Input lies flat
  input.setAcceleration({-0.4f, -0.9165f, 0});
  for (int i = 0; i < 120; ++i) tilt.update(input, 1.0f / 60);
  EXPECT_NEAR(tilt.value(), -0.4f, 1e-4f);
}

}  // namespace
}  // namespace engine::test
