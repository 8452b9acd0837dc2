// The chase camera behind a driven car: finding "Car_Driving" by name,
// sitting behind and above it, pulling in at a wall, widening with speed.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/kits/car_chase_camera.h"
#include "engine/kits/car_physics_controller.h"
#include "engine/kits/drivable_car.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"

namespace engine::test {
namespace {

class ChaseCameraTest : public ::testing::Test {
 protected:
  ChaseCameraTest() : world(options()) {
    Log::setEcho(false);
    installPhysics(world);
    Object* ground = world.createObject("Ground");
    ground->setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = Vec3(400, 1, 2000);
    Object* c = world.createObject("Main Camera");
    camera = c->addComponent<Camera>();
    chase = c->addComponent<kits::CarChaseCamera>();
  }
  static WorldOptions options() {
    WorldOptions o;
    o.assets_dir = STREETHEAT_ASSETS_DIR;
    return o;
  }
  kits::CarPhysicsController* car(const char* name = "Car_Driving", Quat heading = Quat(1, 0, 0, 0),
                                  Vec3 at = Vec3(0, 0.05f, 0)) {
    return kits::spawnDrivableCar(world, "vehicle_1", at, heading, name);
  }
  void seconds(float s) {
    for (int i = 0; i < int(s / 0.02f + 0.5f); ++i) world.frame(0.02f);
  }
  // Where the camera is, in the car's frame: x right, y up, z ahead.
  Vec3 inCarFrame(const Object& car) const { return car.inverseTransformPoint(camera->object().position()); }

  World world;
  Camera* camera = nullptr;
  kits::CarChaseCamera* chase = nullptr;
};

TEST_F(ChaseCameraTest, FindsTheDrivenCarByNameAndSitsBehindLookingAtIt) {
  car("Car_Idle", Quat(1, 0, 0, 0), Vec3(-20, 0.05f, 0));  // a parked car of another name is not followed
  seconds(0.2f);
  EXPECT_EQ(chase->currentTarget(), nullptr);
  kits::CarPhysicsController* c = car("Car_Driving", eulerDegrees({0, 90, 0}));  // facing +x
  seconds(0.5f);
  ASSERT_EQ(chase->currentTarget(), &c->object());
  c->throttle = 0.6f;
  seconds(4.0f);
  ASSERT_GT(c->speedKmh(), 40.0f);
  const Vec3 local = inCarFrame(c->object());
  EXPECT_LT(local.z, -0.6f * chase->distance) << "behind";
  EXPECT_GT(local.z, -1.25f * chase->distance) << "not left behind at a steady speed";
  EXPECT_NEAR(local.x, 0.0f, 0.5f);
  EXPECT_GT(local.y, 0.5f * chase->height);
  const Vec3 to_car = glm::normalize(c->object().position() - camera->object().position());
  EXPECT_GT(glm::dot(camera->object().forward(), to_car), 0.95f) << "looks at the car";
  // Faster is wider.
  EXPECT_GT(camera->field_of_view, chase->fov_still + 2.0f);
  EXPECT_LE(camera->field_of_view, chase->fov_fast);
}

TEST_F(ChaseCameraTest, ComesInFrontOfAWallBehindTheCarOnItsMaskOnly) {
  struct Case {
    bool wall_on_mask;
    bool blocked;
  };
  for (Case k : {Case{true, true}, Case{false, false}}) {
    kits::CarPhysicsController* c = car();
    Object* wall = world.createObject("Wall");
    wall->setLayer(kLayerWalls);
    wall->setPosition({0, 2, -3.5f});  // 3.5 m behind the car's origin, closer than 6.5
    wall->addComponent<BoxCollider>()->size = Vec3(10, 4, 0.4f);
    chase->collision_mask = k.wall_on_mask ? LayerMask::all() : ~LayerMask::layer(kLayerWalls);
    seconds(1.0f);
    EXPECT_EQ(chase->blockedByWall(), k.blocked);
    const float z = inCarFrame(c->object()).z;
    if (k.blocked) EXPECT_GT(z, -3.3f) << "in front of the wall";
    else EXPECT_LT(z, -5.5f) << "through the wall";
    world.destroy(wall);
    world.destroy(&c->object());
    seconds(0.1f);
  }
}

TEST_F(ChaseCameraTest, SwingsRoundBehindATurningCar) {
  kits::CarPhysicsController* c = car();
  seconds(0.5f);
  c->throttle = 0.4f;
  c->steer = 0.6f;
  seconds(6.0f);
  // After a long turn the camera is still behind, not at the start offset.
  const Vec3 local = inCarFrame(c->object());
  EXPECT_LT(local.z, -0.5f * chase->distance);
  EXPECT_LT(std::abs(local.x), 0.6f * chase->distance);
}

}  // namespace
}  // namespace engine::test
