/*
 * Gives one horn sound its short life: the start picks a pitch and begins the timed removal, then
 * each frame lowers the volume of the source looked up at the start.
 */
#include "vehicles/audio_horn.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

ENGINE_REGISTER(audio_horn) { t.field("_audioSource", &audio_horn::_audioSource); }

void audio_horn::onStart() {
  _audioSource = engine::Handle<engine::AudioSource>(object().getComponent<engine::AudioSource>());
  if (engine::AudioSource* source = _audioSource.get())
    source->setPitch(random().range(kMinPitch, kMaxPitch));
  // Started even when no source was found, so a silent object is still removed.
  startSequence(removeLater(), "audio_horn");
}

void audio_horn::update() {
  engine::AudioSource* source = _audioSource.get();
  if (!source) return;
  // Clamped: a volume below 0 is no quieter, and would be refused by the mixer.
  source->setVolume(std::max(0.0f, source->volume - kFadePerSecond * time().deltaTime));
}

engine::Sequence audio_horn::removeLater() {
  co_await engine::wait(kLifetime);
  world().destroy(gameObject());
}
