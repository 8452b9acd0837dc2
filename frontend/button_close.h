#pragma once
// Button_Close: closes the panel it belongs to by destroying the root object
// of its hierarchy. It leaves the time scale alone, so a pause panel closed
// this way keeps the game paused.
#include "engine/core/behaviour.h"

class Button_Close : public engine::Behaviour {
 public:
  void Button_Pressed();
};
