#pragma once
// Brakelights: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

class Brakelights : public engine::Behaviour {
 public:
  // --- shared state ---
  ENGINE_SHARED(Brakelights, bool, braking, false);  // the on-screen Brake button is held
};
