#pragma once
// CameraFollow: a chase camera that keeps the world offset it had to its
// vehicle when it started, and turns smoothly to look at the vehicle. The
// offset is in world axes: the camera does not swing behind a turning
// vehicle. Steps with physics, so it moves in step with the body it follows.
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

class CameraFollow : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::ObjectRef carTransform;  // the vehicle to follow
  float followSpeed = 2.0f;        // 1/s: share of the way to the wanted position per second
  float lookSpeed = 5.0f;          // 1/s: share of the turn to the wanted rotation per second

  // --- run-time state (set when first active) ---
  engine::Vec3 initialCameraPosition{0.0f};       // the camera's world position then
  engine::Vec3 initialCarPosition{0.0f};          // the vehicle's world position then
  engine::Vec3 absoluteInitCameraPosition{0.0f};  // camera minus vehicle, world axes

  void onStart() override;
  void fixedUpdate() override;
};
