/*
 * Checks how rigid bodies move under forces, gravity, drag, constraints and contacts, and how they
 * respond when their settings change while the world runs. Each test builds a body, sets fields or
 * applies a push, runs a number of 0.02 s steps and compares the pose or velocity with a value
 * worked out from the step length. Gravity is often turned off so that a single effect can be
 * measured alone. Tests that loop over cases destroy their objects and run one more step, so that
 * each case starts in an empty scene.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"

namespace engine::test {
namespace {

using RigidBodyTest = PhysicsTest;

TEST_F(RigidBodyTest, BodyFallingOntoBoxComesToRest) {
  staticBox("Table", {0, 0, 0}, {4, 1, 4});  // top at y = 0.5
  RigidBody* rb = boxBody("Crate", {0.3f, 5, -0.2f});
  seconds(4.0f);
  // The table top at 0.5 plus half the crate's height gives a resting centre at 1.0.
  EXPECT_NEAR(rb->object().position().y, 1.0f, 0.05f);
  EXPECT_NEAR(rb->object().position().x, 0.3f, 0.05f);
  EXPECT_LT(glm::length(rb->velocity()), 0.05f);
  EXPECT_TRUE(rb->isSleeping());
}

// A rider's collider turns into a trigger while seated and back on getting
// off: each time the body is rebuilt with the new shape, and nothing of the
// old one stays in the simulation (the trigger's own object once did, still
// reading the shape it had freed).
TEST_F(RigidBodyTest, AColliderThatStopsBeingATriggerLeavesNoTriggerBehind) {
  ground();
  RigidBody* rider = boxBody("Rider", {0, 1, 0});
  BoxCollider* shape = rider->object().getComponent<BoxCollider>();
  steps(2);
  // The baseline is taken once the body has been built and includes the ground, so the checks
  // below look at the difference and not at a fixed total.
  const int solid = physics->stats().bullet_objects;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    shape->is_trigger = true;
    steps(2);
    EXPECT_EQ(physics->stats().triggers, 1);
    EXPECT_EQ(physics->stats().bullet_objects, solid + 1) << "the body and its trigger";
    shape->is_trigger = false;
    steps(2);
    EXPECT_EQ(physics->stats().triggers, 0);
    EXPECT_EQ(physics->stats().bullet_objects, solid) << "the body alone";
  }
  seconds(1.0f);
  EXPECT_NEAR(rider->object().position().y, 0.5f, 0.1f) << "solid again: it stands on the ground";
}

TEST_F(RigidBodyTest, ForceModesChangeVelocityByTheirOwnRule) {
  struct Case {
    ForceMode mode;
    float expected_dv;  // units/s after one 0.02 s step, 10 units of input on 2 kg
  };
  // Force divides by mass and scales by the step, 10 / 2 * 0.02 = 0.1; Acceleration leaves out the
  // mass and gives 0.2. Impulse divides by mass alone, 10 / 2 = 5, and VelocityChange applies the
  // full 10.
  for (Case c : {Case{ForceMode::Force, 10.0f / 2.0f * 0.02f},
                 Case{ForceMode::Acceleration, 10.0f * 0.02f}, Case{ForceMode::Impulse, 5.0f},
                 Case{ForceMode::VelocityChange, 10.0f}}) {
    RigidBody* rb = boxBody("Body", {0, 10, 0}, Vec3(1), 2.0f);
    rb->use_gravity = false;
    steps(1);
    rb->addForce({10, 0, 0}, c.mode);
    steps(1);
    EXPECT_NEAR(rb->velocity().x, c.expected_dv, 1e-4f) << int(c.mode);
    world.destroy(&rb->object());
    steps(1);
  }
}

TEST_F(RigidBodyTest, ForceIsSpentInOneStep) {
  RigidBody* rb = boxBody("Body", {0, 10, 0}, Vec3(1), 1.0f);
  rb->use_gravity = false;
  rb->addForce({0, 0, 50});
  // One step of 50 units on 1 kg gives 1.0 units/s. If the force lasted through all three steps,
  // the speed would be 3.0.
  steps(3);
  EXPECT_NEAR(rb->velocity().z, 50.0f * 0.02f, 1e-4f);
}

TEST_F(RigidBodyTest, VelocityAndAngularVelocityCanBeSetAndRead) {
  RigidBody* rb = boxBody("Body", {0, 10, 0});
  rb->use_gravity = false;
  rb->setVelocity({1, 2, 3});
  rb->setAngularVelocity({0, 2, 0});
  // Read before any step has run, so a velocity that has been set must be visible at once.
  EXPECT_EQ(rb->velocity(), Vec3(1, 2, 3));
  steps(10);
  // Ten steps last 0.2 s, so speeds of 1 and 2 move the body by 0.2 in x and 0.4 in y, while 2
  // rad/s turns it by about 0.4 rad.
  EXPECT_NEAR(rb->object().position().x, 0.2f, 1e-3f);
  EXPECT_NEAR(rb->object().position().y, 10.4f, 1e-3f);
  EXPECT_GT(rb->angularVelocity().y, 1.9f);
  EXPECT_NEAR(glm::angle(rb->object().rotation()), 0.4f * 0.99f, 0.02f);  // angular drag 0.05
}

TEST_F(RigidBodyTest, SpinIsClampedToMaxAngularVelocity) {
  RigidBody* rb = boxBody("Body", {0, 10, 0});
  rb->setAngularVelocity({600, -600, 600});
  // The requested spin is over 1000 rad/s long; the limit of 7 applies to the length of the
  // vector, not to each axis, and already holds before a step runs.
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 7.0f, 1e-3f);
}

TEST_F(RigidBodyTest, GravityCanBeSwitchedOff) {
  RigidBody* rb = boxBody("Body", {0, 10, 0});
  rb->use_gravity = false;
  seconds(1.0f);
  EXPECT_FLOAT_EQ(rb->object().position().y, 10.0f);
  rb->use_gravity = true;
  seconds(1.0f);
  EXPECT_LT(rb->object().position().y, 6.0f);  // about 4.9 units in one second
}

TEST_F(RigidBodyTest, DragSlowsTheBodyDown) {
  RigidBody* rb = boxBody("Body", {0, 10, 0});
  rb->use_gravity = false;
  rb->drag = 1.0f;
  rb->setVelocity({10, 0, 0});
  seconds(1.0f);
  // Each step divides the speed by 1 + drag * 0.02 = 1.02. After 50 steps, 10 units/s has fallen
  // to about 3.7.
  EXPECT_NEAR(rb->velocity().x, 10.0f * std::pow(1.0f / 1.02f, 50.0f), 1e-3f);
}

TEST_F(RigidBodyTest, ConstraintsFreezeAxesInWorldSpace) {
  struct Case {
    int constraints;
    bool moves_y;
    bool spins;
  };
  for (Case c : {Case{kFreezeNone, true, true}, Case{kFreezePositionY, false, true},
                 Case{kFreezeRotation, true, false}, Case{kFreezeAll, false, false}}) {
    RigidBody* rb = boxBody("Body", {0, 10, 0});
    rb->constraints = c.constraints;
    // Pushed off centre: falls and would start to spin.
    rb->addForceAtPosition({0, 0, 100}, rb->object().position() + Vec3(0, 0.5f, 0),
                           ForceMode::Impulse);
    steps(10);
    // Ten steps of free fall drop the body by about 0.2, enough to pass below 9.9, so staying
    // above that line means the y axis is frozen.
    EXPECT_EQ(rb->object().position().y < 9.9f, c.moves_y) << c.constraints;
    // The push along z acts half a unit above the centre, which gives a turn about x unless
    // rotation is frozen.
    EXPECT_EQ(glm::length(rb->angularVelocity()) > 0.1f, c.spins) << c.constraints;
    world.destroy(&rb->object());
    steps(1);
  }
}

TEST_F(RigidBodyTest, MassAndFreezeFlagsChangeMidFlight) {
  RigidBody* rb = boxBody("Body", {0, 50, 0}, Vec3(1), 1.0f);
  steps(5);
  rb->mass = 4.0f;
  rb->constraints = kFreezePositionY;
  // Lets the new mass and constraint take effect before the height is noted and the impulse is
  // given.
  steps(1);
  const float y = rb->object().position().y;
  rb->addForce({4, 0, 0}, ForceMode::Impulse);  // 4 N*s on 4 kg
  steps(10);
  EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-4f);
  EXPECT_NEAR(rb->object().position().y, y, 0.01f);  // frozen, though it was falling
  rb->constraints = kFreezeNone;
  rb->use_gravity = false;
  steps(10);
  // The five steps of falling had built up about 1 unit/s. Had that speed come back on release,
  // the body would have sunk by about 0.2 here, well past the tolerance.
  EXPECT_NEAR(rb->object().position().y, y, 0.05f);  // free again, but weightless
}

TEST_F(RigidBodyTest, KinematicBodyIgnoresGravityAndPushesDynamicOnes) {
  ground();
  Object* pusher = staticBox("Pusher", {-3, 1, 0}, {1, 2, 4});
  RigidBody* k = pusher->addComponent<RigidBody>();
  k->is_kinematic = true;
  RigidBody* crate = boxBody("Crate", {0, 0.5f, 0}, Vec3(1), 1.0f);
  steps(5);
  for (int i = 0; i < 50; ++i) {
    // The body is driven by moving its object before each step; 0.05 units in 0.02 s is the 2.5
    // units/s that its velocity must report.
    pusher->setPosition(pusher->position() + Vec3(0.05f, 0, 0));  // 2.5 units/s
    steps(1);
  }
  EXPECT_NEAR(pusher->position().y, 1.0f, 1e-5f);
  EXPECT_NEAR(k->velocity().x, 2.5f, 0.01f);  // measured from its motion
  // The pusher's centre ends at x = -0.5 and its leading face at 0, so a crate of half width 0.5
  // must have been pushed from 0 to about 0.5 or beyond.
  EXPECT_GT(crate->object().position().x, 0.5f);
}

TEST_F(RigidBodyTest, KinematicSwitchAtRunTime) {
  RigidBody* rb = boxBody("Body", {0, 10, 0});
  rb->is_kinematic = true;
  seconds(0.5f);
  EXPECT_FLOAT_EQ(rb->object().position().y, 10.0f);
  rb->is_kinematic = false;
  seconds(0.5f);
  // Half a second of falling is about 1.2 units, so the body must have passed 9 if it became
  // dynamic again.
  EXPECT_LT(rb->object().position().y, 9.0f);
}

TEST_F(RigidBodyTest, TeleportingADynamicBodyMovesIt) {
  RigidBody* rb = boxBody("Body", {0, 10, 0});
  rb->use_gravity = false;
  steps(2);
  rb->object().setPosition({5, 5, 5});
  steps(1);
  // Without gravity or speed the body should stay exactly where it was put; a step that wrote the
  // old pose back would return it to (0, 10, 0).
  EXPECT_NEAR(glm::distance(rb->object().position(), Vec3(5, 5, 5)), 0.0f, 1e-4f);
}

TEST_F(RigidBodyTest, CentreOfMassIsTheCentroidUnlessSet) {
  Object* o = world.createObject("Dumbbell");
  o->setPosition({0, 10, 0});
  for (float x : {-1.0f, 3.0f}) {
    Object* part = world.createObject("Weight", o);
    part->setLocalPosition({x, 0, 0});
    part->addComponent<SphereCollider>()->radius = 0.5f;
  }
  RigidBody* rb = o->addComponent<RigidBody>();
  rb->use_gravity = false;
  steps(1);
  // Two equal spheres at x = -1 and 3 have their centroid at x = 1, although the object's own
  // origin is at 0.
  EXPECT_NEAR(glm::distance(rb->worldCenterOfMass(), Vec3(1, 10, 0)), 0.0f, 1e-4f);
  rb->setCenterOfMass({-1, 0, 0});
  steps(1);
  EXPECT_NEAR(glm::distance(rb->worldCenterOfMass(), Vec3(-1, 10, 0)), 0.0f, 1e-4f);
  // A push through the centre of mass does not turn the body.
  rb->addForceAtPosition({0, 0, 10}, rb->worldCenterOfMass(), ForceMode::Impulse);
  steps(5);
  EXPECT_LT(glm::length(rb->angularVelocity()), 1e-4f);
  // The object's origin has not shifted in x, so setting another centre of mass does not move the
  // object itself.
  EXPECT_NEAR(o->position().x, 0.0f, 1e-4f);
}

TEST_F(RigidBodyTest, ColliderSizeChangeAtRunTimeTakesEffect) {
  ground();
  RigidBody* rb = boxBody("Crate", {0, 0.6f, 0});
  seconds(1.0f);
  EXPECT_NEAR(rb->object().position().y, 0.5f, 0.03f);
  rb->object().getComponent<BoxCollider>()->size = Vec3(2);
  // The crate may have gone to sleep while resting. With a size of 2 its lower half now reaches
  // into the ground, and it has to be awake to be pushed up to a centre height of 1.
  rb->wakeUp();
  seconds(1.5f);
  EXPECT_NEAR(rb->object().position().y, 1.0f, 0.03f);
}

TEST_F(RigidBodyTest, ContinuousDetectionStopsABulletThatDiscreteLetsThrough) {
  struct Case {
    CollisionDetection mode;
    bool passes;
  };
  // At 300 units/s the bullet covers 6 units a step, from x = 0 to 6, and jumps over a wall that
  // reaches only from 2.95 to 3.05. Discrete mode therefore sees no contact, while continuous mode
  // must report one.
  for (Case c : {Case{CollisionDetection::Discrete, true}, Case{CollisionDetection::Continuous, false}}) {
    Object* wall = staticBox("Wall", {3, 0, 0}, {0.1f, 4, 4});
    RigidBody* bullet = sphereBody("Bullet", {0, 0, 0}, 0.05f, 0.01f);
    bullet->use_gravity = false;
    bullet->collision_detection = int(c.mode);
    ContactProbe* p = probe(&bullet->object());
    bullet->setVelocity({300, 0, 0});
    steps(10);
    const float x = bullet->object().position().x;
    EXPECT_EQ(x > 3.05f, c.passes) << "x = " << x;
    EXPECT_EQ(p->enters > 0, !c.passes);
    world.destroy(wall);
    world.destroy(&bullet->object());
    steps(1);
  }
}

TEST_F(RigidBodyTest, CapsuleBulletAtAnAngleDoesNotTunnel) {
  Object* wall = staticBox("Wall", {0, 0, 4}, {6, 6, 0.1f});
  wall->setEulerAngles({0, 30, 0});
  Object* o = world.createObject("Bullet");
  o->setEulerAngles({0, 10, 0});
  auto* cap = o->addComponent<CapsuleCollider>();
  cap->radius = 0.03f;
  cap->height = 0.3f;
  cap->direction = CapsuleCollider::kAxisZ;
  // Set forward of the object's origin, so the body's centre and the object's position differ.
  // Together with the angled wall and heading, this tests the sweep away from the simple
  // axis-aligned case.
  cap->center = {0, 0, 0.1f};
  RigidBody* rb = o->addComponent<RigidBody>();
  rb->mass = 0.01f;
  rb->use_gravity = false;
  rb->collision_detection = int(CollisionDetection::Continuous);
  rb->setVelocity(o->forward() * 300.0f);
  steps(10);
  // Still on the near side of the wall's plane.
  const Vec3 local = wall->inverseTransformPoint(o->position());
  // In the wall's own space its near face is at z = -0.05, so one coordinate decides the side
  // despite the 30 degree turn. A single unhindered step of 6 units would have carried the bullet
  // through.
  EXPECT_LT(local.z, -0.05f);
}

}  // namespace
}  // namespace engine::test
