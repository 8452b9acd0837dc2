#pragma once
// Buttons_Moto: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

class Buttons_Moto : public engine::Behaviour {
 public:
  // --- shared state ---
  ENGINE_SHARED(Buttons_Moto, float, horn, 0.0f);   // motorbike horn: 1 held, 0 released
  ENGINE_SHARED(Buttons_Moto, float, siren, 0.0f);  // siren mode 0 off, 1 first sound, 2 second sound
};
