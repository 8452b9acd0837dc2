// What the outside services cost a frame: the advertising, analytics and app
// platform services installed in an empty world, the local test provider on
// the lockstep clock (headless and fixed-step runs) or the real one
// (windowed play), with a banner, an interstitial and a rewarded video
// loaded as the game keeps them. Compare the two in one run: the lockstep
// clock should cost about what the real one does while nothing is due.
#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/services/advertising.h"
#include "engine/services/services.h"

namespace {

namespace svc = engine::services;

void BM_ServicesFrame(benchmark::State& state) {
  engine::Log::setEcho(false);
  engine::World world;
  svc::ServicesOptions options;
  options.config = svc::ServicesConfig{};
  options.config->clock = state.range(0) ? svc::ClockChoice::Lockstep : svc::ClockChoice::RealTime;
  options.config->ad_units = {"banner", "inter", "rewarded", "open"};
  options.analytics_file = std::filesystem::path();  // memory only
  svc::installServices(world, std::move(options));
  auto& ads = *world.system<svc::Advertising>();
  ads.initialize();
  auto banner = ads.createBanner("banner", svc::AdSize{svc::AdSize::kFullWidth, 90},
                                 svc::AdPosition::Top);
  banner->load();
  banner->show();
  auto inter = ads.createInterstitial("inter");
  inter->load();
  auto rewarded = ads.createRewarded("rewarded");
  rewarded->load();
  world.time().fixedDeltaTime = 1e9f;  // no physics steps in this measurement
  // Past every load (at most 1.6 s of the test provider's default range).
  for (int i = 0; i < 200; ++i) world.frame(1 / 60.f);
  for (auto _ : state) world.frame(1 / 60.f);
  state.SetLabel(state.range(0) ? "lockstep clock" : "real-time clock");
}
BENCHMARK(BM_ServicesFrame)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
