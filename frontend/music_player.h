#pragma once
// MusicPlayer: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class MusicPlayer : public engine::Behaviour {
 public:
  // --- shared state ---
  static inline int music{0};                      // 0 music on, 1 off
  static inline bool can_play_music{true};         // true fades the music in, false fades it out
};
