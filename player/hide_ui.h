#pragma once
// HideUI: Tab shows or hides its target (a part of the interface).
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"

class HideUI : public engine::Behaviour {
 public:
  engine::Handle<engine::Object> target;

  void update() override;
};
