#pragma once
// PopsAndBangs: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

class PopsAndBangs : public engine::Behaviour {
 public:
  // --- shared state ---
  ENGINE_SHARED(PopsAndBangs, bool, acceleration_start, false);  // one-shot: a finger entered the Accelerator button
  ENGINE_SHARED(PopsAndBangs, bool, acceleration_stop, false);   // one-shot: a finger left the Accelerator button
  ENGINE_SHARED(PopsAndBangs, float, car_rpm, 0.0f);             // engine rpm of the driven car, as on its dashboard
};
