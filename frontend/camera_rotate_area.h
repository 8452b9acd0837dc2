#pragma once
// Camera_Rotate_Area: the showroom's drag area. Its press sets
// Camera_Rotate_Area.can_rotate and its release clears it (the scene binds
// Can_Rotate_Void to the area's press with true and its release with false);
// while it is set the showroom camera follows the drag instead of orbiting.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

class Camera_Rotate_Area : public engine::Behaviour {
 public:
  // --- shared state ---
  ENGINE_SHARED(Camera_Rotate_Area, bool, can_rotate, false);  // the player is dragging on the showroom's rotate area

  void onStart() override;
  void Can_Rotate_Void(bool rotate);
};
