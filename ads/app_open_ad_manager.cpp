/*
 * Holds at most one loaded app-open ad and cycles it: LoadAd stores the result in ad,
 * ShowAdIfAvailable subscribes the handlers and shows it, and a close or a failed presentation
 * drops it and loads the next. isShowingAd bars a second show between presentation and close.
 * Callbacks reach the manager through handles, so one that arrives after its destruction does
 * nothing. Instance() finds or makes a shared manager, separate from those placed in scenes.
 */
#include "ads/app_open_ad_manager.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace svc = engine::services;

ENGINE_REGISTER(AppOpenAdManager) {
  t.field("AD_UNIT_ID", &AppOpenAdManager::AD_UNIT_ID);
  t.field("isShowingAd", &AppOpenAdManager::isShowingAd);
  t.method("LoadAd", &AppOpenAdManager::LoadAd);
  t.method("ShowAdIfAvailable", &AppOpenAdManager::ShowAdIfAvailable);
}

AppOpenAdManager* AppOpenAdManager::Instance() {
  engine::World* world = engine::World::current();
  return world ? Instance(*world) : nullptr;
}

AppOpenAdManager* AppOpenAdManager::Instance(engine::World& world) {
  // The stored object is reused only if it belongs to this world, is not destroyed and still has
  // the component. If one of these fails, a new holder is made and takes its place in instance.
  if (engine::Object* holder = instance.get())
    if (&holder->world() == &world && !holder->destroyed())
      if (auto* m = holder->getComponent<AppOpenAdManager>()) return m;
  // Detached from every scene: its own object, kept for the whole process.
  engine::Object* holder = world.createObject(kInstanceObject);
  world.dontDestroyOnLoad(holder);
  instance = engine::ObjectRef(holder);
  return holder->addComponent<AppOpenAdManager>();
}

svc::Advertising* AppOpenAdManager::service() {
  svc::Advertising* ads = world().system<svc::Advertising>();
  if (!ads && !warned_) {
    warned_ = true;
    engine::Log::warning("AppOpenAdManager on '" + object().path() +
                         "': this world has no advertising service; no app-open ads");
  }
  return ads;
}

void AppOpenAdManager::onCreate() {
  // A unit set in the scene data wins over the configured one. The service is looked up directly,
  // not through service(), so a missing one gives no warning yet; LoadAd fills the unit in later
  // if it is still empty.
  if (AD_UNIT_ID.empty())
    if (svc::Advertising* ads = world().system<svc::Advertising>()) AD_UNIT_ID = ads->units().app_open;
}

void AppOpenAdManager::LoadAd() {
  svc::Advertising* ads = service();
  if (!ads) return;
  if (AD_UNIT_ID.empty()) AD_UNIT_ID = ads->units().app_open;
  // Asked whatever the state: a new ad may replace one not yet shown, and of
  // two loads in flight the one that completes last stays.
  ads->loadAppOpen(AD_UNIT_ID, svc::ScreenOrientation::LandscapeLeft, svc::AdRequest{},
                   [self = engine::Handle<AppOpenAdManager>(this)](
                       std::shared_ptr<svc::AppOpenAd> loaded, const svc::AdError* error) {
                     AppOpenAdManager* m = self.get();
                     if (!m) return;
                     // A failed load leaves ad as it was, so an earlier unused ad can still be
                     // shown. Nothing here starts another load.
                     if (error) {
                       engine::Log::info("Failed to load the ad. (reason: " + error->getMessage() +
                                         ")");
                       return;
                     }
                     m->ad = std::move(loaded);
                   });
}

void AppOpenAdManager::ShowAdIfAvailable() {
  // ad stays set while it is on screen, so the pointer alone cannot tell that a show is running;
  // isShowingAd does.
  if (!ad || isShowingAd) return;
  const engine::Handle<AppOpenAdManager> self(this);
  ad->onClosed.subscribe([self] {
    if (auto* m = self.get()) m->HandleAdClosed();
  });
  ad->onFailedToPresent.subscribe([self](const svc::AdError& e) {
    if (auto* m = self.get()) m->HandleAdFailedToPresent(e);
  });
  ad->onPresented.subscribe([self] {
    if (auto* m = self.get()) m->HandleAdPresented();
  });
  ad->onImpression.subscribe([self] {
    if (auto* m = self.get()) m->HandleAdImpression();
  });
  ad->onPaid.subscribe([self](const svc::AdValue& v) {
    if (auto* m = self.get()) m->HandlePaid(v);
  });
  // Shown last, once the handlers are subscribed, so that its notifications find them in place.
  ad->show();
}

void AppOpenAdManager::HandleAdClosed() {
  engine::Log::info("Closed app open ad");
  // The used ad is dropped before the next load, so IsAdAvailable() is false until that load
  // succeeds.
  ad.reset();
  isShowingAd = false;
  LoadAd();
}

void AppOpenAdManager::HandleAdFailedToPresent(const svc::AdError& error) {
  engine::Log::info("Failed to present the ad (reason: " + error.getMessage() + ")");
  ad.reset();
  LoadAd();
}

void AppOpenAdManager::HandleAdPresented() {
  engine::Log::info("Displayed app open ad");
  // From here ShowAdIfAvailable returns early until HandleAdClosed clears the flag.
  isShowingAd = true;
}

void AppOpenAdManager::HandleAdImpression() { engine::Log::info("Recorded ad impression"); }

void AppOpenAdManager::HandlePaid(const svc::AdValue& value) {
  engine::Log::info("Received paid event. (currency: " + value.currency_code +
                    ", value: " + std::to_string(value.value));
}
