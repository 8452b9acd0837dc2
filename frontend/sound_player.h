#pragma once
// Sound_Player: plays the interface sounds that behaviours request by writing
// a word into Sound_Player.audio ("click", "cash"); it plays the request once
// and puts the slot back to "idle". One slot: two requests in the same frame
// give one sound, the last one. The first Sound_Player of the process stays
// for good; later copies remove themselves.
#include <string>

#include "engine/audio/clip_library.h"
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

class Sound_Player : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::AudioClipRef audio_click;  // every menu and panel button
  engine::AudioClipRef audio_cash;   // a rewarded video's reward

  // --- shared state ---
  ENGINE_SHARED(Sound_Player, std::string, audio, "idle");  // one-slot request: "click", "cash", or "idle"
  ENGINE_SHARED(Sound_Player, bool, started, false);        // a first Sound_Player exists

  void onStart() override;
  void update() override;

 private:
  void play(const engine::AudioClipRef& clip);
  bool duplicate_ = false;
};
