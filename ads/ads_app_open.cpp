/*
 * Passes the start and the return from the background on to the shared app-open manager, fetching
 * it anew through Instance(world()) each time.
 */
#include "ads/ads_app_open.h"

#include "ads/app_open_ad_manager.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

ENGINE_REGISTER(Ads_AppOpen) {}

void Ads_AppOpen::onStart() {
  if (AppOpenAdManager* m = AppOpenAdManager::Instance(world())) m->LoadAd();
}

void Ads_AppOpen::onApplicationPause(bool paused) {
  if (paused) return;
  if (AppOpenAdManager* m = AppOpenAdManager::Instance(world())) m->ShowAdIfAvailable();
}
