#pragma once
// Escape quits the application where this behaviour is present and allowed.
#include "engine/core/behaviour.h"

class SceneController : public engine::Behaviour {
 public:
  bool ExitGameWhenPressEsc = false;

  void update() override;
};
