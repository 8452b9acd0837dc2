#pragma once
// GamePlay_Controller: starts a city run. When created it asks "Ads" for an
// interstitial (over its backdrop) and puts the player's life back to full;
// every frame it turns a bullet's shots-fired request into a one-second
// alert that pedestrians react to. Holding X stops game time (a debug key).
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/sequence.h"
#include "engine/core/shared_field.h"

class GamePlay_Controller : public engine::Behaviour {
 public:
  // --- shared state ---
  ENGINE_SHARED(GamePlay_Controller, bool, shots_fired, false);        // one-shot request: a bullet was created
  ENGINE_SHARED(GamePlay_Controller, bool, shots_fired_alert, false);  // true for 1 s after a bullet's creation

  // --- scene data ---
  engine::TemplateRef interstitial_background;  // backdrop under the interstitial

  static constexpr float kAlertSeconds = 1.0f;  // s of game time

  void onCreate() override;
  void update() override;

 private:
  engine::Sequence Shots_Fired();
};
