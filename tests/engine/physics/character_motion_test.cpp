// The character mover: kerbs, walls, falls, sliding, slopes.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"

namespace engine::test {
namespace {

class CharacterMotionTest : public PhysicsTest {
 protected:
  // A capsule 1.8 high, radius 0.4, feet at the object's origin.
  CharacterMotion* character(Vec3 feet) {
    Object* o = world.createObject("Walker");
    o->setPosition(feet);
    return o->addComponent<CharacterMotion>();
  }
  // Moves at `velocity` for `s` seconds, one move per physics step.
  uint32_t walk(CharacterMotion* c, Vec3 velocity, float s) {
    uint32_t all = 0;
    const float dt = world.time().fixedDeltaTime;
    for (int i = 0; i < int(s / dt + 0.5f); ++i) {
      all |= c->move(velocity, dt);
      steps(1);
    }
    return all;
  }
};

// A kerb (or wall) across the way at x = 3, walked at along +x.
TEST_F(CharacterMotionTest, StepsOntoKerbsAndIsStoppedByWalls) {
  struct Case {
    float height;  // of the obstacle, units
    bool passes;
  };
  for (const Case c : {Case{0.2f, true}, Case{0.28f, true}, Case{0.6f, false}}) {
    SCOPED_TRACE(c.height);
    Object* floor = ground();
    Object* kerb = staticBox("Kerb", {5, c.height * 0.5f, 0}, {4, c.height, 10});
    CharacterMotion* walker = character({0, 0.05f, 0});
    walk(walker, Vec3(0), 0.2f);
    ASSERT_TRUE(walker->isGrounded());
    const uint32_t flags = walk(walker, {2, 0, 0}, 2.5f);
    const Vec3 feet = walker->object().position();
    EXPECT_TRUE(walker->isGrounded());
    EXPECT_LT(std::abs(feet.z), 0.01f);
    if (c.passes) {
      EXPECT_TRUE(flags & CharacterMotion::kStepped);
      EXPECT_GT(feet.x, 4.0f);
      EXPECT_NEAR(feet.y, c.height, 0.04f);
      EXPECT_NEAR(walker->groundNormal().y, 1.0f, 1e-3f);
      EXPECT_EQ(walker->groundCollider(), kerb->getComponent<Collider>());
    } else {
      EXPECT_TRUE(flags & CharacterMotion::kSides);
      EXPECT_FALSE(flags & CharacterMotion::kStepped);
      EXPECT_NEAR(feet.x, 3.0f - 0.4f, 0.05f);  // its radius short of the wall
      EXPECT_NEAR(feet.y, 0.0f, 0.04f);
    }
    world.destroy(&walker->object());
    world.destroy(kerb);
    world.destroy(floor);
    steps(1);
  }
}

TEST_F(CharacterMotionTest, FallsUnderGravityAndLands) {
  ground();
  CharacterMotion* walker = character({0, 3, 0});
  const float dt = world.time().fixedDeltaTime;
  float landed_at = -1;
  for (int i = 0; i < 100; ++i) {
    walker->move(Vec3(0), dt);
    steps(1);
    if (walker->isGrounded() && landed_at < 0) landed_at = (i + 1) * dt;
  }
  // From 3 units at 9.81 units/s^2: sqrt(2 * 3 / 9.81) = 0.78 s.
  EXPECT_NEAR(landed_at, 0.78f, 0.06f);
  EXPECT_NEAR(walker->object().position().y, 0.0f, 0.04f);
  EXPECT_EQ(walker->verticalSpeed(), 0.0f);
  // A jump takes it up and brings it back.
  walker->move({0, 5, 0}, dt);
  EXPECT_FALSE(walker->isGrounded());
  float top = 0;
  for (int i = 0; i < 100; ++i) {
    walker->move(Vec3(0), dt);
    top = std::max(top, walker->object().position().y);
  }
  EXPECT_NEAR(top, 5.0f * 5.0f / (2 * 9.81f), 0.15f);
  EXPECT_TRUE(walker->isGrounded());
}

TEST_F(CharacterMotionTest, SlidesAlongAWallMetAtAnAngle) {
  ground();
  // A wall along the x axis at z = 3 (its face at z = 2.75), walked into at
  // 30 degrees.
  staticBox("Wall", {0, 1.5f, 3}, {40, 3, 0.5f});
  CharacterMotion* walker = character({0, 0.05f, 0});
  const Vec3 v = 3.0f * Vec3(std::cos(glm::radians(30.0f)), 0, std::sin(glm::radians(30.0f)));
  const uint32_t flags = walk(walker, v, 3.0f);
  const Vec3 feet = walker->object().position();
  EXPECT_TRUE(flags & CharacterMotion::kSides);
  EXPECT_NEAR(feet.z, 2.75f - 0.4f, 0.05f);  // against the face, not in it
  // It keeps the part of the walk along the wall: 3 x cos 30 units/s.
  EXPECT_GT(feet.x, 3.0f * 0.866f * 3.0f * 0.9f);
  EXPECT_TRUE(walker->isGrounded());
}

// A ramp rising along +x from x = 2, walked up at 2 units/s.
TEST_F(CharacterMotionTest, ClimbsSlopesUpToItsLimitOnly) {
  struct Case {
    float degrees;
    bool climbs;
  };
  for (const Case c : {Case{20.0f, true}, Case{55.0f, false}}) {
    SCOPED_TRACE(c.degrees);
    Object* floor = ground();
    Object* ramp = world.createObject("Ramp");
    const float a = glm::radians(c.degrees);
    // A 10-unit slab turned about z, its top face through (2, 0, 0).
    ramp->setRotation(glm::angleAxis(a, Vec3(0, 0, 1)));
    ramp->setPosition(Vec3(2, 0, 0) + ramp->rotation() * Vec3(5, -0.5f, 0));
    ramp->addComponent<BoxCollider>()->size = {10, 1, 10};
    CharacterMotion* walker = character({0, 0.05f, 0});
    walker->slope_limit = 45.0f;
    walk(walker, Vec3(0), 0.2f);
    walk(walker, {2, 0, 0}, 3.0f);
    const Vec3 feet = walker->object().position();
    if (c.climbs) {
      EXPECT_GT(feet.y, 1.0f);
      EXPECT_TRUE(walker->isGrounded());
      EXPECT_NEAR(walker->groundNormal().y, std::cos(a), 0.02f);
      EXPECT_NEAR(walker->groundNormal().x, -std::sin(a), 0.02f);
    } else {
      EXPECT_LT(feet.y, 0.1f);
      EXPECT_LT(feet.x, 2.0f);
    }
    world.destroy(&walker->object());
    world.destroy(ramp);
    world.destroy(floor);
    steps(1);
  }
}

}  // namespace
}  // namespace engine::test
