#pragma once
// AudioListener: the ears of the game, put on camera objects by scene data.
// Of the enabled listeners the one enabled last is used; with none enabled
// the listener stays at the origin facing +Z.
#include "engine/core/behaviour.h"

namespace engine {

class AudioSystem;

class AudioListener : public Behaviour {
 public:
  void onEnable() override;
  void onDisable() override;
  ~AudioListener() override;

 private:
  friend class AudioSystem;
  AudioSystem* system_ = nullptr;  // while enabled
};

}  // namespace engine
