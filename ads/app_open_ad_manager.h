#pragma once
// AppOpenAdManager: loads an app-open advertisement and shows it when asked
// ("LoadAd", "ShowAdIfAvailable", sent by AppOpen_Listener on the same
// object), and loads the next one after each use. The shared manager of
// Ads_AppOpen (Instance()) is a separate one on an object of its own.
//
// Log lines (information): "Failed to load the ad. (reason: <message>)",
// "Closed app open ad", "Failed to present the ad (reason: <message>)",
// "Displayed app open ad", "Recorded ad impression",
// "Received paid event. (currency: <code>, value: <micros>".
#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/services/advertising.h"
#include "engine/core/shared_field.h"

class AppOpenAdManager : public engine::Behaviour {
 public:
  // --- scene data ---
  // The app-open unit of the advertising account; empty takes the one of
  // the services configuration (ad_units.app_open).
  std::string AD_UNIT_ID;

  // --- run-time state ---
  std::shared_ptr<engine::services::AppOpenAd> ad;  // loaded, not yet used; empty when none
  bool isShowingAd = false;  // set when presented, cleared when closed

  // --- shared state ---
  ENGINE_SHARED(AppOpenAdManager, engine::ObjectRef, instance);  // the single app-open advertisement manager, made on first use

  // The shared manager, made on first access on an object of its own that
  // survives scene loads. Null only without a world to make it in.
  static AppOpenAdManager* Instance();  // in the world whose frame is running
  static AppOpenAdManager* Instance(engine::World& world);
  static constexpr const char* kInstanceObject = "AppOpenAdManager_Instance";

  bool IsAdAvailable() const { return ad != nullptr; }

  void onCreate() override;

  // Named messages.
  void LoadAd();
  void ShowAdIfAvailable();

  // The advertisement's notifications.
  void HandleAdClosed();
  void HandleAdFailedToPresent(const engine::services::AdError& error);
  void HandleAdPresented();
  void HandleAdImpression();
  void HandlePaid(const engine::services::AdValue& value);

 private:
  engine::services::Advertising* service();
  bool warned_ = false;
};
