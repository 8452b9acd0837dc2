#pragma once
// Player_Position: the player locator, on the scene object "Player_Position".
// It follows the player: at chest height (1.4 m above the character's origin)
// on foot, at the vehicle's root while seated. Traffic, pedestrians and
// police measure every distance to this object.
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class Player_Position : public engine::Behaviour {
 public:
  // --- run-time state ---
  engine::ObjectRef player;  // the character "Player", looked up while unset and kept

  static constexpr float kChestHeight = 1.4f;  // m above the character's origin

  void update() override;
};
