#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"

namespace engine::test {
namespace {

// A 1200 kg car: a box body on four ray-cast wheels, front ones steered.
struct Car {
  RigidBody* body = nullptr;
  WheelCollider* wheels[4] = {};  // front left, front right, rear left, rear right

  Object& object() const { return body->object(); }
  float speed() const { return glm::length(body->velocity()); }
  void drive(float torque) {
    for (int i = 2; i < 4; ++i) wheels[i]->motor_torque = torque;
  }
  void brake(float torque) {
    for (WheelCollider* w : wheels) w->brake_torque = torque;
  }
  void steer(float degrees) {
    wheels[0]->steer_angle = wheels[1]->steer_angle = degrees;
  }
};

class WheelsTest : public PhysicsTest {
 protected:
  Car makeCar(Vec3 pos, Quat rot = Quat(1, 0, 0, 0)) {
    Car car;
    Object* root = world.createObject("Car");
    root->setPositionAndRotation(pos, rot);
    Object* shell = world.createObject("vehicle_collider", root);
    shell->addComponent<BoxCollider>()->size = {1.8f, 0.6f, 4.0f};
    const Vec3 mounts[4] = {{-0.85f, -0.2f, 1.3f}, {0.85f, -0.2f, 1.3f},
                            {-0.85f, -0.2f, -1.3f}, {0.85f, -0.2f, -1.3f}};
    for (int i = 0; i < 4; ++i) {
      Object* w = world.createObject("Wheel" + std::to_string(i), root);
      w->setLocalPosition(mounts[i]);
      car.wheels[i] = w->addComponent<WheelCollider>();
      car.wheels[i]->radius = 0.35f;
      car.wheels[i]->suspension_distance = 0.3f;
    }
    car.body = root->addComponent<RigidBody>();
    car.body->mass = 1200.0f;
    car.body->setCenterOfMass({0, -0.3f, 0});
    return car;
  }
};

TEST_F(WheelsTest, CarSettlesOnItsSuspension) {
  ground();
  Car car = makeCar({0, 1.2f, 0});
  seconds(3.0f);
  // Each spring carries a quarter of the weight: 1200 * 9.81 / 4 / 35000.
  const float compression = 1200.0f * 9.81f / 4.0f / 35000.0f;
  for (WheelCollider* w : car.wheels) {
    ASSERT_TRUE(w->isGrounded());
    EXPECT_NEAR(w->compression(), compression / 0.3f, 0.04f);
    WheelHit hit;
    ASSERT_TRUE(w->getGroundHit(hit));
    EXPECT_EQ(hit.object()->name(), "Ground");
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
    EXPECT_NEAR(hit.force, 1200.0f * 9.81f / 4.0f, 300.0f);
    Vec3 pos;
    Quat rot;
    w->getWorldPose(pos, rot);
    EXPECT_NEAR(pos.y, 0.35f, 0.01f);  // the wheel's centre one radius above the ground
  }
  EXPECT_NEAR(car.object().position().y, 0.2f + 0.3f - compression + 0.35f, 0.02f);
  EXPECT_GT(car.object().up().y, 0.999f);
  EXPECT_LT(car.speed(), 0.05f);
}

TEST_F(WheelsTest, CarAcceleratesStraightAhead) {
  ground(200);
  Car car = makeCar({0, 0.9f, 0});
  seconds(1.0f);
  car.drive(600.0f);  // 2 x 600 / 0.35 N on 1200 kg: about 2.9 units/s^2
  seconds(3.0f);
  EXPECT_NEAR(car.body->velocity().z, 3.0f * 2 * 600.0f / 0.35f / 1200.0f, 1.0f);
  EXPECT_NEAR(car.object().position().x, 0.0f, 0.05f);
  EXPECT_GT(car.wheels[2]->rpm(), 100.0f);  // rolling: about v / r turns per minute
  Vec3 p0;
  Quat r0;
  car.wheels[2]->getWorldPose(p0, r0);
  steps(3);
  Vec3 p1;
  Quat r1;
  car.wheels[2]->getWorldPose(p1, r1);
  EXPECT_GT(std::abs(glm::dot(r0, r1)), 0.0f);
  EXPECT_LT(std::abs(glm::dot(r0, r1)), 0.9999f);  // the wheel turns
}

TEST_F(WheelsTest, CarSteersInACircle) {
  ground(200);
  Car car = makeCar({0, 0.9f, 0});
  seconds(1.0f);
  car.steer(20.0f);
  car.drive(300.0f);
  float turned = 0.0f;  // radians of heading change, right turns positive
  float farthest = 0.0f;
  Vec3 heading = car.object().forward();
  for (int i = 0; i < 1000; ++i) {
    steps(1);
    const Vec3 now = car.object().forward();
    turned += std::asin(std::clamp(glm::cross(heading, now).y, -1.0f, 1.0f));
    heading = now;
    farthest = std::max(farthest, glm::length(car.object().position()));
    if (car.speed() > 6.0f) car.drive(0.0f);  // keep it slow enough to grip
  }
  EXPECT_GT(turned, 2.0f * 3.14159f);  // at least one whole circle, turning right
  // Ackermann-free radius: wheelbase / tan(20 degrees) = 7.1 units; the
  // circle's diameter bounds how far from the start the car gets.
  EXPECT_LT(farthest, 2.0f * 7.1f + 3.0f);
  EXPECT_GT(farthest, 2.0f * 7.1f - 4.0f);
}

TEST_F(WheelsTest, CarBrakesToAStop) {
  ground(300);
  Car car = makeCar({0, 0.9f, 0});
  seconds(1.0f);
  car.drive(1200.0f);
  seconds(2.5f);
  ASSERT_GT(car.speed(), 10.0f);
  car.drive(0.0f);
  car.brake(3000.0f);  // 4 x 3000 / 0.35 N: about 28 units/s^2, more than the tyres give
  seconds(3.0f);
  EXPECT_LT(car.speed(), 0.05f);
  const Vec3 stopped = car.object().position();
  seconds(1.0f);
  EXPECT_LT(glm::distance(car.object().position(), stopped), 0.01f);
  EXPECT_GT(car.object().up().y, 0.99f);
}

TEST_F(WheelsTest, ABrakeStrongerThanTheTyreLocksTheWheel) {
  // Each wheel carries about 2900 N: its tyre holds about 1000 N*m of brake.
  struct Case {
    float brake;
    bool locks;
  };
  ground(300);
  for (Case c : {Case{250.0f, false}, Case{3000.0f, true}}) {
    Car car = makeCar({0, 0.9f, 0});
    seconds(1.0f);
    car.drive(1200.0f);
    seconds(2.0f);
    car.drive(0.0f);
    car.brake(c.brake);
    steps(5);
    ASSERT_GT(car.speed(), 5.0f);
    for (WheelCollider* w : car.wheels) {
      if (c.locks) EXPECT_EQ(w->rpm(), 0.0f) << "brake " << c.brake;
      else EXPECT_GT(w->rpm(), 50.0f) << "brake " << c.brake;
    }
    // Standing, even a strong brake is no lock: nothing slides.
    car.brake(3000.0f);
    seconds(4.0f);
    ASSERT_LT(car.speed(), 0.05f);
    for (WheelCollider* w : car.wheels) EXPECT_NEAR(w->rpm(), 0.0f, 2.0f);  // 2 rpm: 0.07 units/s of creep
    world.destroy(&car.object());
    steps(1);
  }
}

TEST_F(WheelsTest, BrakedCarHoldsOnASlope) {
  struct Case {
    float brake;
    bool holds;
  };
  for (Case c : {Case{0.0f, false}, Case{2000.0f, true}}) {
    Object* slope = staticBox("Slope", {0, -0.5f, 0}, {40, 1, 40});
    slope->setEulerAngles({-15, 0, 0});  // rises towards +z
    Car car = makeCar({0, 1.1f, 0}, eulerDegrees({-15, 0, 0}));
    car.brake(c.brake);
    seconds(3.0f);
    const Vec3 settled = car.object().position();
    seconds(3.0f);
    const float slid = glm::distance(car.object().position(), settled);
    EXPECT_EQ(slid < 0.02f, c.holds) << "brake " << c.brake << " slid " << slid;
    world.destroy(slope);
    world.destroy(&car.object());
    steps(1);
  }
}

TEST_F(WheelsTest, WheelInTheAirSpinsWithItsMotor) {
  Car car = makeCar({0, 50, 0});
  car.body->is_kinematic = true;
  car.drive(100.0f);
  seconds(0.5f);
  EXPECT_FALSE(car.wheels[2]->isGrounded());
  WheelHit hit;
  EXPECT_FALSE(car.wheels[2]->getGroundHit(hit));
  EXPECT_GT(car.wheels[2]->rpm(), 10.0f);
  EXPECT_FLOAT_EQ(car.wheels[0]->rpm(), 0.0f);  // front wheels are not driven
  EXPECT_FLOAT_EQ(car.wheels[2]->compression(), 0.0f);
}

}  // namespace
}  // namespace engine::test
