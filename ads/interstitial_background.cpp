/*
 * Starts a timed sequence when first active that destroys its own object, so the spawner need not
 * track the cover.
 */
#include "ads/interstitial_background.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"

ENGINE_REGISTER(Interstitial_Background) {}

void Interstitial_Background::onStart() { startSequence(Remove_Cover(), "Remove_Cover"); }

engine::Sequence Interstitial_Background::Remove_Cover() {
  co_await engine::wait(kLifetime);
  world().destroy(gameObject());
}
