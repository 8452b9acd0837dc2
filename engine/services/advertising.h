#pragma once
// The advertising service as the game sees it: banners, interstitials,
// rewarded videos and app-open advertisements, each an object the game holds
// (shared_ptr) with lists of handlers for its notifications.
//
//   auto& ads = *world.system<services::Advertising>();
//   ads.initialize();
//   auto inter = ads.createInterstitial(ads.units().interstitial);
//   inter->load();
//   inter->onFailedToLoad.subscribe([](const AdError&) {});
//   if (inter->isLoaded()) inter->show();
//
// Threads: everything here is for the game thread. The provider's
// notifications arrive on its own threads; they are queued with World::post
// and delivered (handlers called, states changed) at the start of a later
// frame, so handlers may touch any game state.
//
// Lifetime: an ad the game drops is forgotten by the provider (a banner
// leaves the screen), except a full-screen ad on screen, which is kept until
// it is closed or fails to present, as SDKs do. An app-open ad being loaded
// is kept until its completion runs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/system.h"
#include "engine/services/ad_provider.h"
#include "engine/services/ad_types.h"
#include "engine/services/services_config.h"

namespace engine {
class World;
}

namespace engine::services {

// Handlers subscribed to one notification. Subscribing twice calls twice.
template <class... A>
class Handlers {
 public:
  using Fn = std::function<void(A...)>;
  void subscribe(Fn fn) {
    if (fn) list_.push_back(std::move(fn));
  }
  Handlers& operator+=(Fn fn) {
    subscribe(std::move(fn));
    return *this;
  }
  void clear() { list_.clear(); }
  size_t size() const { return list_.size(); }
  // Copied first: a handler may subscribe more or drop the ad.
  void operator()(A... args) const {
    const auto copy = list_;
    for (const Fn& f : copy) f(args...);
  }

 private:
  std::vector<Fn> list_;
};

enum class AdState : uint8_t {
  Created,       // no load asked yet
  Loading,
  Loaded,
  FailedToLoad,
  Showing,       // presented, on screen
  Spent,         // closed, or failed while presenting: single-use ads are done
};
const char* adStateName(AdState state);

namespace detail {
struct AdsCore;
}

class Ad : public std::enable_shared_from_this<Ad> {
 public:
  virtual ~Ad();
  Ad(const Ad&) = delete;
  Ad& operator=(const Ad&) = delete;

  AdId id() const { return id_; }
  AdFormat format() const { return format_; }
  const std::string& unitId() const { return unit_id_; }
  AdState state() const { return state_; }
  int loadRequests() const { return load_requests_; }
  int showRequests() const { return show_requests_; }

  Handlers<> onLoaded;
  Handlers<const AdError&> onFailedToLoad;
  Handlers<> onImpression;
  Handlers<const AdValue&> onPaid;
  Handlers<> onClicked;

 protected:
  Ad(std::weak_ptr<detail::AdsCore> core, AdId id, AdFormat format, std::string unit_id);
  void requestLoad(LoadRequest request);
  void requestShow(bool keep_alive_until_closed);
  // Game thread: one notification of the provider.
  virtual void deliver(const AdEvent& event);
  void setState(AdState state) { state_ = state; }
  // Whether the provider may still report on it although the game let go.
  virtual bool stillHeld() const { return pending_shows_ > 0 || state_ == AdState::Showing; }

  std::weak_ptr<detail::AdsCore> core_;

 private:
  friend struct detail::AdsCore;
  // Each show ends in exactly one "presented" or "failed to present".
  void pendingShowResolved() {
    if (pending_shows_ > 0) --pending_shows_;
  }
  const AdId id_;
  const AdFormat format_;
  const std::string unit_id_;
  AdState state_ = AdState::Created;
  int load_requests_ = 0;
  int show_requests_ = 0;
  int pending_shows_ = 0;
};

class BannerView : public Ad {
 public:
  AdSize size() const { return size_; }
  AdPosition position() const { return position_; }
  // Banners stay hidden until shown; a banner shown before it has loaded
  // appears once it has.
  void load(const AdRequest& request = {});
  void show();
  void hide();
  bool shown() const { return shown_; }
  // Leaves the screen and is forgotten by the provider; the object stays
  // (handlers are no longer called).
  void destroy();
  // Shown and loaded (at least once): it covers its edge of the screen. The
  // interface keeps that band (its full width, the banner's height) out of
  // the layout of its menus while any banner is on screen.
  bool onScreen() const { return shown_ && has_loaded_ && !destroyed_; }

 private:
  friend class Advertising;
  BannerView(std::weak_ptr<detail::AdsCore> core, AdId id, std::string unit, AdSize size,
             AdPosition position);
  void deliver(const AdEvent& event) override;
  AdSize size_;
  AdPosition position_;
  bool shown_ = false;
  bool has_loaded_ = false;
  bool destroyed_ = false;
};

class FullScreenAd : public Ad {
 public:
  bool isLoaded() const { return state() == AdState::Loaded; }
  // Presents it; the game goes to the background while it is on screen.
  void show();

  Handlers<> onPresented;
  Handlers<const AdError&> onFailedToPresent;
  Handlers<> onClosed;

 protected:
  using Ad::Ad;
  void deliver(const AdEvent& event) override;
};

class InterstitialAd : public FullScreenAd {
 public:
  void load(const AdRequest& request = {});

 private:
  friend class Advertising;
  using FullScreenAd::FullScreenAd;
};

class RewardedAd : public FullScreenAd {
 public:
  void load(const AdRequest& request = {});
  Handlers<const Reward&> onEarnedReward;

 private:
  friend class Advertising;
  using FullScreenAd::FullScreenAd;
  void deliver(const AdEvent& event) override;
};

class AppOpenAd : public FullScreenAd {
 public:
  ScreenOrientation orientation() const { return orientation_; }

 private:
  friend class Advertising;
  AppOpenAd(std::weak_ptr<detail::AdsCore> core, AdId id, std::string unit,
            ScreenOrientation orientation);
  void deliver(const AdEvent& event) override;
  bool stillHeld() const override { return FullScreenAd::stillHeld() || bool(completion_); }
  ScreenOrientation orientation_;
  // Given the ad, or null and the error.
  std::function<void(std::shared_ptr<AppOpenAd>, const AdError*)> completion_;
};

class Advertising : public System {
 public:
  using AppOpenCompletion = std::function<void(std::shared_ptr<AppOpenAd> ad, const AdError* error)>;

  Advertising(World& world, std::unique_ptr<AdProvider> provider, AdUnits units);
  ~Advertising() override;  // stops the provider: no notification after it

  // Starts the service; `on_complete` runs (on the game thread) once it is ready.
  void initialize(std::function<void()> on_complete = {});
  bool initialized() const;

  std::shared_ptr<BannerView> createBanner(const std::string& unit_id, AdSize size,
                                           AdPosition position);
  std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unit_id);
  std::shared_ptr<RewardedAd> createRewarded(const std::string& unit_id);
  // Loads an app-open ad; the completion gets the ad, or null and the error.
  void loadAppOpen(const std::string& unit_id, ScreenOrientation orientation,
                   const AdRequest& request, AppOpenCompletion completion);

  // The unit identifiers of the configuration (account settings).
  const AdUnits& units() const { return units_; }
  // Height of the screen in banner units (AdSize), for adaptive sizes.
  float screenHeightUnits() const;
  AdProvider& provider();
  // Ads the provider still knows about (tests, leak checks).
  size_t liveAds() const;

  void beginFrame(World& world) override;

 private:
  template <class T, class... Args>
  std::shared_ptr<T> make(Args&&... args);

  World& world_;
  AdUnits units_;
  std::shared_ptr<detail::AdsCore> core_;
};

}  // namespace engine::services
