#pragma once
// Info: the first Info created in a process shows the information panel;
// every later one shows an interstitial over its backdrop instead.
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

class Info : public engine::Behaviour {
 public:
  // --- shared state ---
  ENGINE_SHARED(Info, int, showed_number, 0);  // Info behaviours created in the process

  // --- scene data ---
  engine::TemplateRef _info;                    // the information panel
  engine::TemplateRef interstitial_background;  // backdrop under the interstitial

  void onCreate() override;
};
