#pragma once
// MusicPlayer: the menu music, on the boot scene's object "MusicPlayer",
// which lives for the whole process (a second copy would play a second
// track). It follows two shared switches every frame: MusicPlayer.music
// (0 on, 1 off: starts or stops the music) and MusicPlayer.can_play_music
// (fades in to target_volume or out to silence, 1 volume unit per second of
// game time). Faded out, the music keeps playing at volume 0.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

namespace engine {
class AudioSource;
}

class MusicPlayer : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::Handle<engine::AudioSource> audio;  // the source holding the music; its own when unset
  float target_volume = 1.0f;                 // volume reached when fading in

  // --- shared state ---
  ENGINE_SHARED(MusicPlayer, int, music, 0);               // 0 music on, 1 off
  ENGINE_SHARED(MusicPlayer, bool, can_play_music, true);  // true fades the music in, false fades it out

  void onStart() override;
  void update() override;
};
