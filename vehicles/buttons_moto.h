#pragma once
// Buttons_Moto, on the motorbike's control panel: the horn (sounds while
// held), the two-tone siren (each press steps first tone, second tone,
// silence) and the pause button (opens one pause panel named "Pause").
// The panel closes when the rider gets off: horn and siren fall silent then.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"
#include "engine/core/template.h"

class Buttons_Moto : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::ObjectRef horn_object;      // with the horn's AudioSource
  engine::ObjectRef siren_object_01;  // with the first siren tone's AudioSource
  engine::ObjectRef siren_object_02;  // with the second one's
  engine::TemplateRef pause;          // the pause panel

  // --- shared state ---
  ENGINE_SHARED(Buttons_Moto, float, horn, 0.0f);   // motorbike horn: 1 held, 0 released
  ENGINE_SHARED(Buttons_Moto, float, siren, 0.0f);  // siren mode 0 off, 1 first sound, 2 second sound

  static constexpr int kSirenSteps = 3;  // off, first tone, second tone

  // Button handlers: Horn(1) on press, Horn(0) on release.
  void Horn(float value);
  void Siren();
  void PauseGame();

  void onStart() override;
  void onDisable() override;

 private:
  void applySiren();
};
