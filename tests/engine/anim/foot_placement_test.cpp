// Foot placement on a step: a foot over higher ground is raised onto it, a
// foot over an edge is lowered with the hips, the sole follows a slope, the
// three switches, and rays that skip the character's own collider; scene
// data of the character's IK components.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/anim/character_ik.h"
#include "engine/anim/foot_placement.h"
#include "engine/anim/ragdoll.h"
#include "engine/core/scene_library.h"
#include "engine/anim/ragdoll_layout.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "rig_fixture.h"

namespace engine::anim::test {
namespace {

class FootPlacementTest : public ::testing::Test {
 protected:
  FootPlacementTest() : rig(anim_test::smallRig()), animated(restPose(rig)) {
    Log::setEcho(false);
    installPhysics(world);
    character = world.createObject("Character");
    // Its own capsule stands where the rays go: they must pass through it.
    auto* capsule = character->addComponent<CapsuleCollider>();
    capsule->height = 1.8f;
    capsule->radius = 0.3f;
    capsule->center = Vec3(0, 0.9f, 0);
    feet = character->addComponent<FootPlacement>();
  }

  Object* box(Vec3 centre, Vec3 size) {
    Object* o = world.createObject("Box");
    o->setPosition(centre);
    o->addComponent<BoxCollider>()->size = size;
    return o;
  }

  // Runs the pass for `seconds` at 50 frames a second, then the IK.
  void settle(float seconds = 2.0f) {
    for (int i = 0; i < int(seconds * 50); ++i) {
      world.frame(0.02f);
      pose = animated;
      feet->modifyPose(rig, pose, ik, 0.02f);
      ik.apply(rig, pose, {character->position(), character->rotation()});
    }
  }
  Vec3 world_of(HumanBone role) {
    std::vector<JointPose> m;
    modelPoses(rig, pose, m);
    return character->transformPoint(m[size_t(rig.find(role))].position);
  }
  Vec3 animated_of(HumanBone role) {
    std::vector<JointPose> m;
    modelPoses(rig, animated, m);
    return character->transformPoint(m[size_t(rig.find(role))].position);
  }

  Skeleton rig;
  LocalPose animated, pose;
  World world;
  Object* character = nullptr;
  FootPlacement* feet = nullptr;
  HumanoidIK ik;
};

TEST_F(FootPlacementTest, AFootOverAStepIsRaisedOntoItAndTheHipsStay) {
  box({0, -0.5f, 0}, {10, 1, 10});        // ground at 0
  box({-1.0f, 0.1f, 0}, {2.0f, 0.2f, 2});  // a 0.2 m step under the left foot (x < 0)
  settle();
  EXPECT_TRUE(feet->footGrounded(0) && feet->footGrounded(1));
  EXPECT_NEAR(feet->footOffset(0), 0.2f, 1e-3f);
  EXPECT_NEAR(feet->footOffset(1), 0.0f, 1e-3f);
  EXPECT_NEAR(world_of(HumanBone::LeftFoot).y, animated_of(HumanBone::LeftFoot).y + 0.2f, 0.01f);
  EXPECT_NEAR(world_of(HumanBone::RightFoot).y, animated_of(HumanBone::RightFoot).y, 0.01f);
  EXPECT_NEAR(world_of(HumanBone::Hips).y, animated_of(HumanBone::Hips).y, 0.01f);
  // The raised leg bends its knee forwards.
  EXPECT_GT(world_of(HumanBone::LeftLowerLeg).z, 0.05f);
}

TEST_F(FootPlacementTest, AFootOverAnEdgeIsLoweredWithTheHips) {
  // The character stands on a 0.2 m platform whose edge runs between its
  // feet: the right foot (x = +0.1) hangs over the ground below.
  box({0, -0.5f, 0}, {10, 1, 10});
  box({-1.0f, 0.1f, 0}, {2.0f, 0.2f, 4});  // x from -2 to 0
  character->setPosition({0, 0.2f, 0});
  settle();
  EXPECT_NEAR(feet->footOffset(1), -0.2f, 1e-3f);
  EXPECT_NEAR(feet->pelvisOffset(), -0.2f, 0.01f);
  EXPECT_NEAR(world_of(HumanBone::Hips).y, animated_of(HumanBone::Hips).y - 0.2f, 0.01f);
  EXPECT_NEAR(world_of(HumanBone::RightFoot).y, animated_of(HumanBone::RightFoot).y - 0.2f, 0.01f);
  EXPECT_NEAR(world_of(HumanBone::LeftFoot).y, animated_of(HumanBone::LeftFoot).y, 0.01f);
}

TEST_F(FootPlacementTest, TheSwitchesTurnTheFeetAndTheBodyOff) {
  box({0, -0.5f, 0}, {10, 1, 10});
  box({0, 0.05f, 0}, {2, 0.1f, 2});  // both feet on a 0.1 m slab, the character below it
  struct Case {
    bool smooth, block, dynamic;
    float feet_up, hips_up;  // m above the animation
  };
  for (const Case c : {Case{true, false, true, 0.1f, 0.1f}, Case{true, true, true, 0.1f, 0.0f},
                       Case{true, false, false, 0.1f, 0.0f}, Case{false, false, true, 0.0f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << c.smooth << c.block << c.dynamic);
    feet->smooth_ik_transition = c.smooth;
    feet->block_body_positioning = c.block;
    feet->dynamic_body_placing = c.dynamic;
    settle(3.0f);
    EXPECT_NEAR(world_of(HumanBone::LeftFoot).y - animated_of(HumanBone::LeftFoot).y, c.feet_up, 0.01f);
    EXPECT_NEAR(world_of(HumanBone::Hips).y - animated_of(HumanBone::Hips).y, c.hips_up, 0.01f);
  }
  // Easing: one frame after the feet are switched back on they are only
  // part of the way there.
  feet->smooth_ik_transition = true;
  settle(0.02f);
  EXPECT_GT(feet->weight(), 0.05f);
  EXPECT_LT(feet->weight(), 0.5f);
}

TEST_F(FootPlacementTest, TheSoleFollowsASlopeWithinItsTilt) {
  Object* ramp = box({0, -0.5f, 0}, {10, 1, 10});
  ramp->setRotation(eulerDegrees({-10, 0, 0}));  // rising towards +z
  settle();
  const Quat sole = ik.goal(IKLimb::LeftFoot).rotation;
  EXPECT_NEAR(glm::degrees(std::acos(std::clamp(glm::dot(sole * kUp, kUp), -1.0f, 1.0f))), 10.0f, 0.5f);
  feet->max_foot_tilt = 4.0f;
  settle(0.02f);
  EXPECT_NEAR(glm::degrees(std::acos(std::clamp(glm::dot(ik.goal(IKLimb::LeftFoot).rotation * kUp, kUp), -1.0f, 1.0f))), 4.0f, 0.5f);
}

}  // namespace
}  // namespace engine::anim::test

// Scene data for the character's IK, foot placement and ragdoll components.
namespace engine::anim::test {
namespace {

TEST(CharacterComponentsData, SwitchesLayersAndTimesComeFromSceneData) {
  Log::setEcho(false);
  World world;
  installPhysics(world);
  world.scenes().addScene("Player", nlohmann::json::parse(R"({"objects": [
    {"name": "Player", "components": [
      {"type": "FootPlacement", "smooth_ik_transition": false, "block_body_positioning": true,
       "dynamic_body_placing": false, "ground_layers": ["Default", "Terrain"], "max_pelvis_drop": 0.3},
      {"type": "Ragdoll", "time_to_get_up": 900, "get_up_time": 0.8, "total_mass": 80,
       "kinematic_when_animated": true, "ground_layers": [0, 9]},
      {"type": "CharacterIK", "ik_enabled": false}]}]})"));
  ASSERT_TRUE(world.loadSceneNow("Player"));
  Object* player = world.find("Player");
  auto* feet = player->getComponent<FootPlacement>();
  auto* ragdoll = player->getComponent<Ragdoll>();
  auto* ik = player->getComponent<CharacterIK>();
  ASSERT_TRUE(feet && ragdoll && ik);
  EXPECT_FALSE(feet->smooth_ik_transition);
  EXPECT_TRUE(feet->block_body_positioning);
  EXPECT_FALSE(feet->dynamic_body_placing);
  EXPECT_EQ(feet->ground_layers, LayerMask::layer(kLayerDefault) | LayerMask::layer(kLayerTerrain));
  EXPECT_FLOAT_EQ(feet->max_pelvis_drop, 0.3f);
  EXPECT_FLOAT_EQ(ragdoll->time_to_get_up, 900.0f);
  EXPECT_FLOAT_EQ(ragdoll->get_up_time, 0.8f);
  EXPECT_FLOAT_EQ(ragdoll->total_mass, 80.0f);
  EXPECT_TRUE(ragdoll->kinematic_when_animated);
  EXPECT_EQ(ragdoll->ground_layers, feet->ground_layers);
  EXPECT_FALSE(ik->ik_enabled);

  // A bad value stops the load with a line naming the field.
  world.scenes().addScene("Bad", nlohmann::json::parse(R"({"objects": [
    {"name": "Player", "components": [{"type": "Ragdoll", "time_to_get_up": "soon"}]}]})"));
  EXPECT_FALSE(world.loadSceneNow("Bad"));
  EXPECT_TRUE(Log::contains(LogLevel::Error, "time_to_get_up"));
}

}  // namespace
}  // namespace engine::anim::test
