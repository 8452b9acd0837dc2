#include "frontend/vehicle_selection_camera.h"

#include <algorithm>
#include <utility>

#include "engine/core/input.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/layout.h"
#include "frontend/camera_rotate_area.h"

ENGINE_REGISTER(Vehicle_Selection_Camera) {
  t.field("speed", &Vehicle_Selection_Camera::speed);
  t.field("speed_idle", &Vehicle_Selection_Camera::speed_idle);
  t.field("rotation_x", &Vehicle_Selection_Camera::rotation_x);
  t.field("rotation_y", &Vehicle_Selection_Camera::rotation_y);
}

void Vehicle_Selection_Camera::collectPointerMovement() {
  // A frame's movement is counted once, by its first physics step or, in a
  // frame without one, by the per-frame step, so none is lost or doubled.
  const uint64_t frame = time().frameCount;
  if (frame == collected_frame_) return;
  collected_frame_ = frame;
  const auto& pointers = input().pointers();
  if (pointers.empty()) return;
  const float width = std::max(1.0f, engine::ui::screenSize(world()).x);
  // The first pointer: the mouse with its button held, or the first finger.
  pending_axis_ += pointers.front().delta.x * kAxisPerWindowWidth / width;
}

float Vehicle_Selection_Camera::mouseX() {
  collectPointerMovement();
  return std::exchange(pending_axis_, 0.0f);
}

void Vehicle_Selection_Camera::update() { collectPointerMovement(); }

void Vehicle_Selection_Camera::fixedUpdate() {
  const float axis = mouseX();
  if (Camera_Rotate_Area::can_rotate) {
    rotation_x = std::clamp(rotation_x, kMinRotationX, kMaxRotationX);
    rotation_y += axis * speed;
  } else {
    rotation_y -= speed_idle * time().deltaTime;
  }
  object().setLocalEulerAngles({-rotation_x, rotation_y, 0.0f});
}
