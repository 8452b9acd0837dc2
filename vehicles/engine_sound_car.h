#pragma once
// EngineSound_Car: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

class EngineSound_Car : public engine::Behaviour {
 public:
  // --- shared state ---
  ENGINE_SHARED(EngineSound_Car, int, gear, 0);  // current gear 1..5 of the driven car
};
