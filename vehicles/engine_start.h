#pragma once
// EngineStart: the ignition and the running-engine loop of a player car. It
// follows the one shared flag Buttons_Controller.driving_car: when the flag
// turns on, the ignition (this object's own AudioSource) sounds 0.4 s later
// and the engine loop (`_engine_audioSource`, kept disabled meanwhile) starts
// 0.8 s after that, provided the player is still seated; when the flag turns
// off the loop stops at once. driving_car comes 0.8 s after the enter button,
// so the ignition sounds at 1.2 s and the loop starts at 2.0 s.
//
// Only the car named "Car_Driving" (the top object) starts: with the one
// shared flag, every other car carrying an EngineStart (the parked player
// car while the player drives a taken one) would start its engine too.
#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace engine {
class AudioSource;
}

class EngineStart : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::Handle<engine::AudioSource> _engine_audioSource;  // the running-engine loop

  // --- run-time state ---
  bool engine_started = false;  // the start-up has been triggered for the current drive

  static constexpr float kIgnitionDelay = 0.4f;  // s from driving_car to the ignition
  static constexpr float kLoopDelay = 0.8f;      // s from the ignition to the engine loop

  void onCreate() override;
  void update() override;

 private:
  engine::Sequence startUp(uint32_t drive);
  engine::AudioSource* ignitionSource() const;
  void setLoopEnabled(bool on);
  uint32_t drive_ = 0;  // start-ups so far; a start-up acts only for its own drive
};
