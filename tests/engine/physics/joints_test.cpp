// Joints: hinge limits and motor, fixed welds, cone-twist chains, breaking,
// and either side leaving the world.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "physics_fixture.h"

namespace engine::test {
namespace {

using JointsTest = PhysicsTest;

// A door 1 unit wide, 2 high, 0.1 thick, its hinge on its left edge (x = 0)
// about the vertical, its middle at x = 0.5.
struct Door {
  RigidBody* body;
  HingeJoint* hinge;
  Vec3 farEdge() const { return body->object().transformPoint({0.5f, 0, 0}); }
  Vec3 hingeEdge() const { return body->object().transformPoint({-0.5f, 0, 0}); }
};

TEST_F(JointsTest, DoorSwingsWithinItsLimitsAndStopsAtThem) {
  struct Case {
    float push_z;       // N*s at the far edge, along z
    float stop_angle;   // degrees the door must end at
  };
  // Pushing the far edge towards -z turns the door about +y (right-hand
  // rule): a positive angle.
  for (const Case c : {Case{-30.0f, 80.0f}, Case{30.0f, -30.0f}}) {
    SCOPED_TRACE(c.push_z);
    RigidBody* rb = boxBody("Door", {0.5f, 1.5f, 0}, {1, 2, 0.1f}, 20.0f);
    auto* hinge = rb->object().addComponent<HingeJoint>();
    hinge->anchor = {-0.5f, 0, 0};
    hinge->axis = {0, 1, 0};
    hinge->use_limits = true;
    hinge->min_angle = -30.0f;
    hinge->max_angle = 80.0f;
    Door door{rb, hinge};
    steps(1);
    ASSERT_TRUE(hinge->connected());
    EXPECT_NEAR(hinge->angle(), 0.0f, 0.5f);
    rb->addForceAtPosition({0, 0, c.push_z}, door.farEdge(), ForceMode::Impulse);
    float lowest = 0, highest = 0;
    for (int i = 0; i < 150; ++i) {
      steps(1);
      lowest = std::min(lowest, hinge->angle());
      highest = std::max(highest, hinge->angle());
      // The hinge edge stays on its line (it hangs there against gravity).
      ASSERT_LT(glm::distance(door.hingeEdge(), Vec3(0, 1.5f, 0)), 0.03f) << "step " << i;
    }
    EXPECT_GT(lowest, -30.0f - 3.0f);
    EXPECT_LT(highest, 80.0f + 3.0f);
    EXPECT_NEAR(hinge->angle(), c.stop_angle, 4.0f);
    // The angle is the door's own turn: at +80 degrees the far edge lies at
    // -z, at -30 at +z.
    const Vec3 edge = door.farEdge();
    EXPECT_NEAR(edge.z, -std::sin(glm::radians(c.stop_angle)), 0.08f);
    EXPECT_NEAR(edge.x, std::cos(glm::radians(c.stop_angle)), 0.08f);
    world.destroy(&rb->object());
    steps(1);
  }
}

TEST_F(JointsTest, AGivenRestPoseCountsTheAngleFromItNotFromTheFirstStep) {
  struct Case {
    bool auto_rest;
    float angle;  // degrees at the first step
  };
  // The door is made already turned 30 degrees about its hinge.
  for (const Case c : {Case{true, 0.0f}, Case{false, 30.0f}}) {
    SCOPED_TRACE(c.auto_rest);
    const Quat turned = glm::angleAxis(glm::radians(30.0f), Vec3(0, 1, 0));
    RigidBody* rb = boxBody("Door", Vec3(0, 1.5f, 0) + turned * Vec3(0.5f, 0, 0), {1, 2, 0.1f}, 20.0f);
    rb->object().setRotation(turned);
    rb->use_gravity = false;
    auto* hinge = rb->object().addComponent<HingeJoint>();
    hinge->anchor = {-0.5f, 0, 0};
    hinge->axis = {0, 1, 0};
    hinge->auto_rest_pose = c.auto_rest;
    hinge->connected_anchor = {0, 1.5f, 0};  // world: no connected body
    steps(1);
    ASSERT_TRUE(hinge->connected());
    EXPECT_NEAR(hinge->angle(), c.angle, 0.5f);
    // Limits count from the given rest: a door held within 10 degrees of it
    // is pushed back inside them.
    hinge->use_limits = true;
    hinge->min_angle = -10.0f;
    hinge->max_angle = 10.0f;
    seconds(1.0f);
    EXPECT_LT(std::abs(hinge->angle()), c.auto_rest ? 0.5f : 12.0f);
    if (!c.auto_rest) {
      EXPECT_LT(std::abs(glm::degrees(glm::angle(rb->object().rotation()))), 12.0f);
    }
    world.destroy(&rb->object());
    steps(1);
  }
}

TEST_F(JointsTest, HingeMotorTurnsAtItsSpeedWithinItsTorque) {
  struct Case {
    float max_torque;  // N*m
    bool turns;
  };
  for (const Case c : {Case{200.0f, true}, Case{0.0f, false}}) {
    SCOPED_TRACE(c.max_torque);
    RigidBody* rb = boxBody("Door", {0.5f, 1.5f, 0}, {1, 2, 0.1f}, 20.0f);
    auto* hinge = rb->object().addComponent<HingeJoint>();
    hinge->anchor = {-0.5f, 0, 0};
    hinge->axis = {0, 1, 0};
    hinge->use_motor = true;
    hinge->motor_speed = 90.0f;  // degrees/s
    hinge->motor_max_torque = c.max_torque;
    seconds(0.5f);
    if (c.turns)
      EXPECT_NEAR(hinge->angle(), 45.0f, 6.0f);
    else
      EXPECT_NEAR(hinge->angle(), 0.0f, 1.0f);
    world.destroy(&rb->object());
    steps(1);
  }
}

// Pose of b in a's frame.
void relativePose(const Object& a, const Object& b, Vec3& p, Quat& q) {
  const Quat inv = glm::inverse(a.rotation());
  p = inv * (b.position() - a.position());
  q = inv * b.rotation();
}

TEST_F(JointsTest, FixedJointKeepsTwoBodiesTogetherUnderGravity) {
  ground();
  RigidBody* a = boxBody("A", {0, 3, 0});
  RigidBody* b = boxBody("B", {1.0f, 3.4f, 0.2f}, Vec3(1), 3.0f);
  b->object().setRotation(glm::angleAxis(glm::radians(30.0f), glm::normalize(Vec3(0, 0.3f, 1))));
  auto* weld = a->object().addComponent<FixedJoint>();
  weld->anchor = {0.5f, 0.2f, 0};
  weld->connected_body = b;
  Vec3 p0, p1;
  Quat q0, q1;
  relativePose(a->object(), b->object(), p0, q0);
  seconds(3.0f);
  EXPECT_TRUE(weld->connected());
  EXPECT_LT(a->object().position().y, 1.5f);  // they fell and landed together
  relativePose(a->object(), b->object(), p1, q1);
  EXPECT_LT(glm::distance(p0, p1), 0.03f);
  EXPECT_GT(std::abs(glm::dot(q0, q1)), 0.9995f);  // within about 3.6 degrees
}

TEST_F(JointsTest, BodyFixedToTheWorldHangsThereUntilItsJointBreaks) {
  struct Case {
    float break_force;  // N; the box weighs 10 kg x 9.81
    bool breaks;
  };
  for (const Case c : {Case{kInfinity, false}, Case{500.0f, false}, Case{50.0f, true}}) {
    SCOPED_TRACE(c.break_force);
    RigidBody* rb = boxBody("Sign", {0, 5, 0}, Vec3(1), 10.0f);
    auto* weld = rb->object().addComponent<FixedJoint>();
    weld->break_force = c.break_force;
    seconds(1.0f);
    EXPECT_EQ(weld->broken(), c.breaks);
    EXPECT_EQ(weld->connected(), !c.breaks);
    if (c.breaks) {
      EXPECT_LT(rb->object().position().y, 2.0f);
    } else {
      EXPECT_NEAR(rb->object().position().y, 5.0f, 0.01f);
      EXPECT_NEAR(weld->currentForce().y, 98.1f, 3.0f);  // holds the weight up
    }
    world.destroy(&rb->object());
    steps(1);
  }
}

TEST_F(JointsTest, ConeTwistChainHangsWithoutExploding) {
  constexpr int kLinks = 6;
  constexpr float kLength = 0.5f;  // units per link
  const Vec3 top(0, 10, 0);
  std::vector<RigidBody*> links;
  for (int i = 0; i < kLinks; ++i) {
    Object* o = world.createObject("Link" + std::to_string(i));
    o->setPosition(top - Vec3(0, kLength * (i + 0.5f), 0));
    auto* cap = o->addComponent<CapsuleCollider>();
    cap->radius = 0.08f;
    cap->height = kLength - 0.02f;
    RigidBody* rb = o->addComponent<RigidBody>();
    rb->mass = 2.0f;
    auto* joint = o->addComponent<ConeTwistJoint>();
    joint->anchor = {0, kLength * 0.5f, 0};
    joint->axis = {0, -1, 0};
    joint->swing_limit_1 = joint->swing_limit_2 = 40.0f;
    joint->twist_limit = 10.0f;
    if (i > 0) joint->connected_body = links.back();
    links.push_back(rb);
  }
  steps(1);
  links.back()->setVelocity({1.5f, 0, 0.5f});  // a kick sideways at the bottom
  float fastest = 0;
  for (int i = 0; i < 250; ++i) {
    steps(1);
    for (RigidBody* rb : links) fastest = std::max(fastest, rb->speed());
  }
  EXPECT_EQ(physics->stats().joints, kLinks);
  EXPECT_LT(fastest, 4.0f);
  // Every link hangs from the one above: its top at the other's bottom.
  Vec3 above = top;
  for (RigidBody* rb : links) {
    const Object& o = rb->object();
    ASSERT_TRUE(std::isfinite(o.position().x) && std::isfinite(o.position().y));
    EXPECT_LT(glm::distance(o.transformPoint({0, kLength * 0.5f, 0}), above), 0.03f) << o.name();
    above = o.transformPoint({0, -kLength * 0.5f, 0});
  }
  EXPECT_LT(above.y, top.y - kLinks * kLength * 0.8f);  // it still hangs down
}

TEST_F(JointsTest, EitherSideLeavingTakesTheConstraintOut) {
  enum class Leave { DestroyOwn, DestroyConnected, DeactivateConnected };
  for (Leave leave : {Leave::DestroyOwn, Leave::DestroyConnected, Leave::DeactivateConnected}) {
    SCOPED_TRACE(int(leave));
    RigidBody* hook = boxBody("Hook", {0, 8, 0}, Vec3(0.5f));
    hook->is_kinematic = true;
    RigidBody* load = boxBody("Load", {0, 7, 0}, Vec3(0.5f), 5.0f);
    auto* joint = load->object().addComponent<FixedJoint>();
    joint->connected_body = hook;
    seconds(0.5f);
    ASSERT_EQ(physics->stats().joints, 1);
    if (leave == Leave::DestroyOwn) {
      world.destroy(&load->object());
      seconds(0.5f);
      EXPECT_EQ(physics->stats().joints, 0);
      world.destroy(&hook->object());
    } else {
      if (leave == Leave::DestroyConnected)
        world.destroy(&hook->object());
      else
        hook->object().setActive(false);
      seconds(0.5f);
      EXPECT_EQ(physics->stats().joints, 0);
      EXPECT_FALSE(joint->connected());
      EXPECT_FALSE(joint->broken());
      EXPECT_LT(load->object().position().y, 6.5f);  // it fell
      if (leave == Leave::DeactivateConnected) {
        hook->object().setActive(true);
        steps(1);
        EXPECT_TRUE(joint->connected());  // back, with the rest pose it was made with
        world.destroy(&hook->object());
      }
      world.destroy(&load->object());
    }
    steps(1);
    EXPECT_EQ(physics->stats().joints, 0);
  }
}

TEST_F(JointsTest, JointsComeFromSceneData) {
  world.scenes().addScene("Yard", nlohmann::json::parse(R"({"objects": [
    {"name": "Frame", "position": [0, 1, 0],
     "components": [{"type": "BoxCollider", "size": [0.1, 2, 0.1]},
                    {"type": "RigidBody", "is_kinematic": true}]},
    {"name": "Door", "position": [0.55, 1, 0],
     "components": [{"type": "BoxCollider", "size": [1, 2, 0.1]},
                    {"type": "RigidBody", "mass": 15},
                    {"type": "HingeJoint", "connected_body": "Frame", "anchor": [-0.5, 0, 0],
                     "axis": [0, 1, 0], "use_limits": true, "min_angle": 0, "max_angle": 45,
                     "break_torque": 5000}]},
    {"name": "Arm", "position": [5, 1, 0],
     "components": [{"type": "SphereCollider", "radius": 0.2}, {"type": "RigidBody"},
                    {"type": "ConeTwistJoint", "swing_limit_1": 30, "swing_limit_2": 20,
                     "twist_limit": 5}]}
  ]})"));
  ASSERT_TRUE(world.loadSceneNow("Yard"));
  auto* hinge = world.find("Door")->getComponent<HingeJoint>();
  ASSERT_NE(hinge, nullptr);
  EXPECT_EQ(hinge->connected_body.get(), world.find("Frame")->getComponent<RigidBody>());
  EXPECT_TRUE(hinge->use_limits);
  EXPECT_FLOAT_EQ(hinge->max_angle, 45.0f);
  EXPECT_FLOAT_EQ(hinge->break_torque, 5000.0f);
  auto* cone = world.find("Arm")->getComponent<ConeTwistJoint>();
  ASSERT_NE(cone, nullptr);
  EXPECT_FLOAT_EQ(cone->swing_limit_2, 20.0f);
  steps(1);
  EXPECT_TRUE(hinge->connected());
  EXPECT_TRUE(cone->connected());
}

}  // namespace
}  // namespace engine::test
