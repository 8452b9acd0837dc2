#pragma once
// Police_Car_Controller: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

class Police_Car_Controller : public engine::Behaviour {
 public:
  // --- shared state ---
  ENGINE_SHARED(Police_Car_Controller, engine::ObjectRef, player);  // the player locator "Player_Position", shared by all police cars
};
