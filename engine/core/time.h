#pragma once
// Game time. deltaTime is the frame time scaled by timeScale (inside a physics
// step it is the fixed step). At time scale 0 frames still run with
// deltaTime 0 and no physics step runs.
#include <cstdint>

namespace engine {

inline constexpr float kDefaultFixedDeltaTime = 0.02f;  // s of scaled time per physics step

struct Time {
  float deltaTime = 0.0f;           // s, scaled; the fixed step inside fixedUpdate
  float unscaledDeltaTime = 0.0f;   // s
  float fixedDeltaTime = kDefaultFixedDeltaTime;  // s of scaled time per physics step
  float timeScale = 1.0f;           // 0 stops game time
  double time = 0.0;                // s of scaled time since start
  double unscaledTime = 0.0;        // s since start
  double fixedTime = 0.0;           // s of scaled time simulated by physics
  uint64_t frameCount = 0;
  bool inFixedStep = false;
  // A frame longer than this (a stall, a breakpoint) counts as this long, so
  // physics does not spiral.
  float maximumDeltaTime = 1.0f / 3.0f;  // s

  // What every scene load does: normal speed, the default physics step.
  void resetScales() {
    timeScale = 1.0f;
    fixedDeltaTime = kDefaultFixedDeltaTime;
  }
};

}  // namespace engine
