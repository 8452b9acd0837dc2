#include "frontend/sound_player.h"

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "state/game_names.h"

ENGINE_REGISTER(Sound_Player) {
  t.field("audio_click", &Sound_Player::audio_click);
  t.field("audio_cash", &Sound_Player::audio_cash);
}

void Sound_Player::onStart() {
  // Only the first interface sound player stays. A copy leaves without
  // touching the request slot, so a request made in its first frame is
  // still played by the first player.
  if (started) {
    duplicate_ = true;
    world().destroy(gameObject());
    return;
  }
  started = true;
  world().dontDestroyOnLoad(gameObject());
  audio = sound::kIdle;
}

void Sound_Player::update() {
  if (duplicate_) return;  // on its way out; the first player serves the request
  if (audio == sound::kClick) {
    audio = sound::kIdle;
    play(audio_click);
  } else if (audio == sound::kCash) {
    audio = sound::kIdle;
    play(audio_cash);
  }
}

void Sound_Player::play(const engine::AudioClipRef& clip) {
  auto* source = object().getComponent<engine::AudioSource>();
  if (!source) source = object().addComponent<engine::AudioSource>();
  source->playOneShot(clip);
}
