#pragma once
// SwtWagon: a towed part that slides sideways (world x only) after the part
// it is coupled to and turns to face it, every physics step.
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class SwtWagon : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::ObjectRef TargetConnection;  // the part this one is coupled to
  float Speed = 10.0f;                 // 1/s: share of the way along x per second

  void fixedUpdate() override;
};
