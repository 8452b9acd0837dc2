// Ragdoll: the layout of eleven bodies on a humanoid rig, going limp and
// coming to rest on the ground, joint limits from the rest pose, getting up
// back to the animated pose with the owner told, kinematic following, and a
// rig that lacks bones.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/ragdoll.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "rig_fixture.h"

namespace engine::anim::test {
namespace {

// Hears what the ragdoll tells the character.
class RagdollProbe : public Behaviour, public RagdollListener {
 public:
  int disable_locomotion = 0, started = 0, recovered = 0;
  void DisableLocomotion() { ++disable_locomotion; }
  void onRagdollStarted() override { ++started; }
  void onRagdollRecovered() override { ++recovered; }
};

ENGINE_REGISTER(RagdollProbe) { t.method("DisableLocomotion", &RagdollProbe::DisableLocomotion); }

class RagdollTest : public ::testing::Test {
 protected:
  RagdollTest() : rig(anim_test::smallRig()) {
    Log::setEcho(false);
    Log::clear();
    installPhysics(world);
    Object* ground = world.createObject("Ground");
    ground->setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = Vec3(40, 1, 40);
    character = world.createObject("Character");
    character->setPosition({2, 0, 3});
    auto* capsule = character->addComponent<CapsuleCollider>();
    capsule->height = 1.8f;
    capsule->radius = 0.3f;
    capsule->center = Vec3(0, 0.9f, 0);
    own_body = character->addComponent<RigidBody>();
    own_body->constraints = kFreezeRotation;
    probe = character->addComponent<RagdollProbe>();
    ragdoll = character->addComponent<Ragdoll>();
    animated = restPose(rig);
    // An animation that is not the rest pose: knees and elbows a little bent.
    animated[size_t(rig.find(HumanBone::LeftLowerLeg))].rotation = eulerDegrees({20, 0, 0});
    animated[size_t(rig.find(HumanBone::RightLowerArm))].rotation = eulerDegrees({-30, 0, 0});
  }

  // One frame of one physics step, then the animation pass.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      world.frame(world.time().fixedDeltaTime);
      pose = animated;
      ragdoll->modifyPose(rig, pose);
    }
  }
  void seconds(float s) { frames(int(s / world.time().fixedDeltaTime + 0.5f)); }

  std::vector<JointPose> model(const LocalPose& p) {
    std::vector<JointPose> m;
    modelPoses(rig, p, m);
    return m;
  }

  Skeleton rig;
  World world;
  Object* character = nullptr;
  RigidBody* own_body = nullptr;
  RagdollProbe* probe = nullptr;
  Ragdoll* ragdoll = nullptr;
  LocalPose animated, pose;
};

TEST(RagdollLayout, ElevenBodiesJoinedParentsFirstWithTheirMassShared) {
  const Skeleton rig = anim_test::smallRig();
  std::vector<JointPose> model;
  modelPoses(rig, restPose(rig), model);
  const RagdollLayout layout = layoutRagdoll(rig, model, 80.0f);
  EXPECT_TRUE(layout.missing.empty());
  ASSERT_EQ(layout.parts.size(), size_t(kRagdollPartCount));
  float mass = 0;
  int hinges = 0, cones = 0;
  for (size_t i = 0; i < layout.parts.size(); ++i) {
    const RagdollPartLayout& p = layout.parts[i];
    SCOPED_TRACE(ragdollPartName(p.part));
    mass += p.mass;
    EXPECT_LT(p.parent, int(i));
    EXPECT_GE(p.height, 2 * p.radius);
    EXPECT_NE(p.bone, kNoBone);
    hinges += p.joint == RagdollJointKind::Hinge;
    cones += p.joint == RagdollJointKind::ConeTwist;
    // The joint sits at the part's end nearest its parent.
    if (p.parent >= 0) {
      const Vec3 bottom = p.pose.position - p.pose.rotation * kUp * (p.height * 0.5f);
      EXPECT_LT(glm::distance(bottom, p.joint_position), 1e-4f);
    }
  }
  EXPECT_NEAR(mass, 80.0f, 1e-3f);
  EXPECT_EQ(hinges, 4);  // elbows and knees
  EXPECT_EQ(cones, 6);   // waist, neck, shoulders, hips
  // A knee's hinge axis is the character's right (+x), so bending the shin
  // back is a positive turn.
  const RagdollPartLayout& knee = layout.parts[size_t(layout.indexOf(RagdollPart::LeftLowerLeg))];
  EXPECT_GT(knee.joint_axis.x, 0.99f);
  EXPECT_GT(knee.max_angle, 90.0f);
}

TEST_F(RagdollTest, FallsAndComesToRestOnTheGroundThenGetsUpIntoTheAnimation) {
  ragdoll->time_to_get_up = 4.0f;
  ragdoll->get_up_time = 0.5f;
  frames(3);
  ASSERT_TRUE(ragdoll->built());
  EXPECT_EQ(pose, animated);  // animated: untouched
  EXPECT_EQ(probe->started, 0);

  ragdoll->ragdoll(Vec3(0, 0, 1.5f));  // a push forward
  frames(1);
  EXPECT_EQ(ragdoll->appliedState(), RagdollState::Ragdolled);
  EXPECT_EQ(probe->disable_locomotion, 1);
  EXPECT_EQ(probe->started, 1);
  EXPECT_TRUE(own_body->is_kinematic);
  EXPECT_FALSE(character->getComponent<CapsuleCollider>()->inPhysicsWorld());
  // The bodies start from the animated pose: the pose read back is it.
  {
    const auto want = model(animated), got = model(pose);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_LT(glm::distance(want[i].position, got[i].position), 0.05f) << i;
  }

  seconds(3.5f);
  EXPECT_EQ(ragdoll->appliedState(), RagdollState::Ragdolled);
  for (int i = 0; i < kRagdollPartCount; ++i) {
    RigidBody* b = ragdoll->body(RagdollPart(i));
    ASSERT_NE(b, nullptr);
    SCOPED_TRACE(ragdollPartName(RagdollPart(i)));
    const Vec3 p = b->object().position();
    EXPECT_TRUE(finiteVec(p));
    EXPECT_GT(p.y, 0.02f);   // on the ground, not through it
    EXPECT_LT(p.y, 0.45f);   // lying, not standing
    EXPECT_LT(b->speed(), 0.1f);  // at rest, and asleep: it costs nothing now
    EXPECT_TRUE(b->isSleeping()) << b->speed() << " " << glm::length(b->angularVelocity());
  }
  // Knees kept within their hinge (the shin never bends forwards).
  for (auto* h : ragdoll->body(RagdollPart::LeftLowerLeg)->object().getComponents<HingeJoint>()) {
    EXPECT_TRUE(h->connected());
    EXPECT_GT(h->angle(), -10.0f);
    EXPECT_LT(h->angle(), 145.0f);
  }
  // The character object lies where the pelvis lies, on the ground.
  const Vec3 pelvis = ragdoll->body(RagdollPart::Pelvis)->object().position();
  EXPECT_LT(glm::distance(Vec2(character->position().x, character->position().z), Vec2(pelvis.x, pelvis.z)), 0.05f);
  EXPECT_NEAR(character->position().y, 0.0f, 0.01f);
  EXPECT_GT(pelvis.z, 3.2f);  // pushed forwards
  // The pose read from the bodies lies too: the head near the ground.
  const auto lying = model(pose);
  EXPECT_LT(lying[size_t(rig.find(HumanBone::Head))].position.y, 0.5f);

  seconds(0.6f);  // past time_to_get_up: getting up
  EXPECT_EQ(ragdoll->appliedState(), RagdollState::GettingUp);
  EXPECT_FALSE(own_body->is_kinematic);
  EXPECT_TRUE(character->getComponent<CapsuleCollider>()->inPhysicsWorld());
  EXPECT_FALSE(ragdoll->body(RagdollPart::Pelvis)->inPhysicsWorld());
  EXPECT_NE(pose, animated);
  EXPECT_EQ(probe->recovered, 0);
  seconds(0.5f);
  EXPECT_EQ(ragdoll->appliedState(), RagdollState::Animated);
  EXPECT_EQ(ragdoll->state, RagdollState::Animated);
  EXPECT_EQ(probe->recovered, 1);
  EXPECT_EQ(pose, animated);  // back to the animation exactly
}

TEST_F(RagdollTest, GettingUpBlendsSmoothlyAndCanBeAskedForEarly) {
  ragdoll->time_to_get_up = 900.0f;  // as on death: only a request gets it up
  ragdoll->get_up_time = 1.0f;
  frames(2);
  ragdoll->state = RagdollState::Ragdolled;
  seconds(2.0f);
  EXPECT_EQ(ragdoll->appliedState(), RagdollState::Ragdolled);
  ragdoll->state = RagdollState::Animated;
  frames(1);
  ASSERT_EQ(ragdoll->appliedState(), RagdollState::GettingUp);
  // Hips height along the blend: from lying to the animation, never jumping.
  const int hips = rig.find(HumanBone::Hips);
  float last = pose[size_t(hips)].translation.y;
  const float target = animated[size_t(hips)].translation.y;
  EXPECT_LT(last, target - 0.4f);
  for (int i = 0; i < 52; ++i) {  // 1 s and a little
    frames(1);
    const float y = pose[size_t(hips)].translation.y;
    EXPECT_GE(y, last - 1e-4f);
    EXPECT_LT(y - last, 0.06f);
    last = y;
  }
  EXPECT_EQ(ragdoll->appliedState(), RagdollState::Animated);
  EXPECT_EQ(pose, animated);
}

TEST_F(RagdollTest, KinematicBodiesFollowTheAnimationWithoutPushingTheCharacter) {
  ragdoll->kinematic_when_animated = true;
  frames(5);
  RigidBody* shin = ragdoll->body(RagdollPart::LeftLowerLeg);
  ASSERT_NE(shin, nullptr);
  EXPECT_TRUE(shin->inPhysicsWorld());
  EXPECT_TRUE(shin->is_kinematic);
  const RagdollLayout now = layoutRagdoll(rig, model(animated));
  const Vec3 want = character->transformPoint(now.parts[size_t(now.indexOf(RagdollPart::LeftLowerLeg))].pose.position);
  EXPECT_LT(glm::distance(shin->object().position(), want), 1e-4f);
  // The character is not shoved by its own limbs.
  EXPECT_LT(glm::length(Vec2(own_body->velocity().x, own_body->velocity().z)), 1e-3f);
  // Walking moves the bodies along.
  character->setPosition(character->position() + Vec3(1, 0, 0));
  frames(1);
  EXPECT_LT(glm::distance(shin->object().position(), want + Vec3(1, 0, 0)), 1e-4f);
}

TEST_F(RagdollTest, ARigWithoutALegSaysWhichBoneAndKeepsTheRest) {
  Skeleton partial;
  const int hips = partial.addBone("Hips", kNoBone, Vec3(0, 1, 0));
  const int spine = partial.addBone("Spine", hips, Vec3(0, 0.1f, 0));
  partial.addBone("Head", spine, Vec3(0, 0.5f, 0));
  const int ul = partial.addBone("UpperLeg_L", hips, Vec3(-0.1f, 0, 0));
  partial.addBone("LowerLeg_L", ul, Vec3(0, -0.45f, 0));
  partial.assignRolesByName();
  LocalPose p = restPose(partial);
  world.frame(0.02f);
  ragdoll->modifyPose(partial, p);
  EXPECT_TRUE(Log::contains(LogLevel::Error, "Ragdoll on 'Character'"));
  EXPECT_TRUE(Log::contains(LogLevel::Error, "LeftFoot"));
  // Pelvis, chest, head and the left thigh are there; no shin without a foot.
  EXPECT_NE(ragdoll->body(RagdollPart::LeftUpperLeg), nullptr);
  EXPECT_EQ(ragdoll->body(RagdollPart::LeftLowerLeg), nullptr);
  EXPECT_EQ(ragdoll->body(RagdollPart::RightUpperArm), nullptr);
  EXPECT_EQ(ragdoll->layout().parts.size(), 4u);
}

}  // namespace
}  // namespace engine::anim::test
