/*
 * Couples the rider's animation to the bike's lean and swaps rider and bike between riding and
 * thrown. update() feeds the Animator until `crashed` is seen, then throwOff() detaches the rider
 * and crashes the bike. reseat() undoes this using the local pose onStart() stored, so onStart()
 * has to run while the rider still sits in place.
 */
#include "engine/kits/motorbike_rider.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/anim/ragdoll.h"
#include "engine/core/registry.h"
#include "engine/kits/motorbike_physics_controller.h"
#include "engine/physics/rigid_body.h"

namespace engine::kits {

ENGINE_REGISTER(MotorbikeRider) {
  t.field("crashed", &MotorbikeRider::crashed);
  t.field("full_lean_deg", &MotorbikeRider::full_lean_deg);
}

MotorbikePhysicsController* MotorbikeRider::bike() const { return bike_.get(); }

void MotorbikeRider::onStart() {
  Object* parent = object().parent();
  if (!bike_ && parent) bike_ = Handle<MotorbikePhysicsController>(parent->getComponentInParent<MotorbikePhysicsController>());
  seat_position_ = object().localPosition();
  seat_rotation_ = object().localRotation();
}

void MotorbikeRider::update() {
  MotorbikePhysicsController* b = bike_.get();
  if (crashed && !thrown_) throwOff();
  if (thrown_ || !b) return;
  if (auto* a = object().getComponent<anim::Animator>()) {
    const float full = std::max(1.0f, full_lean_deg);
    // With full_lean_deg 45, a lean of 22.5 gives 0.5 and a lean of 60 is held at 1.
    a->setFloat("lean", std::clamp(b->lean() / full, -1.0f, 1.0f));
  }
}

void MotorbikeRider::throwOff() {
  // Set first, so update() throws once and then stays idle until reseat() clears it.
  thrown_ = true;
  MotorbikePhysicsController* b = bike_.get();
  Vec3 velocity(0.0f);
  float throw_up = 1.5f;
  if (b) {
    if (RigidBody* body = b->body()) {
      velocity = body->velocity();
      // The bike sheds the rider's mass, which reseat() adds back: 255 kg with a 75 kg rider
      // becomes 180.
      body->mass = std::max(1.0f, body->mass - b->tuning.rider_mass);
    }
    throw_up = b->tuning.rider_throw_up;
    b->crash(0.0f);
  }
  object().setParent(nullptr, true);
  if (auto* r = object().getComponent<anim::Ragdoll>()) r->ragdoll(velocity + kUp * throw_up);
}

void MotorbikeRider::reseat() {
  crashed = false;
  if (!thrown_) return;
  thrown_ = false;
  MotorbikePhysicsController* b = bike_.get();
  if (!b) return;
  if (RigidBody* body = b->body()) body->mass += b->tuning.rider_mass;
  object().setParent(&b->object(), false);
  // Set after the parent, because the stored pose is relative to the bike.
  object().setLocalPosition(seat_position_);
  object().setLocalRotation(seat_rotation_);
  // Switching the ragdoll off and on drops its bodies and hands the pose
  // straight back to the animation (no getting up where the pelvis lies).
  if (auto* r = object().getComponent<anim::Ragdoll>(); r && r->enabled()) {
    r->setEnabled(false);
    r->setEnabled(true);
  }
}

}  // namespace engine::kits
