// Every vehicle of the showroom, on the game's own tuning files, at full
// throttle from a standstill on a long flat road: the nine cars through
// DrivableCar's handling (assets/vehicles/handling.json), the motorbike
// through buildMotorbike with its rider (assets/vehicles/motorbike.json).
// Each must cover 200 m without rolling over or standing on its nose or
// tail, and without wandering out of its lane with the steering centred.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/core/file_system.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/kits/car_physics_controller.h"
#include "engine/kits/drivable_car.h"
#include "engine/kits/motorbike_physics_controller.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/render/content/looks.h"
#include "engine/render/content/vehicles.h"

namespace engine::kits::test {
namespace {

WorldOptions assetOptions() {
  WorldOptions o;
  o.assets_dir = STREETHEAT_ASSETS_DIR;
  return o;
}

// The worst a run came to, in degrees and metres.
struct Excursion {
  float roll = 0;      // |angle of the right axis out of the ground plane|
  float pitch = 0;     // |angle of the forward axis out of the ground plane|
  float heading = 0;   // |yaw away from +z|
  float drift = 0;     // |x|: sideways from the line it started on
  float distance = 0;  // along +z from the start
  float seconds = 0;   // to cover the distance
};

float degreesOutOfPlane(const Vec3& axis) { return glm::degrees(std::asin(std::clamp(axis.y, -1.0f, 1.0f))); }

MotorbikeTuning shippedBikeTuning() {
  MotorbikeTuning tuning;
  std::string error;
  EXPECT_TRUE(loadMotorbikeTuning(FileSystem::real(), std::string(STREETHEAT_ASSETS_DIR) + "/vehicles/motorbike.json",
                                  "motorbike", tuning, error))
      << error;
  return tuning;
}

class ShowroomRun : public ::testing::Test {
 protected:
  ShowroomRun() : world(assetOptions()) {
    Log::setEcho(false);
    Log::clear();
    installPhysics(world);
    Object* ground = world.createObject("Road");
    ground->setPosition({0, -0.5f, 400});
    ground->addComponent<BoxCollider>()->size = {60, 1, 1000};
  }

  // The vehicle of showroom slot `slot` standing at the origin facing +z,
  // with its throttle hook: full throttle from now on.
  Object* spawn(const std::string& slot) {
    const VehicleSpec* spec = findVehicle(slot);
    EXPECT_NE(spec, nullptr) << slot;
    if (!spec) return nullptr;
    if (spec->kind == VehicleKind::Motorbike) {
      PersonLookData rider;
      Object* root = buildMotorbike(world, *spec, shippedBikeTuning(), &rider);
      auto* bike = root->getComponent<MotorbikePhysicsController>();
      full_throttle = [bike] { bike->throttle = 1.0f; };
      return root;
    }
    CarPhysicsController* car = spawnDrivableCar(world, slot, Vec3(0, 0.05f, 0));
    EXPECT_NE(car, nullptr) << slot;
    if (!car) return nullptr;
    full_throttle = [car] { car->throttle = 1.0f; };
    return &car->object();
  }

  Excursion run(Object& o, float metres, float time_limit) {
    for (int i = 0; i < 50; ++i) step();  // 1 s settling on the springs
    const Vec3 start = o.position();
    full_throttle();
    Excursion e;
    while (e.distance < metres && e.seconds < time_limit) {
      step();
      e.seconds += world.time().fixedDeltaTime;
      e.distance = o.position().z - start.z;
      e.roll = std::max(e.roll, std::abs(degreesOutOfPlane(o.right())));
      e.pitch = std::max(e.pitch, std::abs(degreesOutOfPlane(o.forward())));
      e.heading = std::max(e.heading, std::abs(glm::degrees(std::atan2(o.forward().x, o.forward().z))));
      e.drift = std::max(e.drift, std::abs(o.position().x - start.x));
    }
    return e;
  }
  void step() { world.frame(world.time().fixedDeltaTime); }

  World world;
  std::function<void()> full_throttle;
};

TEST_F(ShowroomRun, EveryShowroomVehicleDrivesTwoHundredMetresUprightAndStraight) {
  ASSERT_EQ(playerVehicles().size(), 10u);
  struct Case {
    const char* slot;
    float roll, pitch, heading, drift;  // degrees, degrees, degrees, m
  };
  // A car squats under full throttle by a degree or two; six would be its
  // nose in the air. The bike balances itself (its controller steers to hold
  // it up), so it may lean a little more, and it lifts its front wheel at
  // full throttle in the low gears but holds that wheelie under its tuning's
  // limit.
  constexpr float kCarRoll = 3, kCarPitch = 6, kHeading = 3, kDrift = 1.5f;
  const float bike_pitch = shippedBikeTuning().wheelie_limit_deg + 1.0f;
  const Case cases[] = {
      {"vehicle_1", kCarRoll, kCarPitch, kHeading, kDrift},
      {"vehicle_2", kCarRoll, kCarPitch, kHeading, kDrift},
      {"vehicle_3", kCarRoll, kCarPitch, kHeading, kDrift},
      {"vehicle_4", kCarRoll, kCarPitch, kHeading, kDrift},
      {"vehicle_5", kCarRoll, kCarPitch, kHeading, kDrift},
      {"vehicle_6", kCarRoll, kCarPitch, kHeading, kDrift},
      {"vehicle_7", kCarRoll, kCarPitch, kHeading, kDrift},
      {"vehicle_8", kCarRoll, kCarPitch, kHeading, kDrift},
      {"vehicle_9", kCarRoll, kCarPitch, kHeading, kDrift},
      {"vehicle_10", 5, bike_pitch, kHeading, kDrift},
  };
  for (const Case& c : cases) {
    const VehicleSpec* spec = findVehicle(c.slot);
    ASSERT_NE(spec, nullptr) << c.slot;
    SCOPED_TRACE(std::string(c.slot) + " (" + spec->display_name + ")");
    Object* o = spawn(c.slot);
    ASSERT_NE(o, nullptr);
    // 200 m from a standstill within 30 s: 24 km/h on average, far below
    // what the slowest of them (the van) manages.
    const Excursion e = run(*o, 200.0f, 30.0f);
    EXPECT_GE(e.distance, 200.0f) << "only " << e.distance << " m in " << e.seconds << " s";
    EXPECT_LT(e.roll, c.roll) << "rolled";
    EXPECT_LT(e.pitch, c.pitch) << "pitched (a wheelie or its nose down)";
    EXPECT_LT(e.heading, c.heading) << "turned off its line with the steering centred";
    EXPECT_LT(e.drift, c.drift) << "left its lane";
    EXPECT_GT(o->up().y, 0.99f) << "upright at the end";
    world.destroy(o);
    step();
  }
  EXPECT_EQ(Log::count(LogLevel::Error), 0u);
}

}  // namespace
}  // namespace engine::kits::test
