// The rev counter reading the driven car: gear, speed and the ring's share
// of the redline, "R" in reverse, a resting gauge without a car.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/kits/car_physics_controller.h"
#include "engine/kits/drivable_car.h"
#include "engine/kits/rev_counter.h"
#include "engine/physics/physics.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_rect.h"

namespace engine::test {
namespace {

// Runs one car on a flat box collider under real physics and checks the gauge against the car's
// own readings: with no car, idling, at full throttle, reversing, and after the car is destroyed.
// Simulated time moves only through the frames helper, so each check sees what the last frame left
// on the gauge. The phases depend on their order, because each starts from the speed and gear the
// one before it reached.
WorldOptions assetOptions() {
  WorldOptions o;
  o.assets_dir = STREETHEAT_ASSETS_DIR;
  return o;
}

TEST(RevCounter, ShowsTheDrivenCarsGearSpeedAndRevs) {
  Log::setEcho(false);
  World world(assetOptions());
  installPhysics(world);
  Object* ground = world.createObject("Ground");
  ground->setPosition({0, -0.5f, 0});
  ground->addComponent<BoxCollider>()->size = Vec3(100, 1, 1000);
  Object* gauge = world.createObject("RevCounter");
  gauge->addComponent<ui::UiRect>()->size = {220, 220};
  auto* rev = gauge->addComponent<kits::RevCounter>();
  ASSERT_NE(gauge->findChild("Rpm"), nullptr);
  const ui::Image* ring = gauge->findChild("Rpm")->getComponent<ui::Image>();
  auto frames = [&](float s) {
    // Adding 0.5 rounds to the nearest count, so a quotient just under 5 for 0.1 s still gives 5
    // frames.
    for (int i = 0; i < int(s / 0.02f + 0.5f); ++i) world.frame(0.02f);
  };

  frames(0.1f);
  EXPECT_EQ(rev->gearText(), "-") << "no car yet";
  EXPECT_EQ(rev->speedText(), "0");
  EXPECT_FLOAT_EQ(ring->fill_amount, 0.0f);

  kits::CarPhysicsController* car =
      kits::spawnDrivableCar(world, "vehicle_7", Vec3(0, 0.05f, -400), Quat(1, 0, 0, 0), "Car_Driving");
  frames(1.0f);
  EXPECT_EQ(rev->gearText(), "1");
  EXPECT_NEAR(rev->shownRpm(), car->tuning().idle_rpm, 60.0f);

  car->throttle = 1.0f;
  frames(6.0f);
  // Without an upshift, a gauge stuck on the earlier "1" would pass the next check.
  ASSERT_GE(car->gear(), 2);
  EXPECT_EQ(rev->gearText(), std::to_string(car->gear()));
  EXPECT_EQ(rev->speedText(), std::to_string(int(std::lround(car->speedKmh()))));
  // Redline fills half the ring: 80% of redline expects 0.4.
  EXPECT_NEAR(ring->fill_amount, 0.5f * car->rpm() / car->redlineRpm(), 0.01f);
  EXPECT_GT(ring->fill_amount, 0.2f);

  car->throttle = 0.0f;
  car->brake = 1.0f;
  frames(6.0f);
  EXPECT_TRUE(car->reversing());
  EXPECT_EQ(rev->gearText(), "R");

  // The car gone, the gauge rests.
  world.destroy(&car->object());
  frames(0.1f);
  EXPECT_EQ(rev->gearText(), "-");
  EXPECT_FLOAT_EQ(ring->fill_amount, 0.0f);
}

}  // namespace
}  // namespace engine::test
