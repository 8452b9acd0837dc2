#pragma once
// LifeBar: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class LifeBar : public engine::Behaviour {
 public:
  // --- shared state ---
  static inline float life{100.0f};       // the player's life, 100 full, 0 dead
};
