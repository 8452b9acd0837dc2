#pragma once
// The local test provider: behaves like a real advertising SDK without a
// network. Loads finish after a delay on the provider's own thread and some
// fail (fill rate per format, the delay a random time in a range: both from
// the configuration, drawn from a generator seeded by the world's seed, so a
// headless run repeats). Full-screen ads appear as a clearly marked test
// advertisement (test_ad_display.h) that the player closes; a rewarded one
// counts down and grants the reward only when watched to the end. Banners are
// a strip on the screen edge.
//
// Failures it reports, with the messages a script or log may look for:
//   load     "No fill." (NoFill), "Ad unit id is empty: set ad_units.<format>
//            in the services configuration" (InvalidRequest)
//   present  "The ad is not ready to be shown." (NotReady: still loading, or
//            the load failed), "The ad has already been shown." (AdAlreadyUsed),
//            "Another full-screen ad is already showing." (AnotherAdShowing),
//            "The test provider failed to present the ad." (PresentationFailed,
//            by test_provider.present_failure_rate)
//
// Threads: the public methods are for the game thread; the ad records live
// on the worker thread; what changes the screen is posted back to the world.
#include <memory>

#include "engine/core/random.h"
#include "engine/services/ad_provider.h"
#include "engine/services/service_worker.h"
#include "engine/services/services_config.h"

namespace engine::services {

class TestAdDisplay;

class TestAdProvider : public AdProvider {
 public:
  TestAdProvider(TestProviderSettings settings, ServiceClock clock, uint64_t seed);
  ~TestAdProvider() override;

  void start(World& world, Sink sink) override;
  void stop() override;
  void frame(World& world) override;

  void initialize() override;
  void load(const LoadRequest& request) override;
  void show(AdId id) override;
  void hide(AdId id) override;
  void destroy(AdId id) override;

  // The on-screen side (game thread), for tests.
  TestAdDisplay* display() { return display_.get(); }
  ServiceWorker& worker() { return *worker_; }
  const TestProviderSettings& settings() const { return settings_; }

  struct State;  // worker-thread records

 private:
  void closeScreen(AdId id);  // the player closed it (game thread)

  TestProviderSettings settings_;
  Random random_;  // game thread: outcomes are drawn when asked, in call order
  World* world_ = nullptr;
  std::unique_ptr<ServiceWorker> worker_;
  std::shared_ptr<State> state_;
  std::shared_ptr<TestAdDisplay> display_;
};

}  // namespace engine::services
