/*
 * Imitates an ad service locally, taking its outcomes and delays from the settings and a seeded
 * generator. Public calls draw their random outcome at once and pass the rest to a worker, whose
 * tasks are the only code that changes the ad records. Those tasks answer with events through the
 * sink and with drawing work posted to the world for the display. A press on the close button
 * travels the other way, from the display through closeScreen to the worker. start must come
 * before any call that schedules work, because it supplies the sink, the world and the display.
 */
#include "engine/services/test_ad_provider.h"

#include <string>
#include <unordered_map>

#include "engine/core/world.h"
#include "engine/services/test_ad_display.h"

namespace engine::services {

namespace {

// Seeds of our own, apart from the game's generator: asking for an ad never
// changes what the game draws.
constexpr uint64_t kSeedSalt = 0xad5eed5ull;

AdEvent event(AdEventKind kind, AdId id) {
  AdEvent e;
  e.kind = kind;
  e.id = id;
  return e;
}

AdEvent failure(AdEventKind kind, AdId id, AdErrorCode code, std::string message) {
  AdEvent e = event(kind, id);
  e.error = AdError{code, std::move(message)};
  return e;
}

// Always one draw, so the sequence of outcomes does not depend on the rates.
bool draw(Random& random, float probability) {
  const float v = random.value();
  // A probability of 1 always succeeds and 0 never does, whatever was drawn. At 0.9, a draw of
  // 0.35 succeeds and 0.95 fails.
  return probability >= 1.0f || (probability > 0.0f && v < probability);
}

}  // namespace

// Everything here is touched on the worker thread only (its tasks).
struct TestAdProvider::State {
  // Loading ends in Loaded or Failed. A full-screen ad moves on to Showing and then Spent, or
  // straight to Spent if presenting fails. A banner stays Loaded however often it is shown or
  // hidden. A new load starts a fresh Loading record under the same id.
  enum class Phase { Loading, Loaded, Failed, Showing, Spent };
  struct Record {
    AdFormat format = AdFormat::Interstitial;
    std::string unit_id;
    AdSize size;
    AdPosition position = AdPosition::Top;
    Phase phase = Phase::Loading;
    bool visible = false;    // banners: the game asked to show it
    bool impressed = false;  // banners: first impression reported
    bool reward_granted = false;
  };

  TestProviderSettings settings;
  Sink sink;
  World* world = nullptr;
  // Weak, because the provider owns the display and drops it in stop(); drawing tasks still queued
  // then find nothing and do nothing.
  std::weak_ptr<TestAdDisplay> display;
  ServiceWorker* worker = nullptr;
  std::unordered_map<AdId, Record> records;
  std::unordered_map<AdId, bool> shown_before_load;  // banners shown before their first load
  // 0 means none. While it is set, present() refuses any other full-screen ad.
  AdId showing = 0;  // the full-screen ad on screen

  void emit(AdEvent e) {
    if (sink) sink(std::move(e));
  }
  // Runs `fn` on the game thread with the display, if it still exists.
  template <class Fn>
  void onScreen(Fn fn) {
    // The task carries its own copy of the weak pointer, so it does not read State from the game
    // thread. The lock keeps the display alive for the length of the call.
    world->post([d = display, fn = std::move(fn)]() mutable {
      if (auto display = d.lock()) fn(*display);
    });
  }
  void impression(AdId id) {
    emit(event(AdEventKind::Impression, id));
    AdEvent paid = event(AdEventKind::Paid, id);
    // The value is in millionths of the currency unit: 1250 is 0.00125.
    paid.value = AdValue{settings.currency_code, settings.value_micros, 1 /* estimated */};
    emit(std::move(paid));
  }

  void finishLoad(AdId id, bool filled) {
    auto it = records.find(id);
    // The ad may have been destroyed during the delay, and a record that is already settled must
    // not report a second result.
    if (it == records.end() || it->second.phase != Phase::Loading) return;
    Record& r = it->second;
    // Checked before the fill result, so a missing unit is reported as an invalid request even
    // when the draw was no fill.
    if (r.unit_id.empty()) {
      r.phase = Phase::Failed;
      emit(failure(AdEventKind::FailedToLoad, id, AdErrorCode::InvalidRequest,
                   std::string("Ad unit id is empty: set ad_units.") + adFormatName(r.format) +
                       " in the services configuration"));
      return;
    }
    if (!filled) {
      r.phase = Phase::Failed;
      emit(failure(AdEventKind::FailedToLoad, id, AdErrorCode::NoFill, "No fill."));
      return;
    }
    r.phase = Phase::Loaded;
    if (r.format == AdFormat::Banner) {
      onScreen([id, size = r.size, pos = r.position, unit = r.unit_id,
                visible = r.visible](TestAdDisplay& d) { d.placeBanner(id, size, pos, unit, visible); });
    }
    emit(event(AdEventKind::Loaded, id));
    // A banner asked for while loading counts its impression here; one shown later counts it in
    // showBanner. The flag survives reloads, so an id reports one impression for as long as its
    // record is kept.
    if (r.format == AdFormat::Banner && r.visible && !r.impressed) {
      r.impressed = true;
      impression(id);
    }
  }

  void showBanner(AdId id, Record& r) {
    // The wish is stored before the phase is checked, so finishLoad can place the banner visible,
    // and a reload after a failure inherits it.
    r.visible = true;
    if (r.phase != Phase::Loaded) return;  // appears when loaded
    onScreen([id](TestAdDisplay& d) { d.setBannerVisible(id, true); });
    if (!r.impressed) {
      r.impressed = true;
      impression(id);
    }
  }

  void present(AdId id, bool fails, double now) {
    auto it = records.find(id);
    if (it == records.end()) {
      // Never loaded: a banner appears once it is; a full-screen ad cannot show.
      shown_before_load[id] = true;
      emit(failure(AdEventKind::FailedToPresent, id, AdErrorCode::NotReady,
                   "The ad is not ready to be shown."));
      return;
    }
    Record& r = it->second;
    if (r.format == AdFormat::Banner) return showBanner(id, r);
    // Must come before the check for Loaded, which a used ad would also fail, and then be reported
    // as not ready.
    if (r.phase == Phase::Showing || r.phase == Phase::Spent)
      return emit(failure(AdEventKind::FailedToPresent, id, AdErrorCode::AdAlreadyUsed,
                          "The ad has already been shown."));
    if (r.phase != Phase::Loaded)
      return emit(failure(AdEventKind::FailedToPresent, id, AdErrorCode::NotReady,
                          "The ad is not ready to be shown."));
    if (showing != 0)
      return emit(failure(AdEventKind::FailedToPresent, id, AdErrorCode::AnotherAdShowing,
                          "Another full-screen ad is already showing."));
    // A failed presentation uses the ad up, so it needs a new load. As showing is still 0, other
    // ads are not blocked.
    if (fails) {
      r.phase = Phase::Spent;
      return emit(failure(AdEventKind::FailedToPresent, id, AdErrorCode::PresentationFailed,
                          "The test provider failed to present the ad."));
    }
    r.phase = Phase::Showing;
    showing = id;
    const bool rewarded = r.format == AdFormat::Rewarded;
    const double reward_seconds = rewarded ? settings.rewarded_seconds : -1.0;
    // Copies what it needs, since it runs later on the game thread while the record belongs to the
    // worker. Passing now ties the countdown to the same clock as the reward timer below: shown at
    // 20 with 5 s to watch, both aim at 25.
    onScreen([id, format = r.format, unit = r.unit_id, now, reward_seconds](TestAdDisplay& d) {
      d.openScreen(id, format, unit, now, reward_seconds);
    });
    emit(event(AdEventKind::Presented, id));
    impression(id);
    if (rewarded) {
      // Closing the ad does not cancel this timer; watchedToTheEnd checks the phase when it fires.
      worker->schedule(settings.rewarded_seconds, [this, id] { watchedToTheEnd(id); });
    }
  }

  void watchedToTheEnd(AdId id) {
    auto it = records.find(id);
    if (it == records.end() || it->second.phase != Phase::Showing || it->second.reward_granted)
      return;  // closed early: no reward
    it->second.reward_granted = true;
    AdEvent e = event(AdEventKind::EarnedReward, id);
    e.reward = Reward{"reward", 1.0};
    emit(std::move(e));
    onScreen([id](TestAdDisplay& d) { d.grantReward(id); });
  }

  void closed(AdId id) {
    auto it = records.find(id);
    if (it == records.end() || it->second.phase != Phase::Showing) return;
    // The record is kept as Spent, so another show of the same id is answered with AdAlreadyUsed.
    it->second.phase = Phase::Spent;
    if (showing == id) showing = 0;
    emit(event(AdEventKind::Closed, id));
  }

  void forget(AdId id) {
    shown_before_load.erase(id);
    auto it = records.find(id);
    if (it == records.end()) return;
    if (it->second.format == AdFormat::Banner)
      onScreen([id](TestAdDisplay& d) { d.removeBanner(id); });
    // One on screen stays until the player closes it.
    if (it->second.phase != Phase::Showing) records.erase(it);
  }
};

TestAdProvider::TestAdProvider(TestProviderSettings settings, ServiceClock clock, uint64_t seed)
    : settings_(std::move(settings)),
      random_(seed ^ kSeedSalt),
      worker_(std::make_unique<ServiceWorker>("test ad provider", clock)),
      state_(std::make_shared<State>()) {
  // State has its own copy of the settings for the worker, while settings_ serves the calls made
  // on the provider.
  state_->settings = settings_;
  state_->worker = worker_.get();
}

TestAdProvider::~TestAdProvider() { stop(); }

void TestAdProvider::start(World& world, Sink sink) {
  world_ = &world;
  display_ = std::make_shared<TestAdDisplay>(world, [this](AdId id) { closeScreen(id); });
  // Set before any task is scheduled: the worker reads them from here on.
  state_->sink = std::move(sink);
  state_->world = &world;
  state_->display = display_;
}

// The worker stops first, so that its tasks do not go on using a display being taken down.
// Releasing the display then disarms the drawing tasks already posted. A repeated call finds no
// display and skips that part.
void TestAdProvider::stop() {
  if (worker_) worker_->stop();
  if (display_) display_->clear();
  display_.reset();
}

void TestAdProvider::frame(World& world) {
  // Follows unscaled time, so ad timing does not depend on the game's time scale. The countdown
  // then reads the worker's clock, the one the reward timer runs on.
  worker_->sync(world.time().unscaledTime);
  if (display_) display_->update(worker_->now());
}

void TestAdProvider::initialize() {
  State* s = state_.get();
  worker_->schedule(settings_.initialize_seconds,
                    [s] { s->emit(event(AdEventKind::Initialized, 0)); });
}

void TestAdProvider::load(const LoadRequest& request) {
  // Both draws happen here, in the order of the calls, so the results do not depend on when the
  // worker runs. The format is used as an index into the four rates.
  const bool filled = draw(random_, settings_.fill_rate[size_t(request.format)]);
  const double span = settings_.load_seconds_max - settings_.load_seconds_min;
  // With a range of 0.4 to 1.6 s, a draw of 0.5 gives 0.4 + 1.2 * 0.5 = 1.0 s.
  const double delay = settings_.load_seconds_min + span * double(random_.value());
  State* s = state_.get();
  State::Record record;
  record.format = request.format;
  record.unit_id = request.unit_id;
  record.size = request.size;
  record.position = request.position;
  const AdId id = request.id;
  // The record has to be in place before finishLoad runs, which ignores ids it does not know.
  worker_->run([s, id, record] {
    // A reload of a banner keeps the wish to see it.
    auto it = s->records.find(id);
    State::Record r = record;
    if (it != s->records.end()) {
      r.visible = it->second.visible;
      r.impressed = it->second.impressed;
    }
    // Erasing returns how many entries were removed, so an early request to show is both read and
    // used up here.
    if (s->shown_before_load.erase(id) > 0) r.visible = true;
    s->records[id] = r;
  });
  worker_->schedule(delay, [s, id, filled] { s->finishLoad(id, filled); });
}

void TestAdProvider::show(AdId id) {
  const bool fails = draw(random_, settings_.present_failure_rate);
  State* s = state_.get();
  ServiceWorker* w = worker_.get();
  worker_->run([s, w, id, fails] { s->present(id, fails, w->now()); });
}

void TestAdProvider::hide(AdId id) {
  State* s = state_.get();
  // Applies to banners only. Clearing the wish also covers one still loading, which is then placed
  // hidden.
  worker_->run([s, id] {
    auto it = s->records.find(id);
    if (it == s->records.end() || it->second.format != AdFormat::Banner) return;
    it->second.visible = false;
    s->onScreen([id](TestAdDisplay& d) { d.setBannerVisible(id, false); });
  });
}

void TestAdProvider::destroy(AdId id) {
  State* s = state_.get();
  worker_->run([s, id] { s->forget(id); });
}

// Called from the display on the game thread, so it only queues the change; the records belong to
// the worker.
void TestAdProvider::closeScreen(AdId id) {
  State* s = state_.get();
  worker_->run([s, id] { s->closed(id); });
}

}  // namespace engine::services
