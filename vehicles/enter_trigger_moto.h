#pragma once
// Enter_Trigger_Moto: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

class Enter_Trigger_Moto : public engine::Behaviour {
 public:
  // --- shared state ---
  ENGINE_SHARED(Enter_Trigger_Moto, bool, player_on_trigger, false);  // the player stands at a motorbike and may mount it
  ENGINE_SHARED(Enter_Trigger_Moto, bool, enter_animation, false);    // one-shot request to play the mounting sequence
  ENGINE_SHARED(Enter_Trigger_Moto, bool, exit_animation, false);     // one-shot request to play the dismounting sequence
};
