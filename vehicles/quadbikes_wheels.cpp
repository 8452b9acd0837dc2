/*
 * Copies the reference part's local rotation each frame; without a reference the part keeps its
 * own.
 */
#include "vehicles/quadbikes_wheels.h"

#include "engine/core/registry.h"

ENGINE_REGISTER(Quadbikes_Wheels) {
  t.field("reference_for_rotation", &Quadbikes_Wheels::reference_for_rotation);
}

void Quadbikes_Wheels::update() {
  if (engine::Object* reference = reference_for_rotation.get())
    object().setLocalRotation(reference->localRotation());
}
