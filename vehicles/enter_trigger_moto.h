#pragma once
// Enter_Trigger_Moto: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class Enter_Trigger_Moto : public engine::Behaviour {
 public:
  // --- shared state ---
  static inline bool player_on_trigger{false};        // the player stands at a motorbike and may mount it
  static inline bool enter_animation{false};          // one-shot request to play the mounting sequence
  static inline bool exit_animation{false};           // one-shot request to play the dismounting sequence
};
