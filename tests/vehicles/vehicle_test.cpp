// The character family's drivable vehicle on a flat test ground: wheel
// control, speed limit, steering rates, lean, overturn recovery, the crash
// kill and the collision copy.
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_rig.h"

#include <gtest/gtest.h>

#include "engine/core/game_math.h"
#include "engine/core/input.h"
#include "engine/physics/mesh_collider.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "player/mesh_collider_correct.h"
#include "player/third_person_controller.h"
#include "tests/engine/physics/physics_fixture.h"

namespace {
using engine::Object;
using engine::Vec3;

class VehicleTest : public engine::test::PhysicsTest {
 protected:
  // A 1200 kg car on four wheels (front left, front right, rear left, rear right).
  Vehicle* makeCar(Vec3 pos, engine::Quat rot = engine::Quat(1, 0, 0, 0)) {
    Object* root = world.createObject("Car");
    root->setLayer(0);
    root->setPositionAndRotation(pos, rot);
    Object* shell = world.createObject("Body", root);
    shell->addComponent<engine::BoxCollider>()->size = {1.8f, 0.6f, 4.0f};
    Object* com = world.createObject("COM", root);
    com->setLocalPosition({0, -0.3f, 0});
    auto* rb = root->addComponent<engine::RigidBody>();
    rb->mass = 1200.0f;
    auto* v = root->addComponent<Vehicle>();
    v->CenterOfMassPosition = com;
    v->WhatIsGround = engine::LayerMask::all();
    const Vec3 mounts[4] = {{0.85f, -0.2f, 1.3f}, {-0.85f, -0.2f, 1.3f},
                            {0.85f, -0.2f, -1.3f}, {-0.85f, -0.2f, -1.3f}};
    for (int i = 0; i < 4; ++i) {
      Object* w = world.createObject("Wheel" + std::to_string(i), root);
      w->setLocalPosition(mounts[i]);
      auto* wheel = w->addComponent<engine::WheelCollider>();
      wheel->radius = 0.35f;
      wheel->suspension_distance = 0.3f;
      v->WheelColliders.push_back(wheel);
      v->Wheels.push_back(world.createObject("Visible" + std::to_string(i), root));
    }
    return v;
  }

  // A motorcycle: body pivot and lean node as the scene data sets them up.
  Vehicle* makeBike(Vec3 pos) {
    Object* root = world.createObject("Bike");
    root->setPosition(pos);
    root->addComponent<engine::BoxCollider>()->size = {0.4f, 0.6f, 1.8f};
    Object* com = world.createObject("COM", root);
    com->setLocalPosition({0, -0.2f, 0});
    Object* pivot = world.createObject("BodyPivot", root);
    Object* lean = world.createObject("RotZ", pivot);
    auto* rb = root->addComponent<engine::RigidBody>();
    rb->mass = 200.0f;
    auto* v = root->addComponent<Vehicle>();
    v->TypeOfVehicle = VehicleType::Motorcycle;
    v->CenterOfMassPosition = com;
    v->MotorcycleBodyPivot = pivot;
    v->MotorcycleRotZ = lean;
    v->WhatIsGround = engine::LayerMask::all();
    for (float z : {0.7f, -0.7f}) {
      Object* w = world.createObject(z > 0 ? "Front" : "Rear", root);
      w->setLocalPosition({0, -0.2f, z});
      auto* wheel = w->addComponent<engine::WheelCollider>();
      wheel->radius = 0.3f;
      wheel->suspension_distance = 0.2f;
      wheel->spring = 12000.0f;
      wheel->damper = 1500.0f;
      v->WheelColliders.push_back(wheel);
    }
    return v;
  }

  // Presses or releases a key and lets the vehicles read it in a frame too
  // short for a physics step, so the next step drives with it.
  void hold(engine::Key key, bool down) {
    world.input().setKey(key, down);
    world.frame(1e-4f);
  }
  engine::WheelCollider& wheel(Vehicle* v, int i) { return *v->WheelColliders[size_t(i)].get(); }
};

TEST_F(VehicleTest, SpeedAboveTheLimitIsCutKeepingItsDirection) {
  ground(500);
  Vehicle* car = makeCar({0, 0.9f, 0});
  seconds(0.5f);
  car->rb->setVelocity({42.0f, 0.0f, 56.0f});  // 70 units/s
  steps(1);
  const Vec3 v = car->rb->velocity();
  EXPECT_NEAR(glm::length(v), 60.0f, 1.0f);
  EXPECT_NEAR(v.x / v.z, 42.0f / 56.0f, 0.02f);
}

TEST_F(VehicleTest, ParkedWheelsBrakeAQuarterAndRiddenOnesFollowThrottleAndBrake) {
  ground();
  Vehicle* car = makeCar({0, 0.9f, 0});
  steps(1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(wheel(car, i).brake_torque, 2000.0f);
    EXPECT_FLOAT_EQ(wheel(car, i).motor_torque, 0.0f);
  }
  car->IsOn = true;
  hold(engine::Key::W, true);
  steps(1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(wheel(car, i).motor_torque, 2000.0f);
    EXPECT_FLOAT_EQ(wheel(car, i).brake_torque, 0.0f);  // no friction at full throttle
  }
  hold(engine::Key::W, false);
  steps(1);
  // Throttle released: the last motor torque stays against the friction brake.
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(wheel(car, i).motor_torque, 2000.0f);
    EXPECT_FLOAT_EQ(wheel(car, i).brake_torque, 200.0f);
  }
  hold(engine::Key::Space, true);
  steps(1);
  EXPECT_FLOAT_EQ(wheel(car, 0).brake_torque, 8000.0f);
  hold(engine::Key::Space, false);
  car->IsOn = false;  // the rider got out: nothing keeps driving it
  steps(1);
  EXPECT_FLOAT_EQ(wheel(car, 2).motor_torque, 0.0f);
  EXPECT_FLOAT_EQ(wheel(car, 2).brake_torque, 2000.0f);
}

TEST_F(VehicleTest, FrontWheelsSteerSlowlyOutAndFourTimesFasterBack) {
  ground();
  Vehicle* car = makeCar({0, 0.9f, 0});
  car->IsOn = true;
  hold(engine::Key::D, true);  // full right
  steps(1);
  // One 0.02 s step at rate 5 towards 45 degrees.
  EXPECT_NEAR(wheel(car, 0).steer_angle, 45.0f * 0.1f, 1e-3f);
  EXPECT_NEAR(wheel(car, 1).steer_angle, 45.0f * 0.1f, 1e-3f);
  EXPECT_FLOAT_EQ(wheel(car, 2).steer_angle, 0.0f);
  hold(engine::Key::D, false);
  steps(1);
  // Back towards 0 at rate 20.
  EXPECT_NEAR(wheel(car, 0).steer_angle, 4.5f * (1.0f - 0.4f), 1e-3f);
}

TEST_F(VehicleTest, MotorcycleLeansOnlyWhenMoving) {
  ground(500);
  Vehicle* bike = makeBike({0, 0.8f, 0});
  bike->IsOn = true;
  seconds(0.5f);
  hold(engine::Key::D, true);
  seconds(1.0f);
  EXPECT_NEAR(bike->RotZ, 0.0f, 1e-3f) << "standing still";
  bike->rb->setVelocity(bike->object().forward() * 5.0f);
  hold(engine::Key::W, true);
  seconds(1.0f);
  EXPECT_LT(bike->RotZ, -25.0f) << "full right at speed leans towards -30";
  EXPECT_GE(bike->RotZ, -30.01f);
  hold(engine::Key::W, false);
  hold(engine::Key::S, true);
  seconds(1.5f);
  EXPECT_NEAR(bike->RotZ, -15.0f, 2.0f) << "braking or reversing leans half";
  EXPECT_NEAR(bike->MotorcycleRotZ->localEulerAngles().z, bike->RotZ, 0.5f);
}

TEST_F(VehicleTest, OverturnedCarRightsItselfButATiltIsLeftAlone) {
  ground(100);
  // Kinematic, so only the vehicle's own righting turns them.
  Vehicle* on_side = makeCar({0, 1.0f, 0}, engine::eulerDegrees({0, 0, 90.0f}));
  Vehicle* tilted = makeCar({20, 1.0f, 0}, engine::eulerDegrees({0, 0, 30.0f}));
  for (Vehicle* v : {on_side, tilted}) {
    v->object().getComponent<engine::RigidBody>()->is_kinematic = true;
    v->CheckOverturned = true;
    v->OverturnedCheckScale = {1.5f, 1.5f, 2.5f};
  }
  seconds(2.0f);
  EXPECT_TRUE(on_side->IsOverturned);
  const float roll = engine::deltaAngle(0.0f, on_side->object().eulerAngles().z);
  EXPECT_LT(roll, 70.0f);
  EXPECT_GT(roll, 20.0f) << "righting is slow";
  EXPECT_FALSE(tilted->IsOverturned);
  EXPECT_NEAR(tilted->object().eulerAngles().z, 30.0f, 0.01f);
}

// A 2 x 1 x 4 box as the visible body.
std::shared_ptr<engine::Mesh> boxMesh() {
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->name = "test_body";
  for (int i = 0; i < 8; ++i) {
    engine::Vertex v;
    v.position = {i & 1 ? 1.0f : -1.0f, i & 2 ? 0.5f : -0.5f, i & 4 ? 2.0f : -2.0f};
    mesh->vertices.push_back(v);
  }
  mesh->indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                   2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
  return mesh;
}

TEST_F(VehicleTest, CollisionCopyIsAnUndrawnMeshColliderThatFollowsTheBody) {
  ground();
  Vehicle* missing = makeCar({10, 0.9f, 0});
  engine::Log::clear();
  missing->GenerateMeshColliderCorrection();
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error,
                                    "Mesh Collider Correct Generate: need a linked mesh"));
  EXPECT_FALSE(missing->MeshColliderCorrect);

  Vehicle* car = makeCar({0, 0.9f, 0});
  Object* body = world.createObject("VisibleBody", &car->object());
  body->addComponent<engine::MeshRenderer>()->mesh = engine::MeshRef(boxMesh());
  car->VehicleMesh = body;
  car->GenerateOnStart = true;
  steps(1);
  engine::MeshCollider* copy = car->MeshColliderCorrect.get();
  ASSERT_NE(copy, nullptr);
  Object& o = copy->object();
  EXPECT_EQ(o.name(), "[Mesh Collider Correct]");
  EXPECT_EQ(o.layer(), engine::kLayerVehicleMeshCollider);
  EXPECT_EQ(o.parent(), nullptr);
  EXPECT_EQ(o.getComponent<engine::MeshRenderer>(), nullptr);
  ASSERT_NE(o.getComponent<MeshColliderCorrect>(), nullptr);
  EXPECT_EQ(o.getComponent<MeshColliderCorrect>()->Mesh.get(), body);
  car->object().setPosition({0, 0.9f, 3.0f});
  steps(1);
  EXPECT_NEAR(glm::distance(o.position(), body->position()), 0.0f, 0.1f);
  EXPECT_GT(o.position().z, 2.5f);
  // A second call keeps the one copy.
  car->GenerateMeshColliderCorrection();
  EXPECT_EQ(world.findAll("[Mesh Collider Correct]").size(), 1u);
}

// The rider dies when the car hits something head-on faster than the limit;
// reversing into it never kills.
TEST_F(VehicleTest, HardFrontalCrashKillsTheRider) {
  struct Case { float speed; bool kills; };
  const Case cases[] = {{31.0f, true}, {20.0f, false}, {-31.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    engine::World& w = world;
    ground(200);
    // Held inactive: only its Health matters here.
    Object* rider_object = w.createObject("Rider");
    rider_object->setActive(false);
    auto* rider = rider_object->addComponent<ThirdPersonController>();
    rider->Health = 100.0f;
    const float wall_z = c.speed > 0 ? 12.0f : -12.0f;
    Object* wall = staticBox("Wall", {0, 1.5f, wall_z}, {8, 3, 1});
    Vehicle* car = makeCar({0, 0.75f, 0});
    car->pl = rider;
    car->KillPlayerWhenHitsTooHard = true;
    car->IsOn = true;
    seconds(0.3f);
    car->rb->setVelocity({0, 0, c.speed});
    seconds(1.5f);
    EXPECT_EQ(rider->Health <= 0.0f, c.kills);
    for (Object* o : {rider_object, wall, &car->object()}) w.destroy(o);
    for (Object* g : w.findAll("Ground")) w.destroy(g);
    steps(1);
  }
}

// Rigged from the catalogue, a parked car and bike settle on their wheels;
// ridden with the throttle they drive off straight and stay upright.
TEST_F(VehicleTest, RiggedVehiclesStandOnTheirWheelsAndDriveWhenRidden) {
  ground(400);
  struct Case { const char* model; VehicleType type; };
  const Case cases[] = {{"car_sedan", VehicleType::Car}, {"motorbike", VehicleType::Motorcycle}};
  std::vector<Vehicle*> vehicles;
  float x = 0.0f;
  for (const Case& c : cases) {
    // Scene data is set before creation, as the loader does.
    Object* o = world.createObject(c.model);
    o->setActive(false);
    o->setPosition({x, 0.3f, 0});
    o->addComponent<Vehicle>();
    o->addComponent<VehicleRig>()->model = c.model;
    o->setActive(true);
    vehicles.push_back(o->getComponent<Vehicle>());
    x += 10.0f;
  }
  seconds(2.0f);
  for (size_t i = 0; i < vehicles.size(); ++i) {
    Vehicle* v = vehicles[i];
    SCOPED_TRACE(cases[i].model);
    EXPECT_EQ(v->TypeOfVehicle, cases[i].type);
    ASSERT_FALSE(v->WheelColliders.empty());
    for (auto& w : v->WheelColliders) EXPECT_TRUE(w->isGrounded());
    EXPECT_GT(v->object().up().y, 0.99f);
    ASSERT_TRUE(v->PlayerLocation);
    const Object* area = v->object().findChild("VehicleArea");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->tag(), "VehicleArea");
    v->IsOn = true;
  }
  hold(engine::Key::W, true);
  seconds(4.0f);
  for (size_t i = 0; i < vehicles.size(); ++i) {
    Vehicle* v = vehicles[i];
    SCOPED_TRACE(cases[i].model);
    const Vec3 p = v->object().position();
    EXPECT_GT(p.z, 10.0f) << "drove forward";
    EXPECT_NEAR(p.x, float(i) * 10.0f, 1.5f) << "kept its line";
    EXPECT_GT(v->object().up().y, 0.9f) << "upright";
  }
}

TEST_F(VehicleTest, RigOfAnUnknownModelSaysWhichAndBuildsNothing) {
  engine::Log::clear();
  Object* o = world.createObject("Odd");
  o->setActive(false);
  o->addComponent<VehicleRig>()->model = "hovercraft";
  o->setActive(true);
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error, "\"hovercraft\""));
  EXPECT_EQ(o->findChild("Body"), nullptr);
}

}  // namespace
