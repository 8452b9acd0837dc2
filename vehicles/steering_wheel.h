#pragma once
// SteeringWheel: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

class SteeringWheel : public engine::Behaviour {
 public:
  // --- shared state ---
  ENGINE_SHARED(SteeringWheel, int, steer, 0);  // 1 RightArrow held, -1 LeftArrow held, 0 neither
};
