/*
 * Requests a banner, an interstitial and a rewarded video at start, and puts a new full-screen ad
 * in place after each show request. The request functions fetch the advertising service through
 * service() and return early when the world has none. Interstitial_Show and ShowVideo spawn the
 * cover, show the ad, then raise AppOpen_Listener::counter_started, which that behaviour's
 * update() picks up. An earned reward comes back through a handle to HandleUserEarnedReward, which
 * writes the preferences and the shared flags.
 */
#include "ads/ads.h"

#include "ads/app_open_listener.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "frontend/sound_player.h"
#include "frontend/time_selection_button_unlock.h"
#include "state/game_names.h"
#include "state/pref_keys.h"

namespace svc = engine::services;

ENGINE_REGISTER(Ads) {
  t.field("interstitial_background", &Ads::interstitial_background);
  t.method("Banner_Show", &Ads::Banner_Show);
  t.method("Banner_Hide", &Ads::Banner_Hide);
  t.method("Interstitial_Show", &Ads::Interstitial_Show);
  t.method("ShowVideo", &Ads::ShowVideo);
}

svc::Advertising* Ads::service() {
  svc::Advertising* ads = world().system<svc::Advertising>();
  // The request functions all come through here, so warned_ keeps the log to one warning per Ads
  // instance.
  if (!ads && !warned_) {
    warned_ = true;
    engine::Log::warning("Ads on '" + object().path() +
                         "': this world has no advertising service; the game runs without ads");
  }
  return ads;
}

void Ads::onStart() {
  world().dontDestroyOnLoad(gameObject());
  svc::Advertising* ads = service();
  if (!ads) return;
  // The completion callback is empty: the three requests below follow at once and do not wait for
  // it.
  ads->initialize([] {});
  RequestBanner();
  RequestInterstitial();
  RequestRewardedAd();
}

void Ads::RequestBanner() {
  svc::Advertising* ads = service();
  if (!ads) return;
  // A repeated call destroys the old view first, because reset() alone only gives up this
  // reference to it.
  if (bannerView) {
    bannerView->destroy();
    bannerView.reset();
  }
  const svc::AdSize size = svc::AdSize::landscapeAnchoredAdaptive(svc::AdSize::kFullWidth,
                                                                  ads->screenHeightUnits());
  bannerView = ads->createBanner(ads->units().banner, size, svc::AdPosition::Top);
  bannerView->onFailedToLoad.subscribe([](const svc::AdError&) {});  // a failed banner stays failed
  bannerView->load(svc::AdRequest{});
}

void Ads::RequestInterstitial() {
  svc::Advertising* ads = service();
  if (!ads) return;
  interstitial = ads->createInterstitial(ads->units().interstitial);
  interstitial->load(svc::AdRequest{});
  interstitial->onFailedToLoad.subscribe([](const svc::AdError&) {});  // no retry
}

void Ads::RequestRewardedAd() {
  svc::Advertising* ads = service();
  if (!ads) return;
  rewardedAd = ads->createRewarded(ads->units().rewarded);
  // The handle may be gone by the time the reward arrives (a scene load
  // destroyed a second copy); the handle knows.
  rewardedAd->onEarnedReward.subscribe([self = engine::Handle<Ads>(this)](const svc::Reward&) {
    if (Ads* a = self.get()) a->HandleUserEarnedReward();
  });
  // Loading starts after the subscription, so the reward handler is in place before this ad can be
  // shown.
  rewardedAd->load(svc::AdRequest{});
}

void Ads::Banner_Show() {
  if (bannerView) bannerView->show();
}

void Ads::Banner_Hide() {}

void Ads::spawnCover() {
  // An empty template does not stop the ad: both callers carry on after this returns.
  if (interstitial_background.empty()) {
    engine::Log::warning("Ads on '" + object().path() +
                         "': field 'interstitial_background' is empty; no cover is shown");
    return;
  }
  world().instantiate(interstitial_background);
}

void Ads::Interstitial_Show() {
  spawnCover();
  // An ad that is still loading is skipped and then replaced below, so such a request shows
  // nothing.
  if (interstitial && interstitial->isLoaded()) interstitial->show();
  AppOpen_Listener::counter_started = true;
  // Replaced at once, also while the previous one is still on screen.
  RequestInterstitial();
}

void Ads::ShowVideo() {
  spawnCover();
  // Not asked whether it has loaded: if it has not, nothing shows and no reward follows.
  if (rewardedAd) rewardedAd->show();
  AppOpen_Listener::counter_started = true;
  // Until the 1 s delay has passed, rewardedAd still holds the ad just used.
  startSequence(Reload_Rewarded(), "Reload_Rewarded");
}

engine::Sequence Ads::Reload_Rewarded() {
  co_await engine::wait(kRewardedReloadDelay);
  RequestRewardedAd();
}

void Ads::HandleUserEarnedReward() {
  const int selected = prefs().getInt(prefkey::kVehicleSelected);
  // A selected number outside the first-to-last range matches no pass, and no unlock is written.
  for (int n = prefkey::kFirstLockerVehicle; n <= prefkey::kLastLockerVehicle; ++n)
    if (selected == n) prefs().setInt(prefkey::lockerVehicle(n), 1);
  // The request flag is cleared as it is used, so a later reward unlocks the city only if it is
  // requested again.
  if (TimeSelection_Button_Unlock::city_2_selected) {
    TimeSelection_Button_Unlock::city_2_selected = false;
    TimeSelection_Button_Unlock::city_2_unlocked = true;
  }
  Sound_Player::audio = std::string(sound::kCash);
}
