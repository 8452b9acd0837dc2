/*
 * Sets a flare's brightness each frame from the shared braking flag and the name of the
 * hierarchy's top object.
 */
#include "vehicles/brakelights.h"

#include "engine/core/registry.h"
#include "engine/render/particle_system.h"
#include "state/game_names.h"

ENGINE_REGISTER(Brakelights) { t.field("_lensFlare", &Brakelights::_lensFlare); }

// The flag is shared, so one light starting clears it for all.
void Brakelights::onStart() { braking = false; }

void Brakelights::update() {
  if (!_lensFlare.get())
    _lensFlare = engine::Handle<engine::LensFlare>(object().getComponent<engine::LensFlare>());
  engine::LensFlare* flare = _lensFlare.get();
  if (!flare) return;
  if (!braking)
    flare->brightness = kIdle;
  else if (object().root()->name() == objname::kCarDriving)
    flare->brightness = kBraking;
}
