/*
 * Moves the camera each physics step by a share of the way left to the vehicle's position plus the
 * offset taken at the start, and turns it likewise. With no vehicle set it does nothing.
 */
#include "vehicles/camera_follow.h"

#include "engine/core/game_math.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"

ENGINE_REGISTER(CameraFollow) {
  t.field("carTransform", &CameraFollow::carTransform);
  t.field("followSpeed", &CameraFollow::followSpeed);
  t.field("lookSpeed", &CameraFollow::lookSpeed);
  t.field("initialCameraPosition", &CameraFollow::initialCameraPosition);
  t.field("initialCarPosition", &CameraFollow::initialCarPosition);
  t.field("absoluteInitCameraPosition", &CameraFollow::absoluteInitCameraPosition);
}

void CameraFollow::onStart() {
  engine::Object* car = carTransform.get();
  if (!car) return;  // nothing to follow: the camera stays where it is
  initialCameraPosition = object().position();
  initialCarPosition = car->position();
  // A camera at (0, 3, -6) and a car at (0, 1, 0) give (0, 2, -6).
  absoluteInitCameraPosition = initialCameraPosition - initialCarPosition;
}

void CameraFollow::fixedUpdate() {
  engine::Object* car = carTransform.get();
  if (!car) return;
  const float dt = time().deltaTime;
  const engine::Vec3 target = car->position();
  // lookRotation keeps the current rotation when camera and car coincide.
  const engine::Quat current = object().rotation();
  const engine::Quat wanted = engine::lookRotation(target - object().position(), engine::kUp, current);
  // With a step of 0.02 s and the default speeds, this covers 5 * 0.02 = 0.1 of the remaining
  // turn, and the move below 2 * 0.02 = 0.04 of the remaining way.
  const engine::Quat rotation = engine::nlerpClamped(current, wanted, lookSpeed * dt);
  const engine::Vec3 position =
      engine::lerpClamped(object().position(), target + absoluteInitCameraPosition, followSpeed * dt);
  object().setPositionAndRotation(position, rotation);
}
