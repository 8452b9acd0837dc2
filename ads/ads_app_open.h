#pragma once
// Ads_AppOpen: the simple entry point to app-open ads, through the shared
// manager (AppOpenAdManager::Instance()): a load when first active and a
// show attempt at every return from the background, with no gate.
#include "engine/core/behaviour.h"

class Ads_AppOpen : public engine::Behaviour {
 public:
  void onStart() override;
  void onApplicationPause(bool paused) override;
};
