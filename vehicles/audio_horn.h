#pragma once
// audio_horn: a short-lived horn sound object (spawned from a horn template).
// It sounds at a random pitch of 0.8..1.2, so two horns together differ,
// fades by 0.6 volume per second (a full-volume horn is silent after about
// 1.67 s) and removes its object 2 s after it starts.
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace engine {
class AudioSource;
}

class audio_horn : public engine::Behaviour {
 public:
  // --- run-time state ---
  engine::Handle<engine::AudioSource> _audioSource;  // its own audio source

  static constexpr float kMinPitch = 0.8f, kMaxPitch = 1.2f;
  static constexpr float kFadePerSecond = 0.6f;  // volume units per second
  static constexpr float kLifetime = 2.0f;       // s

  void onStart() override;
  void update() override;

 private:
  engine::Sequence removeLater();
};
