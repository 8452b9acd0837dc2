/*
 * Reports a listener to the world's audio system when it is enabled, and withdraws it on disable
 * or destruction.
 */
#include "engine/audio/audio_listener.h"

#include "engine/audio/audio_system.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {

ENGINE_REGISTER(AudioListener) {}

void AudioListener::onEnable() {
  if (AudioSystem* s = world().system<AudioSystem>()) s->listenerEnabled(this);
}

void AudioListener::onDisable() {
  if (system_) system_->listenerDisabled(this);
}

// Covers a listener destroyed with system_ still set.
AudioListener::~AudioListener() {
  if (system_) system_->listenerDisabled(this);
}

}  // namespace engine
