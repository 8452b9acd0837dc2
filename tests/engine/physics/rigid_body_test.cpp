#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace engine::test {
namespace {

using RigidBodyTest = PhysicsTest;

TEST_F(RigidBodyTest, BodyFallingOntoBoxComesToRest) {
  staticBox("Table", {0, 0, 0}, {4, 1, 4});  // top at y = 0.5
  RigidBody* rb = boxBody("Crate", {0.3f, 5, -0.2f});
  seconds(4.0f);
  EXPECT_NEAR(rb->object().position().y, 1.0f, 0.05f);
  EXPECT_NEAR(rb->object().position().x, 0.3f, 0.05f);
  EXPECT_LT(glm::length(rb->velocity()), 0.05f);
  EXPECT_TRUE(rb->isSleeping());
}

}  // namespace
}  // namespace engine::test
