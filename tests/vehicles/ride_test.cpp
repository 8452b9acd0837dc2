// The character rides a drivable vehicle of its family: it walks into the
// entry volume, gets on with the enter button, is carried on the seat while
// the vehicle drives, and gets off to the vehicle's left.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "player/third_person_controller.h"
#include "vehicles/vehicle.h"

using json = nlohmann::json;
using engine::Vec3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class RideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setEcho(false);
    engine::installPhysics(world);
  }

  void open(const std::string& model) {
    const json ground = {{"name", "Ground"},
                         {"layer", 9},
                         {"position", {0, -0.5, 0}},
                         {"components", {{{"type", "BoxCollider"}, {"size", {400, 1, 400}}}}}};
    const json player = {{"name", "Player"},
                         {"tag", "Player"},
                         {"layer", 3},
                         {"position", {1.6, 0, 0}},
                         {"components",
                          {{{"type", "RigidBody"}, {"mass", 125}, {"constraints", 112}},
                           {{"type", "CapsuleCollider"}, {"center", {0, 0.9, 0}}, {"radius", 0.3}, {"height", 1.8}},
                           {{"type", "ThirdPersonController"},
                            {"WhatIsGround", {"Default", "Terrain", "Walls"}},
                            {"GroundCheckSize", 0.3}}}}};
    const json vehicle = {{"name", "Ride"},
                          {"position", {3.0, 0.2, 0}},
                          {"components", {{{"type", "Vehicle"}}, {{"type", "VehicleRig"}, {"model", model}}}}};
    world.scenes().addScene("Ride", {{"objects", {ground, vehicle, player}}});
    ASSERT_TRUE(world.loadSceneNow("Ride"));
    pc = world.find("Player")->getComponent<ThirdPersonController>();
    car = world.find("Ride")->getComponent<Vehicle>();
    ASSERT_TRUE(pc && car);
  }
  void run(float seconds) {
    for (int i = 0, n = int(seconds / kFrame + 0.5f); i < n; ++i) {
      world.frame(kFrame);
      world.input().beginFrame();
    }
  }
  void press(engine::Key k) {
    world.input().setKey(k, true);
    run(kFrame);
    world.input().setKey(k, false);
    run(kFrame);
  }

  engine::World world;
  ThirdPersonController* pc = nullptr;
  Vehicle* car = nullptr;
};

TEST_F(RideTest, GetOnDriveAndGetOffToTheLeft) {
  struct Case { const char* model; float offset; };
  for (const Case c : {Case{"car_sedan", 1.2f}, Case{"motorbike", 0.5f}}) {
    SCOPED_TRACE(c.model);
    open(c.model);
    run(0.5f);
    ASSERT_TRUE(pc->ToEnterVehicle) << "standing in the entry volume";
    EXPECT_EQ(pc->VehicleInArea.get(), car);

    press(engine::Key::F);
    EXPECT_TRUE(pc->IsDriving);
    EXPECT_FALSE(pc->ToEnterVehicle);
    EXPECT_TRUE(car->IsOn);
    EXPECT_TRUE(pc->object().getComponent<engine::Collider>()->is_trigger.get());
    EXPECT_FALSE(pc->rb->use_gravity);

    const float start_z = car->object().position().z;
    world.input().setKey(engine::Key::W, true);
    run(3.0f);
    world.input().setKey(engine::Key::W, false);
    EXPECT_GT(car->object().position().z - start_z, 5.0f) << "the ridden vehicle drives";
    EXPECT_LT(glm::distance(pc->object().position(), car->PlayerLocation->position()), 0.3f)
        << "carried on the seat";

    run(2.0f);  // roll to a stop on the friction brake
    press(engine::Key::F);
    EXPECT_FALSE(pc->IsDriving);
    EXPECT_FALSE(car->IsOn);
    EXPECT_FALSE(pc->object().getComponent<engine::Collider>()->is_trigger.get());
    const Vec3 left_of_car = car->object().position() - car->object().right() * c.offset;
    EXPECT_LT(glm::distance(Vec3(pc->object().position().x, 0, pc->object().position().z),
                            Vec3(left_of_car.x, 0, left_of_car.z)),
              0.4f);
  }
}

}  // namespace
