/*
 * Drives a vehicle on wheel colliders in two passes. The frame pass casts the ground ray, rights
 * an overturned body, samples the controls and moves the visible wheels; the physics pass turns
 * those samples into steering, motor and brake values. They share _horizontal, _vertical, _break,
 * OnFloor and hit, so a physics step works with what the last frame stored. Cars get an anti-roll
 * force, while other types are tilted through two helper objects.
 */
#include "vehicles/vehicle.h"

#include <cmath>

#include "engine/core/game_math.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/kits/third_person_input.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "player/mesh_collider_correct.h"
#include "player/third_person_controller.h"
#include "state/game_names.h"

using engine::Quat;
using engine::Vec3;

ENGINE_REGISTER(Vehicle) {
  t.field("pl", &Vehicle::pl);
  t.field("TypeOfVehicle", &Vehicle::TypeOfVehicle);
  t.field("SteeringWheel", &Vehicle::SteeringWheel);
  t.field("MaxVelocity", &Vehicle::MaxVelocity);
  t.field("TorqueForce", &Vehicle::TorqueForce);
  t.field("BreakForce", &Vehicle::BreakForce);
  t.field("Friction", &Vehicle::Friction);
  t.field("AntiRoll", &Vehicle::AntiRoll);
  t.field("WheelRotationVelocity", &Vehicle::WheelRotationVelocity);
  t.field("WheelAngleMax", &Vehicle::WheelAngleMax);
  t.field("MotocycleAngleMax", &Vehicle::MotocycleAngleMax);
  t.field("MotorcycleBodyPivot", &Vehicle::MotorcycleBodyPivot);
  t.field("MotorcycleRotZ", &Vehicle::MotorcycleRotZ);
  t.field("PlayerLocation", &Vehicle::PlayerLocation);
  t.field("LeftHandPositionIK", &Vehicle::LeftHandPositionIK);
  t.field("RightHandPositionIK", &Vehicle::RightHandPositionIK);
  t.field("LeftFootPositionIK", &Vehicle::LeftFootPositionIK);
  t.field("RightFootPositionIK", &Vehicle::RightFootPositionIK);
  t.field("AirControl", &Vehicle::AirControl);
  t.field("InAirForce", &Vehicle::InAirForce);
  t.field("WhatIsGround", &Vehicle::WhatIsGround);
  t.field("CenterOfMassPosition", &Vehicle::CenterOfMassPosition);
  t.field("WheelColliders", &Vehicle::WheelColliders);
  t.field("Wheels", &Vehicle::Wheels);
  t.field("KillPlayerWhenHitsTooHard", &Vehicle::KillPlayerWhenHitsTooHard);
  t.field("VelocityToKillPLayer", &Vehicle::VelocityToKillPLayer);
  t.field("CheckOverturned", &Vehicle::CheckOverturned);
  t.field("OverturnedCheckOfsset", &Vehicle::OverturnedCheckOfsset);
  t.field("OverturnedCheckScale", &Vehicle::OverturnedCheckScale);
  t.field("GenerateOnStart", &Vehicle::GenerateOnStart);
  t.field("VehicleMesh", &Vehicle::VehicleMesh);
  t.field("MeshColliderCorrect", &Vehicle::MeshColliderCorrect);
}

namespace {

bool isCar(const Vehicle& v) { return v.TypeOfVehicle == VehicleType::Car; }

}  // namespace

void Vehicle::onStart() {
  engine::Object& self = object();
  if (!pl) pl = self.world().findObjectOfType<ThirdPersonController>();
  // Once detached, the copy no longer moves with the vehicle, so fixedUpdate sets its pose from
  // VehicleMesh.
  if (engine::MeshCollider* copy = MeshColliderCorrect.get()) copy->object().setParent(nullptr, true);
  rb = self.getComponent<engine::RigidBody>();
  if (!rb) engine::Log::error("Vehicle: " + self.path() + " has no rigid body; it cannot drive");
  if (rb && CenterOfMassPosition)
    rb->setCenterOfMass(self.inverseTransformPoint(CenterOfMassPosition->position()));
  if (!isCar(*this)) {
    // The pivot leaves the hierarchy so that turning the body does not turn it as well;
    // leanAndAlign places it instead.
    if (MotorcycleBodyPivot) MotorcycleBodyPivot->setParent(nullptr, true);
    if (!MotorcycleBodyPivot || !MotorcycleRotZ || !CenterOfMassPosition)
      engine::Log::error("Vehicle: motorcycle " + self.path() +
                 " needs MotorcycleBodyPivot, MotorcycleRotZ and CenterOfMassPosition to lean");
  }
  // A car needs indices 0 and 1 for its steered, anti-roll pair; a motorcycle needs index 0 to
  // steer. A shortage is only logged, and the later loops and checks cope with a shorter list.
  const size_t needed = isCar(*this) ? 2 : 1;
  if (WheelColliders.size() < needed)
    engine::Log::error("Vehicle: " + self.path() + " needs at least " + std::to_string(needed) +
               " wheel colliders in WheelColliders");
  if (GenerateOnStart) GenerateMeshColliderCorrection();
}

void Vehicle::GenerateMeshColliderCorrection() {
  constexpr std::string_view kNeedMesh = "Mesh Collider Correct Generate: need a linked mesh";
  engine::Object* mesh_object = VehicleMesh.get();
  if (!mesh_object) return engine::Log::error(kNeedMesh);
  if (MeshColliderCorrect) return;
  const auto* renderer = mesh_object->getComponent<engine::MeshRenderer>();
  if (!renderer || !renderer->mesh.mesh) return engine::Log::error(kNeedMesh);

  // Only what collides: the visible mesh's triangles on an undrawn object
  // that follows the body every physics step.
  const engine::Mesh& mesh = *renderer->mesh.mesh;
  // Positions keep the order of the vertices, because the collision mesh reuses the drawn mesh's
  // indices.
  std::vector<Vec3> points;
  points.reserve(mesh.vertices.size());
  for (const engine::Vertex& v : mesh.vertices) points.push_back(v.position);
  engine::World& world = object().world();
  engine::Object* copy = world.createObject("[Mesh Collider Correct]");
  copy->setPositionAndRotation(mesh_object->position(), mesh_object->rotation());
  copy->setLocalScale(mesh_object->lossyScale());
  copy->setLayer(engine::kLayerVehicleMeshCollider);
  auto* collider = copy->addComponent<engine::MeshCollider>();
  collider->setMesh(std::make_shared<engine::CollisionMesh>(std::move(points), mesh.indices));
  copy->addComponent<::MeshColliderCorrect>()->Mesh = mesh_object;
  MeshColliderCorrect = collider;
  // The copy overlaps its own body: bodies on the vehicle's layer never
  // collide with copies (hits on the copy are for rays and other bodies).
  engine::Physics::ignoreLayerCollision(engine::kLayerVehicleMeshCollider, object().layer());
}

// --- every frame ------------------------------------------------------------

void Vehicle::update() {
  const float dt = time().deltaTime;
  groundRay(dt);
  if (CheckOverturned) overturnRecovery(dt);
  readInput();
  placeWheels();
}

// The correction is the shortest turn from the body's up to world up, applied by the share given
// in factor. Callers pass a rate times dt: 0.2 at 0.02 s is 0.004, so righting is gradual.
void Vehicle::turnUpright(float factor) {
  engine::Object& self = object();
  const Quat upright = engine::fromToRotation(self.up(), engine::kUp) * self.rotation();
  self.setRotation(engine::nlerpClamped(self.rotation(), upright, factor));
}

// The ray runs along the body's own down, so a vehicle lying on its roof casts it skyward and
// counts as airborne unless it meets something there. hit is a member because leanAndAlign reads
// it, and only while OnFloor is set.
void Vehicle::groundRay(float dt) {
  engine::Object& self = object();
  const Vec3 origin = CenterOfMassPosition ? CenterOfMassPosition->position() : self.position();
  if (engine::Physics::raycast(origin, -self.up(), hit, kGroundRayLength, WhatIsGround)) {
    OnFloor = true;
    const engine::Object* ground = hit.object();
    // On ground tagged kLoop this turns false and leanAndAlign drops the lean to zero; a hit
    // without an object counts as ordinary ground.
    ControllRotation = !(ground && ground->compareTag(tagname::kLoop));
    return;
  }
  ControllRotation = true;
  turnUpright(0.2f * dt);
  OnFloor = false;
}

// IsOverturned works as a latch: set when the body is rolled past the limit and touches ground,
// cleared when the roll is back within it. In between, righting goes on even if the contact is
// lost.
void Vehicle::overturnRecovery(float dt) {
  engine::Object& self = object();
  const Vec3 centre = self.position() + self.up() * OverturnedCheckOfsset.y +
                      self.right() * OverturnedCheckOfsset.x + self.forward() * OverturnedCheckOfsset.z;
  // deltaAngle gives the signed short way round, so a z angle of 350 counts as a roll of -10.
  const float roll = engine::deltaAngle(0.0f, self.eulerAngles().z);
  if (std::abs(roll) <= kOverturnLimit) {
    IsOverturned = false;
    return;
  }
  bool touches = false;
  for (engine::Collider* c : engine::Physics::overlapBox(centre, OverturnedCheckScale, self.rotation(),
                                                         WhatIsGround)) {
    // The vehicle's own colliders are no ground to lie on.
    if (&c->object() != &self && !c->object().isChildOf(&self)) touches = true;
  }
  if (touches) IsOverturned = true;
  else if (!IsOverturned) return;
  turnUpright(0.3f * dt);
}

void Vehicle::readInput() {
  using engine::kits::TpAxis;
  using engine::kits::TpButton;
  const engine::kits::ThirdPersonInput& in = engine::kits::thirdPersonInput(object().world());
  _horizontal = in.axis(TpAxis::MoveHorizontal);
  _vertical = in.held(TpButton::Jump) ? 1.0f : in.axis(TpAxis::MoveVertical);
  // The brake: the next-weapon button, Space or the on-screen brake.
  _break = in.held(TpButton::NextWeapon) || in.held(TpButton::Brake);
}

void Vehicle::placeWheels() {
  const size_t n = std::min(Wheels.size(), WheelColliders.size());
  for (size_t i = 0; i < n; ++i) {
    engine::WheelCollider* wheel = WheelColliders[i].get();
    engine::Object* visible = Wheels[i].get();
    if (!wheel || !visible) continue;
    wheel->getWorldPose(pos, rot);
    visible->setPositionAndRotation(pos, rot);
  }
}

// --- every physics step -------------------------------------------------------

void Vehicle::fixedUpdate() {
  const float dt = time().deltaTime;
  if (engine::MeshCollider* copy = MeshColliderCorrect.get(); copy && VehicleMesh)
    copy->object().setPositionAndRotation(VehicleMesh->position(), VehicleMesh->rotation());
  if (rb) forward_speed_before_step_ = object().inverseTransformDirection(rb->velocity()).z;
  if (isCar(*this)) {
    antiRoll();
  } else if (IsOn) {
    leanAndAlign(dt);
  }
  wheelControl(dt);
}

void Vehicle::wheelControl(float dt) {
  if (!rb) return;
  const Vec3 v = rb->velocity();
  // Scales the vector and keeps its direction: with MaxVelocity 25, (30, 0, 40) has length 50 and
  // becomes (15, 0, 20).
  if (glm::length(v) > MaxVelocity) rb->setVelocity(glm::normalize(v) * MaxVelocity);
  for (size_t i = 0; i < WheelColliders.size(); ++i) {
    engine::WheelCollider* wheel = WheelColliders[i].get();
    if (!wheel) continue;
    wheel->getWorldPose(pos, rot);
    if (!IsOn) {
      // Parked: a quarter brake, and no motor left running from the last
      // ride (an abandoned car would otherwise drive on by itself).
      wheel->brake_torque = BreakForce * 0.25f;
      wheel->motor_torque = 0.0f;
      // Skipping the rest leaves steer_angle as it was, so parked wheels stay turned.
      continue;
    }
    // Friction 100 brakes with 100 at no throttle, 50 at half and 0 at full, forward or reverse;
    // the brake control replaces this with BreakForce.
    wheel->brake_torque = _break ? BreakForce : Friction - std::abs(Friction * _vertical);
    if (isCar(*this)) {
      if (i < 2) {
        // With the steering input near the centre the wheels move four times as fast, so they
        // straighten quicker than they turn in.
        const float rate = std::abs(_horizontal) > 0.2f ? WheelRotationVelocity : WheelRotationVelocity * 4.0f;
        wheel->steer_angle = engine::lerpClamped(wheel->steer_angle, WheelAngleMax * _horizontal, rate * dt);
      }
      // At zero throttle the motor keeps what it had; only the friction brake acts.
      if (_vertical != 0.0f) wheel->motor_torque = _vertical * TorqueForce;
    } else {
      if (engine::WheelCollider* front = WheelColliders[0].get())
        front->steer_angle = engine::lerpClamped(front->steer_angle, _horizontal * WheelAngleMax,
                                                 WheelRotationVelocity * dt);
      wheel->motor_torque = _vertical * TorqueForce;
    }
    if (engine::Object* steering = SteeringWheel.get()) {
      SmothSteeringWheel = engine::lerpClamped(SmothSteeringWheel, wheel->steer_angle, WheelRotationVelocity * dt);
      const Vec3 e = steering->localEulerAngles();
      steering->setLocalEulerAngles({e.x, SmothSteeringWheel, e.z});
    }
  }
  if (AirControl && IsOn) {
    const engine::Object& self = object();
    rb->addTorque(self.up() * _horizontal * 100.0f * InAirForce / 4.0f);
    rb->addTorque(self.right() * _vertical * 100.0f * InAirForce);
  }
}

// Only wheels 0 and 1 take part. With AntiRoll 5000, left travel 0.2 and right 0.8, force is
// -3000: the compressed left side is pushed up by 3000 and the right side down by 3000. A wheel in
// the air gets no force itself.
void Vehicle::antiRoll() {
  if (!rb || WheelColliders.size() < 2) return;
  engine::WheelCollider* left = WheelColliders[1].get();
  engine::WheelCollider* right = WheelColliders[0].get();
  if (!left || !right) return;
  // Suspension travel: 0 fully compressed, 1 fully extended (or in the air).
  auto travel = [](const engine::WheelCollider& w, engine::WheelHit& h) {
    if (!w.getGroundHit(h)) return 1.0f;
    // A contact 0.5 below the centre with radius 0.35 and suspension distance 0.3 gives (0.5 -
    // 0.35) / 0.3 = 0.5.
    const Vec3 local = w.object().inverseTransformPoint(h.point) - w.center.get();
    return (-local.y - w.radius) / std::max(w.suspension_distance, 1e-4f);
  };
  engine::WheelHit hit_left, hit_right;
  const float travel_left = travel(*left, hit_left);
  const float travel_right = travel(*right, hit_right);
  const float force = (travel_left - travel_right) * AntiRoll;
  if (left->isGrounded()) rb->addForceAtPosition(left->object().up() * -force, left->object().position());
  if (right->isGrounded()) rb->addForceAtPosition(right->object().up() * force, right->object().position());
}

// Heading passes from the body to the pivot, and tilt comes back: the pivot aligns with the
// ground, the lean object gets RotZ, and the body eases toward the lean object's world rotation.
void Vehicle::leanAndAlign(float dt) {
  engine::Object* pivot = MotorcycleBodyPivot.get();
  engine::Object* lean = MotorcycleRotZ.get();
  if (!pivot || !lean || !rb) return;
  engine::Object& self = object();
  // At a standstill n is 0 and cancels the lean; once moving, the speed no longer matters.
  const float n = glm::length(rb->velocity()) >= 0.00001f ? 1.0f : 0.0f;
  if (!ControllRotation) {
    RotZ = 0.0f;
  } else {
    // Zero stays the target when coasting or driving straight ahead, so the lean eases out.
    float target = 0.0f, rate = 6.0f * dt;
    if (_vertical > 0.0f && _horizontal != 0.0f) {
      // Full right input with MotocycleAngleMax 30 aims at -30; reversing aims at half that, -15.
      // The first 0.02 s step from upright covers 0.16 of the way, to -4.8.
      target = -(n * _horizontal * MotocycleAngleMax);
      rate = 8.0f * dt;
    } else if (_vertical < 0.0f) {
      target = -0.5f * n * _horizontal * MotocycleAngleMax;
      rate = 3.0f * dt;
    }
    RotZ = engine::lerpAngle(RotZ, target, rate);
  }
  lean->setLocalEulerAngles({0.0f, 0.0f, RotZ});

  if (OnFloor) {
    const Quat to_ground = engine::fromToRotation(pivot->up(), hit.normal) * pivot->rotation();
    pivot->setRotation(engine::slerpClamped(pivot->rotation(), to_ground, 5.0f * dt));
    pivot->setPosition(hit.point);
  } else {
    const Quat upright = engine::fromToRotation(pivot->up(), engine::kUp) * pivot->rotation();
    pivot->setRotation(engine::slerpClamped(pivot->rotation(), upright, 0.8f * dt));
    pivot->setPosition(self.position());
  }
  const Vec3 e = pivot->eulerAngles();
  // The pivot takes its heading from the body, since the wheels turn the body and not the detached
  // pivot.
  pivot->setEulerAngles({e.x, self.eulerAngles().y, e.z});
  self.setRotation(engine::slerpClamped(self.rotation(), lean->rotation(), 3.0f * dt));

  if (OnFloor) {
    rb->angular_drag = 5.0f;
    // The freeze keeps physics from rolling the body over on the ground, so the roll comes from
    // setRotation above; in the air it is lifted.
    rb->constraints = engine::kFreezeRotationZ;
  } else {
    rb->angular_drag = 1.0f;
    rb->constraints = engine::kFreezeNone;
  }
}

void Vehicle::onCollisionEnter(const engine::Collision&) {
  if (!IsOn || !KillPlayerWhenHitsTooHard || !rb) return;
  // The speed the vehicle hit with: contacts arrive after the step that
  // already slowed it, so the speed from before that step counts too.
  const float now = object().inverseTransformDirection(rb->velocity()).z;
  // Only forward speed counts: sideways motion is not measured and reversing gives a negative
  // value. With a limit of 20, 25 before the step and 5 after it, the larger 25 sets the rider's
  // Health to 0.
  if (std::max(now, forward_speed_before_step_) > VelocityToKillPLayer) {
    if (ThirdPersonController* rider = pl.get()) rider->Health = 0.0f;
  }
}
