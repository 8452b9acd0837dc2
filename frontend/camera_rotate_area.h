#pragma once
// Camera_Rotate_Area: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class Camera_Rotate_Area : public engine::Behaviour {
 public:
  // --- shared state ---
  static inline bool can_rotate{false};        // the player is dragging on the showroom's rotate area
};
