#pragma once
// The main menu: fades the music in, opens the showroom, and opens the
// settings panel (once: a second press while it exists does nothing).
#include "engine/core/behaviour.h"
#include "engine/core/template.h"

class MainMenu : public engine::Behaviour {
 public:
  engine::TemplateRef settings;  // the settings panel

  void onStart() override;
  void Button_Play();
  void Button_Settings();
};
