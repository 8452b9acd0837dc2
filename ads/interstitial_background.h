#pragma once
// Interstitial_Background: the short-lived cover spawned before a full-screen
// advertisement; it removes its own scene object 0.2 s after it is first active.
#include "engine/core/behaviour.h"
#include "engine/core/sequence.h"

class Interstitial_Background : public engine::Behaviour {
 public:
  static constexpr float kLifetime = 0.2f;  // s of game time

  void onStart() override;

 private:
  engine::Sequence Remove_Cover();
};
