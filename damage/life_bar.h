#pragma once
// LifeBar: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

class LifeBar : public engine::Behaviour {
 public:
  // --- shared state ---
  ENGINE_SHARED(LifeBar, float, life, 100.0f);  // the player's life, 100 full, 0 dead
};
