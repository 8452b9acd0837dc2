#pragma once
// EngineSound_Car: the engine loop of a player car, on a child of the car
// ("Engine_Sound") with an AudioSource holding the loop. Every frame the
// car's speed picks a speed band (a pretend gear) and a pitch that climbs
// within the band and drops at each band change, a saw-tooth that sounds
// like an automatic gearbox shifting up:
//
//   km/h      0..<40  40..<60  60..<90  90..<140  140..
//   band      1       2        3        4         5
//   pitch/kmh 0.0425  0.03     0.02     0.014     0.01
//
// Each boundary belongs to the upper band (40 km/h is band 2, pitch 1.2).
// The pitch never falls below idle (kIdlePitch): by the table a car standing
// with its engine running would play its loop at pitch 0, which is silence.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

namespace engine {
class AudioSource;
class RigidBody;
}  // namespace engine

class EngineSound_Car : public engine::Behaviour {
 public:
  // --- scene data / run-time state ---
  engine::Handle<engine::RigidBody> player;  // the car's body; the parent's when unset at start
  float speed = 0.0f;                        // km/h, refreshed every frame
  float audio_pitch = 1.0f;                  // the pitch last set; 1 before the first frame

  // --- shared state ---
  ENGINE_SHARED(EngineSound_Car, int, gear, 0);  // speed band 1..5 of the last engine sound updated

  static constexpr float kIdlePitch = 0.3f;  // 900 rpm of the 3000 rpm mid loop; the table's pitch below 7 km/h

  struct Band {
    int gear;     // 1..5
    float pitch;  // playback rate
  };
  // The band and pitch for a speed in km/h (negative or non-finite counts as 0).
  static Band bandFor(float speed_kmh);

  void onStart() override;
  void update() override;

 private:
  engine::Handle<engine::AudioSource> source_;  // this object's own source
};
