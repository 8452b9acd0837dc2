#pragma once
// Brakelights: the glare of one brake light, on an object of the car with a
// LensFlare. 0.4 by default; 1 while the Brake button is held, but only on
// the car named "Car_Driving" (the top object of the light's hierarchy): a
// parked car's lights stay as they are.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

namespace engine {
class LensFlare;
}

class Brakelights : public engine::Behaviour {
 public:
  // --- scene data / run-time state ---
  engine::Handle<engine::LensFlare> _lensFlare;  // the light's glare; this object's when unset

  // --- shared state ---
  ENGINE_SHARED(Brakelights, bool, braking, false);  // the on-screen Brake button is held

  static constexpr float kBraking = 1.0f;  // flare brightness while braking
  static constexpr float kIdle = 0.4f;     // flare brightness otherwise

  void onStart() override;
  void update() override;
};
