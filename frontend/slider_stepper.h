#pragma once
// SliderStepper: the "-" and "+" buttons beside a slider. Fingers are coarse
// on a phone; a step button moves the value by a fixed amount, and it gives
// scripts and keyboard-less tests a way to move the slider like a player.
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace engine::ui {
class Slider;
}

class SliderStepper : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::Handle<engine::ui::Slider> slider;

  // Handler: moves the slider by `delta` (clamped to its range, reported).
  void Step(float delta);
};
