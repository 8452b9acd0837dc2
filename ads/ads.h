#pragma once
// Ads: the ad manager on the surviving scene object "Ads". It starts the
// advertising service, loads one banner, one interstitial and one rewarded
// video at once, and serves the game's requests: "Banner_Show",
// "Banner_Hide" (accepted, no effect), "Interstitial_Show" and "ShowVideo".
// A rewarded video watched to the end unlocks the vehicle saved in
// "vehicle_selected" and, when it was asked for, the night city, with the
// "cash" sound.
//
// Full-screen requests spawn the cover object first and close the app-open
// gate for a while (AppOpen_Listener.counter_started). There is no guard
// against a second "Ads": put it in a scene that is loaded once per run.
// Without the advertising service in the world it does nothing (one warning).
#include <memory>

#include "engine/core/behaviour.h"
#include "engine/core/sequence.h"
#include "engine/core/template.h"
#include "engine/services/advertising.h"

class Ads : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::TemplateRef interstitial_background;  // cover spawned before a full-screen ad

  // --- run-time state ---
  std::shared_ptr<engine::services::BannerView> bannerView;        // empty until requested
  std::shared_ptr<engine::services::InterstitialAd> interstitial;  // fresh after every show request
  std::shared_ptr<engine::services::RewardedAd> rewardedAd;        // fresh 1 s after every show request

  static constexpr float kRewardedReloadDelay = 1.0f;  // s after "ShowVideo"

  void onStart() override;

  // Named messages.
  void Banner_Show();
  void Banner_Hide();
  void Interstitial_Show();
  void ShowVideo();

  // The earned-reward notification of the rewarded video that was shown.
  void HandleUserEarnedReward();

  void RequestBanner();
  void RequestInterstitial();
  void RequestRewardedAd();

 private:
  engine::services::Advertising* service();
  void spawnCover();
  engine::Sequence Reload_Rewarded();
  bool warned_ = false;
};
