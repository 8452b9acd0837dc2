#pragma once
// Quadbikes_Wheels: a part (a quad bike's visible wheel, say) that copies the
// local rotation of a reference part (the steered wheel) every frame.
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class Quadbikes_Wheels : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::ObjectRef reference_for_rotation;  // the part whose local rotation is copied

  void update() override;
};
