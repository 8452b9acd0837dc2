/*
 * Moves props a little each frame, scaled by deltaTime so that the speed does not depend on the
 * frame rate.
 */
#include "player/movers.h"

#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/physics/queries.h"

ENGINE_REGISTER(AutoRotator) {
  t.field("Speed", &AutoRotator::Speed);
  t.field("RotateAxis", &AutoRotator::RotateAxis);
  t.field("Space", &AutoRotator::Space);
}
ENGINE_REGISTER(ShootTargetMovement) {
  t.field("Speed", &ShootTargetMovement::Speed);
  t.field("rightmovement", &ShootTargetMovement::rightmovement);
}

void AutoRotator::update() {
  // With Speed 90 about y, a frame of 0.02 s turns 1.8 degrees.
  const engine::Quat turn = engine::eulerDegrees(RotateAxis * Speed * time().deltaTime);
  engine::Object& o = object();
  // The order of the product picks the space: the turn on the right acts about the object's own
  // axes, on the left about the world's.
  if (Space == RotationSpace::Local) o.setRotation(o.rotation() * turn);
  else o.setRotation(turn * o.rotation());
}

void ShootTargetMovement::update() {
  engine::Object& o = object();
  const engine::Vec3 from = o.position() + o.up() * 0.5f;
  const engine::LayerMask every = engine::LayerMask::all();
  // Each side that meets something turns the target; both at once cancel.
  if (engine::Physics::raycast(from, o.right(), kProbeLength, every)) rightmovement = !rightmovement;
  if (engine::Physics::raycast(from, -o.right(), kProbeLength, every)) rightmovement = !rightmovement;
  const float step = Speed * time().deltaTime;
  o.setPosition(o.position() + o.right() * (rightmovement ? step : -step));
}
