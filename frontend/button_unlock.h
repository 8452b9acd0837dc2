#pragma once
// Button_Unlock: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class Button_Unlock : public engine::Behaviour {
 public:
  // --- shared state ---
  static inline bool first_open{true};         // true until the first Button_Unlock of the process is created
};
