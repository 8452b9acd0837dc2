#pragma once
// Ads_Show: spawns the `loading` overlay at every creation in a run but the
// first (Ads_Show.counter counts them for the whole process, never reset).
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/template.h"
#include "engine/core/shared_field.h"

class Ads_Show : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::TemplateRef loading;  // the loading overlay (it asks for an interstitial)

  // --- shared state ---
  ENGINE_SHARED(Ads_Show, int, counter, 0);  // Ads_Show behaviours that became active in the process

  void onCreate() override;
};
