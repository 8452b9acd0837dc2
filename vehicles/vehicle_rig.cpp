/*
 * Turns a catalogue model name into a rideable object when the component is created. One pass
 * looks up the spec, builds the visible parts, then adds the shell, rigid body, wheel colliders,
 * rider goals and entry volume as children, and stores handles to what Vehicle needs in its
 * fields. The order matters: visible parts come first because the body and wheels are later found
 * by name. Most Vehicle references are filled only when unset, while the vehicle type and body
 * mass come from the spec even on existing components.
 */
#include "vehicles/vehicle_rig.h"

#include <optional>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/content/vehicles.h"
#include "state/game_names.h"
#include "vehicles/vehicle.h"

using engine::Object;
using engine::Vec3;

ENGINE_REGISTER(VehicleRig) {
  t.field("model", &VehicleRig::model);
  t.field("paint", &VehicleRig::paint);
}

namespace {

// The position is relative to the object passed as root, which for the lean node is the body pivot
// and not the vehicle.
Object* part(Object& root, const char* name, const Vec3& local) {
  Object* o = root.world().createObject(name, &root);
  o->setLocalPosition(local);
  return o;
}

// Seat, hands and feet of the rider, in vehicle space (a car's driver sits
// on the left).
struct RiderPoints {
  Vec3 seat, left_hand, right_hand, left_foot, right_foot;
};

RiderPoints riderPoints(const engine::VehicleSpec& spec) {
  if (spec.kind == engine::VehicleKind::Motorbike)
    return {{0, 0.72f, -0.3f}, {-0.3f, 1.0f, 0.5f}, {0.3f, 1.0f, 0.5f},
            {-0.18f, 0.35f, 0.05f}, {0.18f, 0.35f, 0.05f}};
  // Negative x is the left side. A car 2 units wide puts the seat at x = -0.44 and the hands at
  // -0.62 and -0.26.
  const float x = -spec.size.x * 0.22f;
  const float floor = spec.size.y * 0.2f;
  return {{x, floor, -0.1f}, {x - 0.18f, floor + 0.55f, 0.45f}, {x + 0.18f, floor + 0.55f, 0.45f},
          {x - 0.12f, floor, 0.9f}, {x + 0.12f, floor, 0.9f}};
}

}  // namespace

void VehicleRig::onCreate() {
  Object& root = object();
  const engine::VehicleSpec* spec = engine::findVehicle(model);
  // An unknown name or a helicopter leaves here before anything is added, so the object gets no
  // parts and no Vehicle from this rig.
  if (!spec || spec->kind == engine::VehicleKind::Helicopter) {
    engine::Log::error("VehicleRig: " + root.path() + ": model \"" + model +
                       "\" is no car or motorbike of the catalogue");
    return;
  }
  engine::World& world = root.world();
  Vehicle* vehicle = root.getComponent<Vehicle>();
  if (!vehicle) vehicle = root.addComponent<Vehicle>();
  const bool bike = spec->kind == engine::VehicleKind::Motorbike;
  vehicle->TypeOfVehicle = bike ? VehicleType::Motorcycle : VehicleType::Car;

  engine::buildVehicleParts(world, root, *spec,
                            paint.a > 0.0f ? std::optional<engine::Color>(paint) : std::nullopt);
  if (!vehicle->VehicleMesh) vehicle->VehicleMesh = root.findChild("Body");

  // The shell sits above the wheels' lowest travel, so the wheels carry it.
  Object* shell = part(root, "Collider", {0, spec->size.y * 0.55f, 0});
  // The box spans 0.25 to 0.85 of the height: for a body 1.5 high, from 0.375 to 1.275.
  shell->addComponent<engine::BoxCollider>()->size =
      Vec3(spec->size.x * (bike ? 0.5f : 0.95f), spec->size.y * 0.6f, spec->size.z * 0.95f);

  auto* body = root.getComponent<engine::RigidBody>();
  if (!body) body = root.addComponent<engine::RigidBody>();
  body->mass = spec->mass;
  body->collision_detection = int(engine::CollisionDetection::Continuous);
  // A parked bike stands as if on its stand; ridden, the lean takes over.
  if (bike) body->constraints = engine::kFreezeRotationX | engine::kFreezeRotationZ;

  if (!vehicle->CenterOfMassPosition)
    vehicle->CenterOfMassPosition = part(root, "CenterOfMass", {0, bike ? 0.45f : spec->size.y * 0.3f, 0});

  if (vehicle->WheelColliders.empty()) {
    for (const engine::WheelPlacement& w : spec->wheels) {
      // Mounted half a travel above the visible wheel: at rest the spring
      // is about half compressed and the wheel stands where it is drawn.
      Object* mount = part(root, "", w.position + Vec3(0, kSuspension * 0.5f, 0));
      mount->setName(w.name + "_Collider");
      auto* wheel = mount->addComponent<engine::WheelCollider>();
      wheel->radius = w.radius;
      wheel->suspension_distance = kSuspension;
      wheel->mass = bike ? 12.0f : 20.0f;
      // Each wheel's share of the weight compresses its spring by half the travel. With 1200 mass
      // on four wheels: 1200 * 9.81 / 4 / 0.125 = 23544 per unit.
      wheel->spring = spec->mass * 9.81f / float(spec->wheels.size()) / (kSuspension * 0.5f);
      wheel->damper = wheel->spring * 0.12f;
      // Both lists grow together in catalogue order, and Vehicle steers a car's entries 0 and 1,
      // so the catalogue must list the front wheels first.
      vehicle->WheelColliders.push_back(wheel);
      vehicle->Wheels.push_back(root.findChild(w.name));
    }
  }

  const RiderPoints rider = riderPoints(*spec);
  auto goal = [&](engine::Handle<Object>& field, const char* name, const Vec3& p) {
    // A goal already set in scene data keeps its own object and position.
    if (!field) field = part(root, name, p);
  };
  goal(vehicle->PlayerLocation, "PlayerLocation", rider.seat);
  goal(vehicle->LeftHandPositionIK, "LeftHandIK", rider.left_hand);
  goal(vehicle->RightHandPositionIK, "RightHandIK", rider.right_hand);
  goal(vehicle->LeftFootPositionIK, "LeftFootIK", rider.left_foot);
  goal(vehicle->RightFootPositionIK, "RightFootIK", rider.right_foot);

  // The entry volume: a step around the vehicle, body high.
  Object* area = part(root, "VehicleArea", {0, 1.0f, 0});
  area->setTag(std::string(tagname::kVehicleArea));
  area->setLayer(engine::kLayerIgnoreRaycast);
  auto* volume = area->addComponent<engine::BoxCollider>();
  volume->is_trigger = true;
  // Leaves 1 unit at each side and 0.5 at front and rear, from y = 0 to 2.
  volume->size = Vec3(spec->size.x + 2.0f, 2.0f, spec->size.z + 1.0f);

  if (bike) {
    if (!vehicle->MotorcycleBodyPivot) vehicle->MotorcycleBodyPivot = part(root, "BodyPivot", {0, 0, 0});
    // The pivot must exist first, as it is the parent here, whether scene data supplied it or the
    // line above made it.
    if (!vehicle->MotorcycleRotZ) vehicle->MotorcycleRotZ = part(*vehicle->MotorcycleBodyPivot.get(), "RotZ", {0, 0, 0});
  }
  // A mask equal to the default one counts as unset and is replaced.
  if (vehicle->WhatIsGround == engine::LayerMask())
    vehicle->WhatIsGround = engine::LayerMask::layer(engine::kLayerDefault) |
                            engine::LayerMask::layer(engine::kLayerTerrain) |
                            engine::LayerMask::layer(engine::kLayerWalls);
}
