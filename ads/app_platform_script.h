#pragma once
// AppPlatform_Script: 0.2 s after it is first active, asks the app platform
// service to check and fix its dependencies; a result other than available
// writes "Could not resolve all app platform dependencies: <status> (<n>)"
// at error level. The game carries on without the service either way.
#include "engine/core/behaviour.h"
#include "engine/core/sequence.h"

class AppPlatform_Script : public engine::Behaviour {
 public:
  static constexpr float kStartDelay = 0.2f;  // s

  void onStart() override;

 private:
  engine::Sequence Check_Dependencies();
};
