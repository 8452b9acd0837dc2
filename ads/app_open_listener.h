#pragma once
// AppOpen_Listener: decides when the app-open manager on the same object
// loads and shows: a load and a show attempt 0.2 s after it is first active,
// and a show attempt at every return from the background, except during the
// 6 s of game time after an interstitial or rewarded video was requested
// (counter_started), so closing one of those brings up no app-open ad.
// Overlapping blocks are not coordinated: each opens the gate when it ends.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/sequence.h"
#include "engine/core/shared_field.h"

class AppOpen_Listener : public engine::Behaviour {
 public:
  // --- run-time state ---
  bool can_show_ads = true;  // return-from-background requests allowed

  static constexpr float kFirstShowDelay = 0.2f;  // s after first active
  static constexpr float kBlockSeconds = 6.0f;    // s of game time after a full-screen request

  // --- shared state ---
  ENGINE_SHARED(AppOpen_Listener, bool, counter_started, false);  // one-shot request: a full-screen advertisement was just shown

  void onStart() override;
  void update() override;
  void onApplicationPause(bool paused) override;

 private:
  engine::Sequence First_Show();
  engine::Sequence Block_App_Open();
};
