/*
 * Applies the shared music switches to one audio source every frame. Start loads the saved on/off
 * choice and finds a source if none was assigned; without one, update does nothing.
 */
#include "frontend/music_player.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "state/pref_keys.h"

ENGINE_REGISTER(MusicPlayer) {
  t.field("audio", &MusicPlayer::audio);
  t.field("target_volume", &MusicPlayer::target_volume);
}

void MusicPlayer::onStart() {
  world().dontDestroyOnLoad(gameObject());
  music = prefs().getInt(prefkey::kMusic);
  if (!audio.get()) audio = engine::Handle<engine::AudioSource>(object().getComponent<engine::AudioSource>());
}

void MusicPlayer::update() {
  engine::AudioSource* source = audio.get();
  if (!source) return;
  if (music == 0 && !source->isPlaying()) source->play();
  if (music == 1 && source->isPlaying()) source->stop();

  // A full fade takes 1 s of game time.
  const float step = time().deltaTime;
  // Clamping stops the fade exactly at its end: from 0.95 with a step of 0.1 and a target of 1,
  // the volume becomes 1, not 1.05.
  if (can_play_music && source->volume < target_volume)
    source->volume = std::min(target_volume, source->volume + step);
  else if (!can_play_music && source->volume > 0.0f)
    source->volume = std::max(0.0f, source->volume - step);
}
