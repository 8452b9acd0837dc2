#pragma once
// SimpleLevelTransition: a trigger volume that opens another scene when the
// player walks in.
#include <string>

#include "engine/core/behaviour.h"

class SimpleLevelTransition : public engine::Behaviour {
 public:
  std::string DesiredLevelName = "Hub";
  void onTriggerEnter(const engine::TriggerContact& contact) override;
};
