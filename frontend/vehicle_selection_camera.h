#pragma once
// Vehicle_Selection_Camera: the showroom camera rig. It sits on the rig
// object (the pivot at the shown vehicle; the camera hangs below it, looking
// at the pivot). Every physics step it either follows the player's drag on
// the rotate area or orbits slowly on its own, and sets the rig's local
// rotation to (-rotation_x, rotation_y, 0).
#include <cstdint>

#include "engine/core/behaviour.h"

class Vehicle_Selection_Camera : public engine::Behaviour {
 public:
  // --- scene data ---
  float speed = 10.0f;       // degrees of yaw per unit of the "Mouse X" axis
  float speed_idle = 10.0f;  // degrees per second of idle orbit
  float rotation_x = 0.0f;   // degrees, pitch (clamped to -26..8 while dragging)
  float rotation_y = 0.0f;   // degrees, yaw

  static constexpr float kMinRotationX = -26.0f;
  static constexpr float kMaxRotationX = 8.0f;
  // "Mouse X" axis units for a drag across the whole width of the window:
  // with the default speed a full-width drag turns the camera once around.
  static constexpr float kAxisPerWindowWidth = 36.0f;

  void fixedUpdate() override;
  void update() override;

  // The "Mouse X" axis of this physics step: horizontal pointer movement
  // since the previous step, in axis units.
  float mouseX();

 private:
  void collectPointerMovement();

  float pending_axis_ = 0.0f;     // movement not yet consumed by a physics step
  uint64_t collected_frame_ = ~uint64_t(0);  // frame whose movement is in pending_axis_
};
