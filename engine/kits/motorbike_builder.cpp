// buildMotorbike: the motorbike VehicleSpec turned into a body the
// controller drives, with its look and, when asked, its rider.
#include <algorithm>
#include <limits>

#include "engine/anim/animator.h"
#include "engine/anim/ragdoll.h"
#include "engine/core/world.h"
#include "engine/kits/motorbike_physics_controller.h"
#include "engine/kits/motorbike_rider.h"
#include "engine/physics/physics.h"
#include "engine/render/content/skinned_people.h"
#include "engine/render/content/vehicles.h"
#include "engine/render/skinned_mesh_renderer.h"

namespace engine::kits {

namespace {

constexpr float kWheelMass = 12.0f;  // kg, for a wheel spinning in the air

const WheelPlacement* findWheel(const VehicleSpec& spec, bool front) {
  for (const WheelPlacement& w : spec.wheels)
    if (w.front == front) return &w;
  return nullptr;
}

}  // namespace

Object* buildMotorbike(World& world, const VehicleSpec& spec, const MotorbikeTuning& tuning,
                       const PersonLookData* rider_look, Object* parent, std::string name) {
  Object* root = world.createObject(name.empty() ? spec.name : std::move(name), parent);
  buildMotorbikeParts(world, *root, spec, tuning, rider_look);
  return root;
}

MotorbikePhysicsController* buildMotorbikeParts(World& world, Object& root_object, const VehicleSpec& spec,
                                                const MotorbikeTuning& tuning,
                                                const PersonLookData* rider_look) {
  Object* root = &root_object;
  buildVehicleParts(world, *root, spec, std::nullopt);
  const WheelPlacement* fw = findWheel(spec, true);
  const WheelPlacement* rw = findWheel(spec, false);
  const WheelPlacement fallback_f{"Wheel_F", {0, 0.33f, 0.8f}, 0.33f, 0.12f, true};
  const WheelPlacement fallback_r{"Wheel_R", {0, 0.33f, -0.7f}, 0.33f, 0.15f, false};
  if (!fw) fw = &fallback_f;
  if (!rw) rw = &fallback_r;

  // The frame, engine and tank: a box well clear of the ground while the
  // bike stands, that touches it only when the bike lies down.
  Object* shell = world.createObject("vehicle_collider", root);
  shell->setLayer(kMotorbikeLayer);
  auto* box = shell->addComponent<BoxCollider>();
  const float length = std::max(0.6f, fw->position.z - rw->position.z + fw->radius + rw->radius);
  box->size = Vec3(0.34f, 0.5f, length * 0.95f);
  box->center = Vec3(0.0f, 0.74f, 0.5f * (fw->position.z + rw->position.z));
  Physics::ignoreLayerCollision(kMotorbikeLayer, kMotorbikeRiderLayer);

  // The weight on each wheel, from where the centre of mass sits between them.
  const float mass = spec.mass + tuning.rider_mass;
  const float com_z = 0.5f * (fw->position.z + rw->position.z) - 0.04f;
  const float span = std::max(0.3f, fw->position.z - rw->position.z);
  const float front_share = std::clamp((com_z - rw->position.z) / span, 0.1f, 0.9f);

  MotorbikePhysicsController* c = nullptr;
  Object* wheel_objects[2] = {};
  for (int i = 0; i < 2; ++i) {
    const WheelPlacement& p = i == 0 ? *fw : *rw;
    Object* o = world.createObject(i == 0 ? "WheelCollider_F" : "WheelCollider_R", root);
    o->setLayer(kMotorbikeLayer);
    o->setLocalPosition(p.position);
    auto* w = o->addComponent<WheelCollider>();
    w->radius = p.radius;
    w->mass = kWheelMass;
    w->suspension_distance = tuning.suspension_distance;
    w->spring = tuning.spring;
    w->damper = tuning.damper;
    w->forward_friction = tuning.tyre_traction;
    w->sideways_friction = tuning.tyre_grip;
    // Mounted so that at rest, with its share of the weight on it, the hub
    // sits where the look puts the wheel.
    const float share = i == 0 ? front_share : 1.0f - front_share;
    const float sag = std::min(0.8f * tuning.suspension_distance, share * mass * 9.81f / tuning.spring);
    w->center = Vec3(0.0f, tuning.suspension_distance - sag, 0.0f);
    wheel_objects[i] = o;
  }

  // A body given in scene data (so that others may name it there) is kept.
  auto* body = root->getComponent<RigidBody>();
  if (!body) body = root->addComponent<RigidBody>();
  body->mass = mass;
  body->angular_drag = 0.5f;
  body->collision_detection = int(CollisionDetection::Continuous);
  body->max_angular_velocity = 12.0f;
  body->setCenterOfMass(Vec3(0.0f, tuning.center_of_mass_height, com_z));

  c = root->addComponent<MotorbikePhysicsController>();
  c->tuning_file.clear();
  c->tuning = tuning;
  c->front_wheel = wheel_objects[0];
  c->rear_wheel = wheel_objects[1];
  c->front_wheel_visual = root->findChild(fw->name);
  c->rear_wheel_visual = root->findChild(rw->name);

  if (rider_look) {
    Object* rider = buildSkinnedPerson(world, *rider_look, root, "Rider");
    auto* animator = rider->addComponent<anim::Animator>();
    animator->controller = "moto_rider";
    if (auto* skin = rider->getComponent<SkinnedMeshRenderer>(); skin && skin->skeleton)
      animator->setSkeleton(*skin->skeleton);
    auto* ragdoll = rider->addComponent<anim::Ragdoll>();
    ragdoll->body_layer = kMotorbikeRiderLayer;
    ragdoll->total_mass = tuning.rider_mass;
    ragdoll->time_to_get_up = std::numeric_limits<float>::max();  // lies until reseated
    rider->addComponent<MotorbikeRider>();
    c->rider = rider;
  }
  return c;
}

}  // namespace engine::kits
