// The IK and ragdoll stages on a real Animator: goals set by the IK callback
// reach the bone objects, a goal the callback stops setting stops, foot
// placement feeds the same pass, and a limp ragdoll overrides the animation
// on the bone objects until it gets up.
#include <gtest/gtest.h>

#include "anim_fixture.h"
#include "engine/anim/character_ik.h"
#include "engine/anim/foot_placement.h"
#include "engine/anim/ragdoll.h"
#include "engine/physics/physics.h"

namespace anim_test {
namespace {

class CharacterStagesTest : public AnimatorTest {
 protected:
  CharacterStagesTest() {
    installPhysics(world);
    Object* ground = world.createObject("Ground");
    ground->setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = Vec3(40, 1, 40);
    walker = character();
    walker->setPosition({1, 0, 2});
    walker->setRotation(yaw(30));
    animator = animated(walker);
    ik = walker->addComponent<CharacterIK>();
  }
  Vec3 bone(const char* name) { return walker->findDescendant(name)->position(); }

  Object* walker = nullptr;
  Animator* animator = nullptr;
  CharacterIK* ik = nullptr;
};

TEST_F(CharacterStagesTest, IKCallbackGoalsReachTheBoneObjectsAndStopWhenNotSet) {
  run(0.1f);
  const Vec3 animated_hand = bone("Hand_R");
  const Vec3 goal = walker->transformPoint({0.1f, 1.3f, 0.35f});
  bool hold = true;
  int calls = 0;
  ik->on_ik = [&](HumanoidIK& goals) {
    ++calls;
    if (hold) goals.setGoal(IKLimb::RightHand, goal, walker->rotation(), 1, 1);
  };
  run(0.1f);
  EXPECT_GT(calls, 0);
  EXPECT_LT(glm::distance(bone("Hand_R"), goal), 0.01f);
  hold = false;  // the callback stops setting it: the hand goes back at once
  run(1.0f / 60.0f);
  EXPECT_LT(glm::distance(bone("Hand_R"), animated_hand), 1e-3f);
}

TEST_F(CharacterStagesTest, FootPlacementFeedsTheSamePass) {
  Object* step = world.createObject("Step");
  step->setPosition(walker->transformPoint({-1.0f, 0.1f, 0}));
  step->setRotation(walker->rotation());
  step->addComponent<BoxCollider>()->size = Vec3(2.0f, 0.2f, 2);
  run(0.1f);
  const float before = bone("Foot_L").y;
  walker->addComponent<FootPlacement>();
  run(1.5f);
  EXPECT_NEAR(bone("Foot_L").y - before, 0.2f, 0.02f);
}

TEST_F(CharacterStagesTest, ALimpRagdollOverridesTheAnimationUntilItGetsUp) {
  auto* ragdoll = walker->addComponent<Ragdoll>();
  ragdoll->time_to_get_up = 2.5f;
  ragdoll->get_up_time = 0.5f;
  run(0.1f);
  const Vec3 standing_head = bone("Head");
  ragdoll->ragdoll(walker->forward() * 1.5f);
  run(2.0f);
  EXPECT_EQ(ragdoll->appliedState(), RagdollState::Ragdolled);
  EXPECT_LT(bone("Head").y, 0.5f);  // the bone objects lie on the ground
  EXPECT_GT(bone("Head").y, 0.0f);
  run(1.2f);
  EXPECT_EQ(ragdoll->appliedState(), RagdollState::Animated);
  EXPECT_NEAR(bone("Head").y, standing_head.y, 1e-3f);
}

}  // namespace
}  // namespace anim_test
