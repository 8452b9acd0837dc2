#pragma once
// Analytics: starts the analytics service 0.2 s after it is first active and
// keeps its scene object for the whole process. The game sends no events of
// its own; the service records what it collects by itself.
#include "engine/core/behaviour.h"
#include "engine/core/sequence.h"

class Analytics : public engine::Behaviour {
 public:
  static constexpr float kStartDelay = 0.2f;  // s
  static constexpr int kIPhoneFrameRate = 60;  // frames per second

  void onCreate() override;
  void onStart() override;

 private:
  engine::Sequence Start_Analytics();
};
