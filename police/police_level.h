#pragma once
// Police_Level: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

class Police_Level : public engine::Behaviour {
 public:
  // --- shared state ---
  ENGINE_SHARED(Police_Level, int, police_level, 0);          // wanted level, 0..5 stars
  ENGINE_SHARED(Police_Level, int, police_officer_kills, 0);  // officers killed in this city run
  ENGINE_SHARED(Police_Level, bool, shots_fired, false);      // the player has fired since the city run began
};
