#pragma once
// Ads_Banner_Background: the backdrop behind the banner strip; it keeps its
// scene object for the rest of the process. Put it on a root object.
#include "engine/core/behaviour.h"

class Ads_Banner_Background : public engine::Behaviour {
 public:
  void onCreate() override;
};
