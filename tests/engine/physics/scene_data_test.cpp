// Physics components and layer masks read from scene data.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/registry.h"
#include "physics_fixture.h"

namespace engine::test {

// Parses small scenes from inline JSON, loads them by name and checks both the component fields
// and how the loaded shapes behave. The first test reads fields back, runs the simulation for two
// seconds, then casts rays at the result. The second feeds in an unknown layer name and expects
// the load to fail with a useful log. MaskHolder exists to give a layer mask a field that scene
// data can fill.
struct MaskHolder : Behaviour {
  LayerMask ground;
};

// The JSON key "ground" reaches the member through this name, and the failed-load test looks for
// the same name in the error log.
ENGINE_REGISTER(MaskHolder) { t.field("ground", &MaskHolder::ground); }

namespace {

using SceneDataTest = PhysicsTest;

TEST_F(SceneDataTest, ComponentsAndMasksComeFromSceneFiles) {
  world.scenes().addScene("Yard", nlohmann::json::parse(R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "layer": 9,
     "components": [{"type": "BoxCollider", "size": [50, 1, 50], "friction": 0.5}]},
    {"name": "Crate", "position": [0, 3, 0],
     "components": [{"type": "BoxCollider", "center": [0, 0.5, 0]},
                    {"type": "RigidBody", "mass": 2, "drag": 0.1, "constraints": 112,
                     "collision_detection": 1}]},
    {"name": "Zone", "position": [5, 0, 0],
     "components": [{"type": "SphereCollider", "radius": 2, "is_trigger": true}]},
    {"name": "Post", "position": [-5, 1, 0],
     "components": [{"type": "CapsuleCollider", "radius": 0.2, "height": 3, "direction": 1}]},
    {"name": "Ramp", "components": [{"type": "MeshCollider",
      "vertices": [[10, 0, 0], [12, 0, 0], [12, 1, 2]], "indices": [0, 2, 1]}]},
    {"name": "Wheel", "position": [0, 10, 10],
     "components": [{"type": "WheelCollider", "radius": 0.4, "suspension_distance": 0.2,
                     "motor_torque": 10, "steer_angle": 5}]},
    {"name": "Probe", "components": [{"type": "MaskHolder", "ground": ["Default", "Terrain", 12]}]}
  ]})"));
  ASSERT_TRUE(world.loadSceneNow("Yard"));
  Object* crate = world.find("Crate");
  ASSERT_NE(crate, nullptr);
  auto* rb = crate->getComponent<RigidBody>();
  EXPECT_FLOAT_EQ(rb->mass, 2.0f);
  EXPECT_EQ(rb->constraints, kFreezeRotation);
  EXPECT_EQ(rb->collision_detection, int(CollisionDetection::Continuous));
  EXPECT_EQ(world.find("Zone")->getComponent<SphereCollider>()->is_trigger, true);
  EXPECT_FLOAT_EQ(world.find("Wheel")->getComponent<WheelCollider>()->steer_angle, 5.0f);
  // A mask entry may be a layer name or a plain number. "Default" sets bit 0, "Terrain" bit 9 and
  // 12 sets bit 12, which gives 1 + 512 + 4096 = 4609.
  EXPECT_EQ(world.find("Probe")->getComponent<MaskHolder>()->ground.value,
            (1u << 0) | (1u << 9) | (1u << 12));
  seconds(2.0f);
  EXPECT_NEAR(crate->position().y, 0.0f, 0.03f);  // its box sits half a unit above its origin
  RaycastHit hit;
  // At x 11.5, z 1 the ramp's triangle is 0.5 high, above the ground's top at 0, so the ray meets
  // the ramp first.
  ASSERT_TRUE(physics->raycast({11.5f, 5, 1}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.object()->name(), "Ramp");
  // The crate has settled right under this ray, so hitting the ground shows that the mask skips
  // everything outside layer 9.
  ASSERT_TRUE(physics->raycast({0, 5, 0}, {0, -1, 0}, hit, 10.0f, LayerMask::layer(9)));
  EXPECT_EQ(hit.object()->name(), "Ground");
}

// One unknown name fails the whole load, even though "Default" beside it is valid.
TEST_F(SceneDataTest, BadLayerNameStopsTheLoadNamingTheField) {
  world.scenes().addScene("Bad", nlohmann::json::parse(R"({"objects": [
    {"name": "Probe", "components": [{"type": "MaskHolder", "ground": ["Default", "Lava"]}]}
  ]})"));
  EXPECT_FALSE(world.loadSceneNow("Bad"));
  EXPECT_TRUE(Log::contains(LogLevel::Error, "ground"));
  EXPECT_TRUE(Log::contains(LogLevel::Error, "no layer named 'Lava'"));
}

}  // namespace
}  // namespace engine::test
