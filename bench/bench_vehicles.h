#pragma once
// Set-up shared by the vehicle benchmarks (bench_car, bench_moto,
// bench_city_vehicles): a world that reads the game's assets (the cars'
// handling.json, the motorbike's tuning file), a flat ground box to drive on,
// and the motorbike on its shipped tuning.
#include <string>

#include "engine/core/file_system.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/kits/motorbike_physics_controller.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/render/content/looks.h"
#include "engine/render/content/vehicles.h"

namespace benchvehicles {

inline engine::WorldOptions assetOptions() {
  engine::WorldOptions o;
  o.assets_dir = STREETHEAT_ASSETS_DIR;
  return o;
}

// A world with physics and a flat box ground whose top is at y = 0.
struct FlatGround {
  engine::World world{assetOptions()};
  // `centre` and `size` of the ground box, metres (x and z; 1 m thick).
  FlatGround(engine::Vec3 centre, float width, float length) {
    engine::Log::setEcho(false);
    engine::installPhysics(world);
    engine::Object* ground = world.createObject("Ground");
    ground->setPosition({centre.x, -0.5f, centre.z});
    ground->addComponent<engine::BoxCollider>()->size = engine::Vec3(width, 1, length);
  }
  // One frame of exactly one physics step.
  void step() { world.frame(world.time().fixedDeltaTime); }
  float dt() const { return world.time().fixedDeltaTime; }
};

// The motorbike's tuning as the game ships it (assets/vehicles/motorbike.json).
inline engine::kits::MotorbikeTuning shippedMotorbikeTuning() {
  engine::kits::MotorbikeTuning tuning;
  std::string error;
  if (!engine::kits::loadMotorbikeTuning(engine::FileSystem::real(),
                                         std::string(STREETHEAT_ASSETS_DIR) + "/vehicles/motorbike.json",
                                         "motorbike", tuning, error))
    engine::Log::error(error);
  return tuning;
}

// A motorbike on the shipped tuning standing at `at` facing `rotation`,
// with its animated rider when `rider` is set.
inline engine::kits::MotorbikePhysicsController* spawnMotorbike(engine::World& world, const engine::Vec3& at,
                                                                const engine::Quat& rotation = engine::Quat(1, 0, 0, 0),
                                                                bool rider = true) {
  static const engine::kits::MotorbikeTuning tuning = shippedMotorbikeTuning();
  engine::PersonLookData look;
  engine::Object* root =
      engine::kits::buildMotorbike(world, *engine::findVehicle("motorbike"), tuning, rider ? &look : nullptr);
  root->setPositionAndRotation(at, rotation);
  return root->getComponent<engine::kits::MotorbikePhysicsController>();
}

}  // namespace benchvehicles
