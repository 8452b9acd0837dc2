#pragma once
// Loaders. `Loading` opens the chosen city (or the main menu) asynchronously
// 0.2 s after it starts; `Loading_Restart` opens the day or night city
// synchronously after 1.2 s; `Loading_Ads_Show` asks for an interstitial.
// Each asks "Ads" (when present) for what it shows while loading.
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/sequence.h"

class Loading : public engine::Behaviour {
 public:
  bool loading_levels = false;    // open the city chosen by Controller.time_selected
  bool loading_mainmenu = false;  // open the main menu

  static constexpr float kDelay = 0.2f;  // s

  // "City_1" for 0 or 1, "City_2" for 2, none (empty) otherwise.
  static std::string_view cityFor(int time_selected);

  void onCreate() override;
  void onStart() override;

 private:
  engine::Sequence Load();
};

class Loading_Restart : public engine::Behaviour {
 public:
  // "City_Day" for 0 or 1, "City_Night" for 2 or more, none for negatives.
  static std::string_view cityFor(int time_selected);
  void onStart() override;

 private:
  engine::Sequence Restart();
};

class Loading_Ads_Show : public engine::Behaviour {
 public:
  void onStart() override;
};
