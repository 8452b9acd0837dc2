#pragma once
// PopsAndBangs: exhaust pops when the player lets go of the accelerator at
// high revolutions, on a sound object of a car whose AudioSource holds the
// pops clip. The Accelerator button's hooks set two one-shot flags; every
// frame the flags are taken (and cleared) once for all cars, and only the
// car named "Car_Driving" acts on them: a parked car never takes the pops
// of the driven one, whichever car happens to step first.
//   acceleration_start: the pops are cut.
//   acceleration_stop at car_rpm >= 2000: the pops start at a random place
//     in the first second of the clip, at a random pitch of 0.9..1.1.
#include <cstdint>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

namespace engine {
class AudioSource;
}

class PopsAndBangs : public engine::Behaviour {
 public:
  // --- shared state ---
  ENGINE_SHARED(PopsAndBangs, bool, acceleration_start, false);  // one-shot: a finger entered the Accelerator button
  ENGINE_SHARED(PopsAndBangs, bool, acceleration_stop, false);   // one-shot: a finger left the Accelerator button
  ENGINE_SHARED(PopsAndBangs, float, car_rpm, 0.0f);             // engine rpm of the driven car, as on its dashboard

  static constexpr float kPopsRpm = 2000.0f;        // rpm at or above which a release pops
  static constexpr float kMaxStartTime = 1.0f;      // s: latest random start in the clip
  static constexpr float kMinPitch = 0.9f, kMaxPitch = 1.1f;

  void update() override;

 private:
  // The flags as taken in the current frame, the same for every car.
  struct Taken {
    engine::Handle<PopsAndBangs> taker;  // the car that took them (alive: same world and run)
    uint64_t frame = 0;
    bool start = false;
    bool stop = false;
    float rpm = 0.0f;
  };
  Taken take();
  void startPops(engine::AudioSource& source);
};
