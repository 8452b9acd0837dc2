#pragma once
// ControlUpdate: shows the city's on-screen control set that matches the
// chosen driving scheme (Controller.control: 0 buttons, 1 tilt). It polls
// every frame, so a change made in the pause panel shows at once, also while
// game time is stopped.
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class ControlUpdate : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::ObjectRef buttons;  // the steering-button controls
  engine::ObjectRef tilt;     // the tilt controls

  void update() override;
};
