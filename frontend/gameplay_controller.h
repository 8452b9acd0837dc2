#pragma once
// GamePlay_Controller: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

class GamePlay_Controller : public engine::Behaviour {
 public:
  // --- shared state ---
  ENGINE_SHARED(GamePlay_Controller, bool, shots_fired, false);        // one-shot request: a bullet was created
  ENGINE_SHARED(GamePlay_Controller, bool, shots_fired_alert, false);  // true for 1 s after a bullet's creation
};
