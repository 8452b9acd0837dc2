// The chase camera, follower wheels and the towed wagon, stepped with the
// physics step (0.02 s).
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "state/shared_state.h"
#include "vehicles/camera_follow.h"
#include "vehicles/quadbikes_wheels.h"
#include "vehicles/swt_wagon.h"

namespace {

constexpr float kStep = 0.02f;  // s: one physics step a frame

void expectNear(const engine::Vec3& a, const engine::Vec3& b, float tol, const std::string& what) {
  EXPECT_LT(glm::length(a - b), tol) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                     << ", " << b.y << ", " << b.z << ")";
}

class FollowersTest : public ::testing::Test {
 protected:
  FollowersTest() { state::resetSharedState(); }
  void steps(int n) {
    for (int i = 0; i < n; ++i) world.frame(kStep);
  }
  engine::World world;
};

TEST_F(FollowersTest, TheChaseCameraKeepsItsWorldOffsetWhateverTheHeading) {
  for (float heading : {0.0f, 37.0f, 90.0f, 180.0f, 270.0f}) {
    engine::Object* car = world.createObject("Car_Driving");
    car->setPosition({5, 0.5f, -3});
    car->setEulerAngles({0, heading, 0});
    engine::Object* cam = world.createObject("Camera");
    // 10 behind and 3 above the car, in the car's own frame.
    const engine::Vec3 offset = car->rotation() * engine::Vec3(0, 3, -10);
    cam->setPosition(car->position() + offset);
    auto* follow = cam->addComponent<CameraFollow>();
    follow->carTransform = engine::ObjectRef(car);
    steps(150);
    const std::string what = "heading " + std::to_string(heading);
    expectNear(follow->absoluteInitCameraPosition, offset, 1e-5f, what);
    expectNear(follow->initialCarPosition, car->position(), 1e-5f, what);
    expectNear(cam->position(), car->position() + offset, 1e-4f, what);
    // It has turned to look at the car, level with world up.
    EXPECT_GT(glm::dot(cam->forward(), glm::normalize(-offset)), 0.9999f) << what;
    EXPECT_NEAR(cam->right().y, 0.0f, 1e-4f) << what;
    // The car turns a quarter and drives 20 m: the offset stays in world axes.
    car->setEulerAngles({0, heading + 90.0f, 0});
    car->setPosition(car->position() + engine::Vec3(20, 0, 0));
    steps(1);
    // One step goes followSpeed x dt = 4 % of the way.
    expectNear(cam->position(), car->position() + offset - 0.96f * engine::Vec3(20, 0, 0), 1e-3f, what);
    steps(400);
    expectNear(cam->position(), car->position() + offset, 1e-3f, what);
    world.destroy(car);
    world.destroy(cam);
    steps(1);
  }
}

TEST_F(FollowersTest, WithoutACarTheCameraStaysPut) {
  engine::Object* cam = world.createObject("Camera");
  cam->setPosition({1, 2, 3});
  cam->addComponent<CameraFollow>();
  steps(10);
  EXPECT_EQ(cam->position(), engine::Vec3(1, 2, 3));
}

TEST_F(FollowersTest, AFollowerWheelCopiesTheLocalRotationOfItsReference) {
  engine::Object* quad = world.createObject("Quad");
  quad->setEulerAngles({0, 45, 0});
  engine::Object* steered = world.createObject("Wheel_FL", quad);
  engine::Object* visible = world.createObject("Wheel_FL_Mesh", world.createObject("Body", quad));
  visible->parent()->setLocalEulerAngles({0, 10, 0});  // another parent: local, not world, is copied
  visible->addComponent<Quadbikes_Wheels>()->reference_for_rotation = engine::ObjectRef(steered);
  for (engine::Vec3 euler : {engine::Vec3(0, 25, 0), engine::Vec3(80, -30, 0), engine::Vec3(0, 0, 0)}) {
    steered->setLocalEulerAngles(euler);
    steps(1);
    EXPECT_GT(std::abs(glm::dot(visible->localRotation(), steered->localRotation())), 1.0f - 1e-6f);
  }
}

TEST_F(FollowersTest, TheWagonSlidesAlongXOnlyAndFacesItsCoupling) {
  struct Case {
    engine::Vec3 coupling;  // where the coupled part stands
    engine::Vec3 after_one_step;
  };
  // Speed 10 x 0.02 s: a fifth of the way along x in one step.
  for (Case c : {Case{{4, 1, 6}, {0.8f, 0, 0}}, Case{{0, 0, 9}, {0, 0, 0}}, Case{{-5, 2, -3}, {-1, 0, 0}}}) {
    engine::Object* truck = world.createObject("Truck");
    truck->setPosition(c.coupling);
    engine::Object* wagon = world.createObject("Wagon");
    wagon->addComponent<SwtWagon>()->TargetConnection = engine::ObjectRef(truck);
    steps(1);
    expectNear(wagon->position(), c.after_one_step, 1e-5f, "first step");
    steps(200);
    expectNear(wagon->position(), {c.coupling.x, 0, 0}, 1e-4f, "settled");
    const engine::Vec3 to = c.coupling - wagon->position();
    EXPECT_GT(glm::dot(wagon->forward(), glm::normalize(to)), 0.9999f);
    world.destroy(truck);
    world.destroy(wagon);
    steps(1);
  }
}

TEST_F(FollowersTest, AWagonWhoseCouplingMovesAlongZNeverMoves) {
  engine::Object* truck = world.createObject("Truck");
  truck->setPosition({2, 0, 5});
  engine::Object* wagon = world.createObject("Wagon");
  wagon->setPosition({2, 0, 0});
  wagon->addComponent<SwtWagon>()->TargetConnection = engine::ObjectRef(truck);
  for (int i = 0; i < 100; ++i) {
    truck->setPosition({2, 0, 5.0f + 0.3f * float(i)});
    steps(1);
    EXPECT_EQ(wagon->position(), engine::Vec3(2, 0, 0));
  }
}

}  // namespace
