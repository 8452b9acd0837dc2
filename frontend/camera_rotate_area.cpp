/*
 * Start clears the shared drag flag, so one left set by an earlier showroom cannot carry over.
 */
#include "frontend/camera_rotate_area.h"

#include "engine/core/registry.h"

ENGINE_REGISTER(Camera_Rotate_Area) {
  t.method("Can_Rotate_Void", &Camera_Rotate_Area::Can_Rotate_Void);
}

void Camera_Rotate_Area::onStart() { can_rotate = false; }

void Camera_Rotate_Area::Can_Rotate_Void(bool rotate) { can_rotate = rotate; }
