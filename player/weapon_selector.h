#pragma once
// Weapon_Selector: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

class Weapon_Selector : public engine::Behaviour {
 public:
  // --- shared state ---
  ENGINE_SHARED(Weapon_Selector, int, weapon_selected, -1);  // -1 bare fists, 0..3 weapon slots
};
