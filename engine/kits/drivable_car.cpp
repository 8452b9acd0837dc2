/*
 * Turns a vehicle description into a car that can be driven, either through a component on a scene
 * object or through a direct call from code. Both routes check that the model is a car, settle on
 * its handling and meet in buildDrivableCar. That function makes the drawn parts first, then the
 * body's box and one sprung mount per wheel, and last the rigid body and the controller that ties
 * each mount to its drawn wheel.
 */
#include "engine/kits/drivable_car.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/kits/car_physics_controller.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/content/vehicles.h"

namespace engine::kits {

ENGINE_REGISTER(DrivableCar) {
  t.field("model", &DrivableCar::model);
  t.field("handling", &DrivableCar::handling);
  t.field("paint", &DrivableCar::paint);
}

namespace {
constexpr float kGravity = 9.81f;  // m/s^2
constexpr float kTwoPi = 6.2831853f;
}  // namespace

const CarHandling& handlingFor(const World& world, std::string_view name) {
  // Static, so the reference handed out for an unknown name stays valid after the call.
  static const CarHandling kBuiltIn;
  const CarHandling* h = carHandling(world).find(name);
  return h ? *h : kBuiltIn;
}

CarPhysicsController* buildDrivableCar(World& world, Object& root, const VehicleSpec& spec,
                                       const CarHandling& handling, std::optional<Color> paint) {
  buildVehicleParts(world, root, spec, paint);

  // The body's box: from a little below the hubs to the roof.
  float wheel_radius = 0.35f;
  // The smallest wheel decides, with 0.35 as the ceiling: wheels of 0.40 leave it at 0.35, which
  // puts the bottom of the box at 0.28.
  for (const WheelPlacement& w : spec.wheels) wheel_radius = std::min(wheel_radius, w.radius);
  const float bottom = wheel_radius * 0.8f;
  // Kept at least 0.3 above the bottom, so a very low body still gets a box of positive height.
  const float top = std::max(spec.size.y * 0.95f, bottom + 0.3f);
  Object* shell = world.createObject("vehicle_collider", &root);
  shell->setLocalPosition({0.0f, 0.5f * (bottom + top), 0.0f});
  shell->addComponent<BoxCollider>()->size = Vec3(spec.size.x * 0.96f, top - bottom, spec.size.z * 0.98f);

  // Each wheel's mount sits above its hub by the travel left at rest, so the
  // car stands at the height the model was drawn at: a spring tuned to
  // frequency f sinks by g / (2 pi f)^2 under its corner's weight.
  const float omega = kTwoPi * handling.suspension_frequency;
  // At 1.5 Hz omega is about 9.42 and the sag 0.11, so with 0.2 of travel the mount goes 0.09
  // above the hub. At 1 Hz the sag would be 0.25; the cap holds it to 0.16, which leaves a fifth
  // of the travel.
  const float sag = std::min(kGravity / (omega * omega), 0.8f * handling.suspension_travel);
  std::vector<std::pair<WheelCollider*, Object*>> wheels;
  for (const WheelPlacement& w : spec.wheels) {
    const std::string suffix = w.name.starts_with("Wheel_") ? w.name.substr(6) : w.name;
    Object* mount = world.createObject("WheelCollider_" + suffix, &root);
    mount->setLocalPosition(w.position + Vec3(0.0f, handling.suspension_travel - sag, 0.0f));
    auto* c = mount->addComponent<WheelCollider>();
    c->radius = w.radius;
    c->suspension_distance = handling.suspension_travel;
    // The drawn wheel is looked up by its name in the spec, so buildVehicleParts has to run before
    // this loop.
    wheels.push_back({c, root.findChild(w.name)});
  }

  auto* body = root.addComponent<RigidBody>();
  body->mass = handling.mass > 0 ? handling.mass : spec.mass;
  body->collision_detection = int(CollisionDetection::Continuous);
  auto* controller = root.addComponent<CarPhysicsController>();
  for (auto [c, visual] : wheels) controller->addWheel(c, visual);
  controller->setHandling(handling);
  return controller;
}

CarPhysicsController* spawnDrivableCar(World& world, std::string_view model, const Vec3& position,
                                       const Quat& rotation, std::string name, std::string_view handling) {
  const VehicleSpec* spec = findVehicle(model);
  // Tested before the object is created, so a refused model leaves no empty root in the world.
  if (!spec || spec->kind != VehicleKind::Car) {
    Log::error("spawnDrivableCar: \"" + std::string(model) + (spec ? "\" is not a car" : "\" is no vehicle"));
    return nullptr;
  }
  Object* root = world.createObject(std::move(name));
  root->setPositionAndRotation(position, rotation);
  return buildDrivableCar(world, *root, *spec, handlingFor(world, handling.empty() ? spec->name : handling));
}

bool DrivableCar::build() {
  if (built_) return controller_ != nullptr;
  // Marks the attempt, not the success: after a failure further calls return false without a
  // second error line, even if `model` has been changed since.
  built_ = true;
  const VehicleSpec* spec = findVehicle(model);
  if (!spec || spec->kind != VehicleKind::Car) {
    Log::error("DrivableCar on '" + object().path() + "', field 'model': " +
               (spec ? "\"" + model + "\" is not a car" : "unknown model \"" + model + "\""));
    return false;
  }
  const std::string entry = handling.empty() ? spec->name : handling;
  if (!carHandling(world()).find(entry))
    Log::error("DrivableCar on '" + object().path() + "', field 'handling': no entry \"" + entry +
               "\" in vehicles/handling.json; the car drives on the built-in handling");
  controller_ = buildDrivableCar(world(), object(), *spec, handlingFor(world(), entry),
                                 paint.a > 0 ? std::optional<Color>(paint) : std::nullopt);
  return true;
}

void DrivableCar::onCreate() { build(); }

}  // namespace engine::kits
