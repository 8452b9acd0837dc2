#pragma once
// Police_Creator: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

class Police_Creator : public engine::Behaviour {
 public:
  // --- shared state ---
  ENGINE_SHARED(Police_Creator, int, number_of_police_in_action, 0);      // police cars alive
  ENGINE_SHARED(Police_Creator, bool, police_helicopter_created, false);  // a police helicopter is in the city
};
