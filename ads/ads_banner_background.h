#pragma once
// Ads_Banner_Background: the backdrop behind the banner strip; it keeps its
// scene object for the rest of the process. Put it on a root object whose
// canvas lays out in the reserved band ("area": "reserved_band"): the band
// exists only while a banner is on screen, so the backdrop shows only then.
#include "engine/core/behaviour.h"

class Ads_Banner_Background : public engine::Behaviour {
 public:
  void onCreate() override;
};
