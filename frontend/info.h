#pragma once
// Info: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

class Info : public engine::Behaviour {
 public:
  // --- shared state ---
  ENGINE_SHARED(Info, int, showed_number, 0);  // Info behaviours created in the process
};
