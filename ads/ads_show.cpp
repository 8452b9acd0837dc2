/*
 * Counts its creations in a process-wide counter and instantiates the loading template from the
 * second one on.
 */
#include "ads/ads_show.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

ENGINE_REGISTER(Ads_Show) { t.field("loading", &Ads_Show::loading); }

void Ads_Show::onCreate() {
  ++counter;
  if (counter <= 1) return;  // the first of the run spawns nothing
  // The creation is already counted here, even if the template is missing.
  if (loading.empty()) {
    engine::Log::warning("Ads_Show on '" + object().path() + "': field 'loading' is empty");
    return;
  }
  world().instantiate(loading);
}
