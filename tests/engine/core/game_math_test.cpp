/*
 * Exercises the interpolation, angle and rotation helpers at their edges: factors outside 0 to 1,
 * angles across the 360 degree wrap, and opposite or zero vectors. The tests share no state, and
 * results are compared with a tolerance. Rotations are judged mainly by the direction they produce
 * or the Euler angles read back, since a quaternion and its negation turn things alike.
 */
#include "engine/core/game_math.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(GameMath, ClampedLerpsStopAtTheTarget) {
  EXPECT_FLOAT_EQ(lerpClamped(0.0f, 10.0f, 0.25f), 2.5f);
  EXPECT_FLOAT_EQ(lerpClamped(0.0f, 10.0f, 3.0f), 10.0f);  // rate x dt past 1
  EXPECT_FLOAT_EQ(lerpClamped(0.0f, 10.0f, -1.0f), 0.0f);
  EXPECT_FLOAT_EQ(lerpClamped(Vec3(0.0f), Vec3(2.0f), 5.0f).y, 2.0f);
}

TEST(GameMath, AnglesTakeTheShorterArc) {
  struct Case { float a, b, t, lerped, delta; };
  const Case cases[] = {
      {350.0f, 10.0f, 0.5f, 360.0f, 20.0f},
      {10.0f, 350.0f, 0.5f, 0.0f, -20.0f},
      {170.0f, -170.0f, 1.0f, 190.0f, 20.0f},
      {0.0f, 90.0f, 2.0f, 90.0f, 90.0f},
      {-720.0f, 45.0f, 1.0f, -675.0f, 45.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " -> " << c.b);
    // The result is the start plus t times the delta and isn't wrapped: 350 towards 10 gives 350 +
    // 0.5 * 20 = 360, not 0.
    EXPECT_NEAR(lerpAngle(c.a, c.b, c.t), c.lerped, 1e-4f);
    EXPECT_NEAR(deltaAngle(c.a, c.b), c.delta, 1e-4f);
  }
}

TEST(GameMath, FromToRotationTurnsOneDirectionOntoTheOther) {
  // Opposite directions have a zero cross product, so they give no rotation axis by themselves.
  const Vec3 pairs[][2] = {{kUp, kRight}, {kUp, -kUp}, {kForward, -kForward},
                           {Vec3(1, 2, 3), Vec3(-3, 0.5f, 2)}, {kRight, kRight}};
  for (const auto& p : pairs) {
    const Vec3 turned = fromToRotation(p[0], p[1]) * glm::normalize(p[0]);
    EXPECT_NEAR(glm::distance(turned, glm::normalize(p[1])), 0.0f, 1e-4f);
  }
  const Quat none = fromToRotation(Vec3(0.0f), kUp);
  EXPECT_FLOAT_EQ(none.w, 1.0f);
}

TEST(GameMath, SignedAngleFollowsTheAxis) {
  EXPECT_NEAR(signedAngle(kForward, kRight, kUp), 90.0f, 1e-4f);
  EXPECT_NEAR(signedAngle(kForward, -kRight, kUp), -90.0f, 1e-4f);
  EXPECT_NEAR(angleBetween(kForward, -kForward), 180.0f, 1e-3f);
  EXPECT_FLOAT_EQ(angleBetween(Vec3(0.0f), kUp), 0.0f);
}

TEST(GameMath, RotationLerpsClampAndKeepUnitLength) {
  const Quat a(1, 0, 0, 0), b = eulerDegrees({0.0f, 90.0f, 0.0f});
  for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 4.0f}) {
    const Quat s = slerpClamped(a, b, t), n = nlerpClamped(a, b, t);
    EXPECT_NEAR(glm::length(s), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
  }
  EXPECT_NEAR(toEulerDegrees(slerpClamped(a, b, 9.0f)).y, 90.0f, 1e-3f);
  // -b is the same rotation as b but has a negative dot product with a.
  EXPECT_NEAR(toEulerDegrees(nlerpClamped(a, -b, 1.0f) * Quat(1, 0, 0, 0)).y, 90.0f, 1e-3f);
}

}  // namespace
}  // namespace engine
