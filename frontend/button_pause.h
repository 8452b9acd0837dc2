#pragma once
// Button_Pause: the pause button of a city. Opens one pause panel (a copy of
// its template named "Pause"); further presses while it exists do nothing.
#include "engine/core/behaviour.h"
#include "engine/core/template.h"

class Button_Pause : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::TemplateRef pause;  // the pause panel

  void Pause();
};
