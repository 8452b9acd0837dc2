/*
 * Stands between the game's ad objects and the provider that really loads and shows ads. Requests
 * go from an ad straight to the provider; events come back through the sink, are posted to the
 * world, and reach the ad by its id in dispatch(), which calls the ad's deliver(). Advertising
 * owns the shared core, and ads keep only a weak pointer to it, so an ad that outlives the service
 * turns its calls into no-ops. The game owns its ads, except while the core holds one for a show
 * or an app-open load.
 */
#include "engine/services/advertising.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"

namespace engine::services {

namespace detail {

struct AdsCore {
  std::unique_ptr<AdProvider> provider;  // first: destroyed last
  World* world = nullptr;
  AdId next_id = 1;
  // Weak, so being listed here does not keep an ad alive. An entry goes when its ad is destructed
  // or, for a banner, at destroy().
  std::unordered_map<AdId, std::weak_ptr<Ad>> ads;
  // Ads the provider still needs although the game may have dropped them:
  // on screen or asked to show, or an app-open ad whose load is running.
  std::unordered_map<AdId, std::shared_ptr<Ad>> held;
  bool initialized = false;
  std::vector<std::function<void()>> on_initialized;

  // Keyed by id, so holding the same ad twice still makes one entry.
  void keep(const std::shared_ptr<Ad>& ad) { held[ad->id()] = ad; }
  void dispatch(const AdEvent& event);
  // Tells the interface which edge bands the banners on screen cover.
  void updateBannerArea();
};

}  // namespace detail

const char* adStateName(AdState state) {
  switch (state) {
    case AdState::Created: return "created";
    case AdState::Loading: return "loading";
    case AdState::Loaded: return "loaded";
    case AdState::FailedToLoad: return "failed to load";
    case AdState::Showing: return "showing";
    case AdState::Spent: return "spent";
  }
  return "unknown";
}

const char* adEventName(AdEventKind kind) {
  switch (kind) {
    case AdEventKind::Initialized: return "initialized";
    case AdEventKind::Loaded: return "loaded";
    case AdEventKind::FailedToLoad: return "failed to load";
    case AdEventKind::Presented: return "presented";
    case AdEventKind::FailedToPresent: return "failed to present";
    case AdEventKind::Impression: return "impression";
    case AdEventKind::Paid: return "paid";
    case AdEventKind::Clicked: return "clicked";
    case AdEventKind::Closed: return "closed";
    case AdEventKind::EarnedReward: return "earned reward";
  }
  return "unknown";
}

// --- Ad ------------------------------------------------------------------------

Ad::Ad(std::weak_ptr<detail::AdsCore> core, AdId id, AdFormat format, std::string unit_id)
    : core_(std::move(core)), id_(id), format_(format), unit_id_(std::move(unit_id)) {}

// Tells the provider to forget the ad. Nothing happens when the service is gone, or after
// BannerView::destroy(), which has already told the provider and reset core_.
Ad::~Ad() {
  if (auto core = core_.lock()) {
    core->ads.erase(id_);
    core->provider->destroy(id_);
    if (format_ == AdFormat::Banner) core->updateBannerArea();
  }
}

void Ad::requestLoad(LoadRequest request) {
  auto core = core_.lock();
  if (!core) return;
  ++load_requests_;
  state_ = AdState::Loading;
  // These three are filled in here for every format, so a load() sets only the fields particular
  // to its own.
  request.id = id_;
  request.format = format_;
  request.unit_id = unit_id_;
  core->provider->load(request);
}

// With keep_alive_until_closed the ad is held before the provider is asked, so the game may drop
// its pointer right after show(). Each such call adds one pending show, and dispatch() reports one
// resolved for each Presented or FailedToPresent. State is not checked here: a show that cannot
// work comes back as an event.
void Ad::requestShow(bool keep_alive_until_closed) {
  auto core = core_.lock();
  if (!core) return;
  ++show_requests_;
  if (keep_alive_until_closed) {
    ++pending_shows_;
    core->keep(shared_from_this());
  }
  core->provider->show(id_);
}

void Ad::deliver(const AdEvent& e) {
  switch (e.kind) {
    case AdEventKind::Loaded:
      // The state changes before the handler runs, so a handler sees the new state, and a load it
      // starts is not overwritten afterwards.
      state_ = AdState::Loaded;
      onLoaded();
      break;
    case AdEventKind::FailedToLoad:
      state_ = AdState::FailedToLoad;
      onFailedToLoad(e.error);
      break;
    case AdEventKind::Impression: onImpression(); break;
    case AdEventKind::Paid: onPaid(e.value); break;
    case AdEventKind::Clicked: onClicked(); break;
    default: break;
  }
}

// --- BannerView ----------------------------------------------------------------

BannerView::BannerView(std::weak_ptr<detail::AdsCore> core, AdId id, std::string unit,
                       AdSize size, AdPosition position)
    : Ad(std::move(core), id, AdFormat::Banner, std::move(unit)), size_(size), position_(position) {}

void BannerView::load(const AdRequest& request) {
  if (destroyed_) return;
  LoadRequest r;
  r.request = request;
  r.size = size_;
  r.position = position_;
  requestLoad(std::move(r));
}

void BannerView::show() {
  if (destroyed_) return;
  shown_ = true;
  // Banners are not held by the core: the game must keep its pointer, since dropping the last one
  // takes the banner away.
  requestShow(false);
  if (auto core = core_.lock()) core->updateBannerArea();
}

void BannerView::hide() {
  if (destroyed_) return;
  shown_ = false;
  if (auto core = core_.lock()) {
    core->provider->hide(id());
    core->updateBannerArea();
  }
}

// Final: load(), show() and hide() do nothing from here on, and a second destroy() returns at
// once. With the entry erased, events still on their way find no ad in dispatch().
void BannerView::destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  shown_ = false;
  if (auto core = core_.lock()) {
    core->ads.erase(id());
    core->provider->destroy(id());
    core->updateBannerArea();
  }
  // Keeps the destructor from telling the provider a second time.
  core_.reset();
}

void BannerView::deliver(const AdEvent& e) {
  // A loaded banner stays on screen through later reloads, as the SDKs'
  // banner views do, until it is hidden or destroyed.
  if (e.kind == AdEventKind::Loaded) has_loaded_ = true;
  // Comes after the flag is set, so a handler run from here already finds the banner marked as
  // loaded.
  Ad::deliver(e);
}

// --- full-screen formats -------------------------------------------------------

void FullScreenAd::show() { requestShow(true); }

void FullScreenAd::deliver(const AdEvent& e) {
  switch (e.kind) {
    case AdEventKind::Presented:
      // A second show of an ad on screen fails; the first one stays presented.
      setState(AdState::Showing);
      onPresented();
      break;
    case AdEventKind::FailedToPresent:
      // Other errors leave the state alone. A loaded ad refused with AnotherAdShowing stays Loaded
      // and can be shown later.
      if (e.error.code == AdErrorCode::PresentationFailed) setState(AdState::Spent);
      onFailedToPresent(e.error);
      break;
    case AdEventKind::Closed:
      setState(AdState::Spent);
      onClosed();
      break;
    default: Ad::deliver(e); break;
  }
}

void RewardedAd::load(const AdRequest& request) {
  LoadRequest r;
  r.request = request;
  requestLoad(std::move(r));
}

void InterstitialAd::load(const AdRequest& request) {
  LoadRequest r;
  r.request = request;
  requestLoad(std::move(r));
}

void RewardedAd::deliver(const AdEvent& e) {
  // Earning the reward does not change the state; the ad is spent when Closed arrives.
  if (e.kind == AdEventKind::EarnedReward) {
    onEarnedReward(e.reward);
    return;
  }
  FullScreenAd::deliver(e);
}

AppOpenAd::AppOpenAd(std::weak_ptr<detail::AdsCore> core, AdId id, std::string unit,
                     ScreenOrientation orientation)
    : FullScreenAd(std::move(core), id, AdFormat::AppOpen, std::move(unit)),
      orientation_(orientation) {}

void AppOpenAd::deliver(const AdEvent& e) {
  FullScreenAd::deliver(e);
  if ((e.kind == AdEventKind::Loaded || e.kind == AdEventKind::FailedToLoad) && completion_) {
    // Moved out before the call, so it runs once even if the ad is loaded again, and whatever it
    // captured is released afterwards. On failure the error pointer refers to the event and is
    // valid only during the call.
    auto done = std::move(completion_);
    completion_ = nullptr;
    if (e.kind == AdEventKind::Loaded)
      done(std::static_pointer_cast<AppOpenAd>(shared_from_this()), nullptr);
    else
      done(nullptr, &e.error);
  }
}

// --- dispatch --------------------------------------------------------------------

void detail::AdsCore::dispatch(const AdEvent& e) {
  if (e.kind == AdEventKind::Initialized) {
    initialized = true;
    // The flag is set and the list emptied before any callback runs. A callback that calls
    // initialize() again therefore gets its answer by post, and does not grow the list being
    // walked.
    auto callbacks = std::move(on_initialized);
    on_initialized.clear();
    for (auto& cb : callbacks)
      if (cb) cb();
    return;
  }
  auto it = ads.find(e.id);
  if (it == ads.end()) return;  // dropped by the game: nobody listens
  // This strong pointer keeps the ad alive to the end of the function, even if a handler drops the
  // game's last pointer or the held entry is erased below.
  std::shared_ptr<Ad> ad = it->second.lock();
  if (!ad) return;
  // Counted off before the handlers run, so a handler that calls show() again adds a fresh pending
  // show.
  if (e.kind == AdEventKind::Presented || e.kind == AdEventKind::FailedToPresent)
    ad->pendingShowResolved();
  ad->deliver(e);
  // Asked after delivery, because the event and its handlers can change the answer.
  if (held.count(e.id) && !ad->stillHeld()) held.erase(e.id);
  if (ad->format() == AdFormat::Banner) updateBannerArea();
}

// Works the bands out anew from all listed banners, so one that is hidden or gone simply stops
// counting. Banners on the same edge overlap rather than stack: heights of 50 and 90 at the top
// reserve 90, not 140. A corner banner reserves its edge like a full-width one.
void detail::AdsCore::updateBannerArea() {
  ui::UiSystem* ui = world ? world->system<ui::UiSystem>() : nullptr;
  if (!ui) return;
  ui::Insets band;  // interface units, the same as AdSize's
  for (const auto& [id, weak] : ads) {
    const std::shared_ptr<Ad> ad = weak.lock();
    if (!ad || ad->format() != AdFormat::Banner) continue;
    const auto& banner = static_cast<const BannerView&>(*ad);
    if (!banner.onScreen()) continue;
    const float h = float(std::max(0, banner.size().height));
    switch (banner.position()) {
      case AdPosition::Top:
      case AdPosition::TopLeft:
      case AdPosition::TopRight: band.top = std::max(band.top, h); break;
      case AdPosition::Bottom:
      case AdPosition::BottomLeft:
      case AdPosition::BottomRight: band.bottom = std::max(band.bottom, h); break;
      case AdPosition::Center: break;  // never created: see createBanner
    }
  }
  // This runs after every banner event, so an unchanged band is not set again.
  if (!(ui->reservedInsets() == band)) ui->setReservedInsets(band);
}

// --- Advertising -------------------------------------------------------------------

Advertising::Advertising(World& world, std::unique_ptr<AdProvider> provider, AdUnits units)
    : world_(world), units_(std::move(units)), core_(std::make_shared<detail::AdsCore>()) {
  core_->provider = std::move(provider);
  core_->world = &world_;
  // The provider belongs to the core and may store the sink, so a strong pointer here could make a
  // cycle that never frees either. The sink itself only posts, which moves the work to the game
  // thread; events still queued when the service ends find no core.
  std::weak_ptr<detail::AdsCore> weak = core_;
  World* w = &world_;
  core_->provider->start(world_, [w, weak](AdEvent event) {
    w->post([weak, event = std::move(event)] {
      if (auto core = weak.lock()) core->dispatch(event);
    });
  });
}

Advertising::~Advertising() {
  // With no world, updateBannerArea() returns early when the held ads are destructed below.
  core_->world = nullptr;  // the world may be taking its systems down
  // Stopped before anything is released, so no new events arrive during teardown. Held ads that
  // nobody else owns are destructed while the core still exists, so the provider must accept
  // destroy() after stop().
  core_->provider->stop();
  // Ads the game still holds outlive this; they see the core gone and go quiet.
  core_->held.clear();
  core_.reset();
}

void Advertising::initialize(std::function<void()> on_complete) {
  if (core_->initialized) {
    // Posted rather than called, so the callback does not run inside the caller's own stack.
    if (on_complete) world_.post(std::move(on_complete));
    return;
  }
  const bool first = core_->on_initialized.empty();
  // An empty callback is stored too: a non-empty list is what marks the provider's initialisation
  // as running, so a second call meanwhile only queues. dispatch() skips the empty ones.
  core_->on_initialized.push_back(std::move(on_complete));
  if (first) core_->provider->initialize();
}

bool Advertising::initialized() const { return core_->initialized; }

template <class T, class... Args>
std::shared_ptr<T> Advertising::make(Args&&... args) {
  const AdId id = core_->next_id++;
  // Ads must be owned by a shared_ptr from the start, because showing one calls
  // shared_from_this().
  std::shared_ptr<T> ad(new T(core_, id, std::forward<Args>(args)...));
  core_->ads[id] = ad;
  return ad;
}

std::shared_ptr<BannerView> Advertising::createBanner(const std::string& unit_id, AdSize size,
                                                      AdPosition position) {
  // A banner in the middle of the screen would sit over buttons, and no edge
  // band of the layout can keep the middle clear: it goes to the bottom edge.
  if (position == AdPosition::Center) {
    Log::warning("Banner '" + unit_id + "': a centred banner would cover the interface; it is shown at the bottom");
    position = AdPosition::Bottom;
  }
  return make<BannerView>(unit_id, size, position);
}

std::shared_ptr<InterstitialAd> Advertising::createInterstitial(const std::string& unit_id) {
  return make<InterstitialAd>(AdFormat::Interstitial, unit_id);
}

std::shared_ptr<RewardedAd> Advertising::createRewarded(const std::string& unit_id) {
  return make<RewardedAd>(AdFormat::Rewarded, unit_id);
}

void Advertising::loadAppOpen(const std::string& unit_id, ScreenOrientation orientation,
                              const AdRequest& request, AppOpenCompletion completion) {
  auto ad = make<AppOpenAd>(unit_id, orientation);
  ad->completion_ = std::move(completion);
  core_->keep(ad);  // nobody else holds it until the completion runs
  LoadRequest r;
  r.request = request;
  r.orientation = orientation;
  // Last, once the completion and the hold are in place for the result to find.
  ad->requestLoad(std::move(r));
}

float Advertising::screenHeightUnits() const {
  // The window the interface lays out in (the display without one), in the
  // interface's units: those of the 1344 x 756 reference layout.
  const Vec2 screen = ui::screenSize(world_);
  // Without a usable screen size the reference height stands in, which also keeps zero out of the
  // division.
  if (screen.x <= 0.0f || screen.y <= 0.0f) return ui::Canvas::kReferenceHeight;
  // With 2 pixels to a unit, a screen 1512 pixels high is 756 units.
  return screen.y / ui::interfaceUnitPixels(screen);
}

AdProvider& Advertising::provider() { return *core_->provider; }

// Counts listed ads whatever their state, so a spent ad the game still keeps is included.
size_t Advertising::liveAds() const { return core_->ads.size(); }

void Advertising::beginFrame(World& world) { core_->provider->frame(world); }

}  // namespace engine::services
