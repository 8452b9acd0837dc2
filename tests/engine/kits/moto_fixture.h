#pragma once
// A motorbike on a long flat road for the kit's tests: the motorbike
// VehicleSpec built by buildMotorbike, optionally with its rider, on a
// 800 x 800 m ground box; frames of exactly one physics step.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/kits/motorbike_physics_controller.h"
#include "engine/kits/motorbike_rider.h"
#include "engine/physics/physics.h"
#include "engine/render/content/looks.h"
#include "engine/render/content/vehicles.h"

namespace engine::kits::test {

inline WorldOptions motoWorldOptions() {
  WorldOptions o;
  o.assets_dir = STREETHEAT_ASSETS_DIR;
  return o;
}

class MotoTest : public ::testing::Test {
 protected:
  MotoTest() : world(motoWorldOptions()) {
    Log::setEcho(false);
    Log::clear();
    installPhysics(world);
    Object* ground = world.createObject("Ground");
    ground->setPosition({0, -0.5f, 300});
    ground->addComponent<BoxCollider>()->size = {800, 1, 800};
  }

  MotorbikePhysicsController* makeBike(bool with_rider = false, Vec3 at = Vec3(0.0f),
                                       float heading_deg = 0.0f) {
    const VehicleSpec* spec = findVehicle("motorbike");
    EXPECT_TRUE(spec);
    if (!spec) return nullptr;
    PersonLookData look;
    Object* root = buildMotorbike(world, *spec, MotorbikeTuning{}, with_rider ? &look : nullptr);
    root->setPositionAndRotation(at, glm::angleAxis(glm::radians(heading_deg), kUp));
    bike = root->getComponent<MotorbikePhysicsController>();
    return bike;
  }

  void steps(int n) {
    for (int i = 0; i < n; ++i) world.frame(world.time().fixedDeltaTime);
  }
  void seconds(float s) { steps(int(s / world.time().fixedDeltaTime + 0.5f)); }

  // Holds `speed` m/s with the throttle and the brake (a rider's right hand).
  void cruise(float speed) {
    const float error = speed - bike->speed();
    bike->throttle = std::clamp(error * 0.5f, 0.0f, 1.0f);
    bike->brake = std::clamp(-error * 0.3f, 0.0f, 1.0f);
  }

  Object& root() const { return bike->object(); }

  World world;
  MotorbikePhysicsController* bike = nullptr;
};

}  // namespace engine::kits::test
