// The accelerometer's portrait axes turned into the landscape axes the game
// reads: both landscape rotations give the same gravity for the same hold,
// from the display's orientation or, when it says nothing, from gravity.
#include <gtest/gtest.h>

#include "engine/platform/sdl_platform.h"

namespace engine {
namespace {

// Gravity in portrait axes of a phone held in landscape with `sideways` g
// pulling towards its landscape right edge, `down` g towards its lower long
// edge and `back` g along z. Right edge up: the portrait top points to the
// landscape left; left edge up: to the landscape right.
Vec3 portraitRightEdgeUp(float sideways, float down, float back) { return {-down, -sideways, back}; }
Vec3 portraitLeftEdgeUp(float sideways, float down, float back) { return {down, sideways, back}; }

void expectVec(Vec3 got, Vec3 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-6f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-6f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-6f) << what;
}

TEST(LandscapeGravity, BothRotationsReadTheSameHold) {
  const Vec3 want{0.3f, -0.8f, -0.52f};  // landscape axes: right edge a little down
  struct Case {
    const char* what;
    Vec3 portrait;
    LandscapeRotation display;
  };
  const Case cases[] = {
      {"right edge up, reported", portraitRightEdgeUp(0.3f, 0.8f, -0.52f), LandscapeRotation::RightEdgeUp},
      {"left edge up, reported", portraitLeftEdgeUp(0.3f, 0.8f, -0.52f), LandscapeRotation::LeftEdgeUp},
      {"right edge up, guessed", portraitRightEdgeUp(0.3f, 0.8f, -0.52f), LandscapeRotation::Unknown},
      {"left edge up, guessed", portraitLeftEdgeUp(0.3f, 0.8f, -0.52f), LandscapeRotation::Unknown},
  };
  for (const Case& c : cases) {
    LandscapeRotation guess = LandscapeRotation::Unknown;
    expectVec(landscapeGravity(c.portrait, c.display, guess), want, c.what);
  }
}

TEST(LandscapeGravity, AGuessHoldsNearFlatAndTurnsWhenThePhoneIsTurnedOver) {
  LandscapeRotation guess = LandscapeRotation::Unknown;
  const LandscapeRotation unknown = LandscapeRotation::Unknown;
  landscapeGravity(portraitLeftEdgeUp(0, 0.9f, -0.43f), unknown, guess);
  EXPECT_EQ(guess, LandscapeRotation::LeftEdgeUp);
  // Laid almost flat, with the long edge dipping the other way a little:
  // still the same rotation, so the steering does not swap.
  const Vec3 near_flat = landscapeGravity(portraitRightEdgeUp(0.1f, 0.2f, -0.97f), unknown, guess);
  EXPECT_EQ(guess, LandscapeRotation::LeftEdgeUp);
  EXPECT_NEAR(near_flat.y, 0.2f, 1e-6f);  // read in the held rotation
  // Turned over for real.
  landscapeGravity(portraitRightEdgeUp(0, 0.8f, -0.6f), unknown, guess);
  EXPECT_EQ(guess, LandscapeRotation::RightEdgeUp);
  // The display's word wins over gravity and leaves the guess alone.
  const Vec3 shown = landscapeGravity(portraitLeftEdgeUp(0.2f, 0.9f, 0), LandscapeRotation::LeftEdgeUp, guess);
  expectVec(shown, {0.2f, -0.9f, 0}, "reported");
  EXPECT_EQ(guess, LandscapeRotation::RightEdgeUp);
}

}  // namespace
}  // namespace engine
