// The motorbike ridden along the generated city's avenue by day, seen
// through each view of its camera, leaning through a turn and thrown off in
// a crash: written to docs/screenshots (GL, under xvfb-run).
#include <gtest/gtest.h>


#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/city/city_generator.h"
#include "engine/city/city_visuals.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/kits/moto_camera.h"
#include "engine/kits/motorbike_physics_controller.h"
#include "engine/kits/motorbike_rider.h"
#include "engine/physics/physics.h"
#include "engine/platform/sdl_platform.h"
#include "engine/render/camera.h"
#include "engine/render/content/looks.h"
#include "engine/render/content/vehicles.h"
#include "engine/render/render.h"
#include "engine/render/renderer.h"
#include "tests/integration/menus/screenshot_check.h"

namespace engine::city {
namespace {

// Many colours, light and dark: a scene, not a cleared screen.
void expectAPicture(const std::filesystem::path& file) {
  const screenshot_check::ImageStats s = screenshot_check::measure(file);
  ASSERT_GT(s.width, 0) << file;
  EXPECT_GT(s.colours, 200u) << file;
  EXPECT_GT(s.luminance_spread, 12.0) << file;
}

TEST(MotorbikeShots, RiddenOnTheAvenueInEveryViewLeaningAndCrashing) {
  Log::setEcho(false);
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run -a)";
  SdlPlatformOptions o;
  o.hidden = true;
  o.vsync = false;
  o.window = {1280, 720};
  o.frame_rate = 0;
  SdlPlatform platform(o);
  if (!platform.ok()) GTEST_SKIP() << "no GL context: " << platform.error();
  const std::filesystem::path dir = std::filesystem::path(STREETHEAT_SOURCE_DIR) / "docs" / "screenshots";

  const CityPlan plan = generateCity(defaultCityDescription(), 7);
  const Road* avenue = nullptr;
  for (const Road& r : plan.roads)
    if (r.kind == RoadKind::Avenue && (!avenue || glm::length(r.end - r.start) > glm::length(avenue->end - avenue->start)))
      avenue = &r;
  ASSERT_TRUE(avenue);
  const Vec3 along = glm::normalize(avenue->end - avenue->start);
  const Vec3 side(along.z, 0, -along.x);

  WorldOptions wo;
  wo.assets_dir = STREETHEAT_ASSETS_DIR;
  auto world = std::make_unique<World>(wo);
  installPhysics(*world);
  Renderer& r = installRenderer(*world, platform);
  ASSERT_TRUE(buildCityVisuals(*world, plan, false));
  // The road surface to ride on, level with the streets (the look has no
  // colliders of its own).
  Object* road = world->createObject("Road");
  road->setPosition({0, -0.5f, 0});
  road->addComponent<BoxCollider>()->size = {4000.0f, 1.0f, 4000.0f};

  const Vec3 start = avenue->start + along * 10.0f + side * (avenue->width * 0.12f);
  PersonLookData look;
  if (const PersonLookData* l = personLooks(*world).look("player")) look = *l;
  Object* bike_root = kits::buildMotorbike(*world, *findVehicle("motorbike"), kits::MotorbikeTuning{}, &look);
  bike_root->setPositionAndRotation(start, glm::angleAxis(std::atan2(along.x, along.z), kUp));
  auto* bike = bike_root->getComponent<kits::MotorbikePhysicsController>();
  Object* cam_object = world->createObject("Camera_Moto");
  cam_object->setTag("MainCamera");
  auto* cam = cam_object->addComponent<Camera>();
  cam->near_clip = 0.1f;
  cam->far_clip = 1500.0f;
  auto* moto_cam = cam_object->addComponent<kits::MotoCamera>();
  moto_cam->target = bike_root;

  const float dt = world->time().fixedDeltaTime;
  auto frames = [&](float seconds, float speed, float steer) {
    for (int i = 0; i < int(seconds / dt + 0.5f); ++i) {
      bike->throttle = std::clamp((speed - bike->speed()) * 0.5f, 0.0f, 1.0f);
      bike->brake = std::clamp((bike->speed() - speed) * 0.3f, 0.0f, 1.0f);
      bike->steer_input = steer;
      platform.pumpEvents(*world);
      world->frame(dt);
    }
  };
  // Only the frames that are kept are drawn (the camera is off in between),
  // so the run takes seconds under a software GL.
  cam->setEnabled(false);
  auto shot = [&](const std::string& name) {
    cam->setEnabled(true);
    platform.pumpEvents(*world);
    world->frame(0.0f);  // a frame of no time: nothing moves
    cam->setEnabled(false);
    const std::filesystem::path file = dir / ("Motorbike_" + name + ".png");
    std::string error;
    ASSERT_TRUE(screenshot(*world, file, &error)) << error;
    expectAPicture(file);
  };

  frames(4.0f, 14.0f, 0.0f);  // up to speed, straight down the avenue
  ASSERT_FALSE(bike->crashed());
  for (const char* view : {"Chase_Near", "Chase_Far", "Low_Side", "First_Person"}) {
    frames(0.6f, 14.0f, 0.0f);
    shot(view);
    moto_cam->CameraSwitch();
  }
  // A left-hand bend across the avenue, seen from behind.
  moto_cam->view = 0;
  frames(1.0f, 12.0f, -0.5f);
  EXPECT_LT(bike->lean(), -15.0f);
  shot("Lean");
  frames(0.5f, 12.0f, 0.5f);
  frames(0.5f, 12.0f, 0.0f);
  // Thrown off: the chase camera follows the rider sliding down the road,
  // the bike on its side behind.
  moto_cam->view = 1;
  bike->crash(0.0f);
  frames(2.0f, 0.0f, 0.0f);
  ASSERT_TRUE(bike->riderComponent()->thrown());
  EXPECT_GT(std::abs(bike->lean()), 45.0f);
  shot("Crash");
  r.releaseGl();
}

}  // namespace
}  // namespace engine::city
