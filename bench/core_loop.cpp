// The engine core's hot paths: the per-frame dispatch of behaviours, finding
// by name, resuming a timed sequence and copying a template.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scheduler.h"
#include "engine/core/world.h"

namespace {

class Ticker : public engine::Behaviour {
 public:
  int ticks = 0;
  void update() override { ++ticks; }
};

class Idler : public engine::Behaviour {};

class Waiter : public engine::Behaviour {
 public:
  int resumed = 0;
  engine::Sequence Loop() {
    for (;;) {
      co_await engine::nextFrame();
      ++resumed;
    }
  }
};

// One frame with N behaviours that step every frame (and as many idle ones,
// which must cost nothing). Reported per behaviour.
void BM_FrameDispatch(benchmark::State& state) {
  engine::Log::setEcho(false);
  engine::World world;
  const int n = int(state.range(0));
  for (int i = 0; i < n; ++i) {
    engine::Object* o = world.createObject("obj" + std::to_string(i));
    o->addComponent<Ticker>();
    o->addComponent<Idler>();
  }
  world.time().fixedDeltaTime = 1e9f;  // no physics steps in this measurement
  world.frame(1 / 60.f);
  for (auto _ : state) world.frame(1 / 60.f);
  state.counters["ns_per_behaviour"] = benchmark::Counter(
      double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The frame's fixed cost with nothing in it.
void BM_EmptyFrame(benchmark::State& state) {
  engine::Log::setEcho(false);
  engine::World world;
  for (auto _ : state) world.frame(1 / 60.f);
}
BENCHMARK(BM_EmptyFrame);

void BM_FindByName(benchmark::State& state) {
  engine::Log::setEcho(false);
  engine::World world;
  for (int i = 0; i < 10000; ++i) world.createObject("obj" + std::to_string(i));
  world.createObject("Player_Position");
  for (auto _ : state) benchmark::DoNotOptimize(world.find("Player_Position"));
}
BENCHMARK(BM_FindByName);

void BM_FindMissingName(benchmark::State& state) {
  engine::Log::setEcho(false);
  engine::World world;
  for (int i = 0; i < 10000; ++i) world.createObject("obj" + std::to_string(i));
  for (auto _ : state) benchmark::DoNotOptimize(world.find("Ads"));
}
BENCHMARK(BM_FindMissingName);

// 1,000 sequences waiting a frame each; reported per resume.
void BM_SequenceResume(benchmark::State& state) {
  engine::Log::setEcho(false);
  engine::World world;
  constexpr int kSequences = 1000;
  for (int i = 0; i < kSequences; ++i) {
    auto* w = world.createObject("w")->addComponent<Waiter>();
    w->startSequence(w->Loop(), "Loop");
  }
  world.time().fixedDeltaTime = 1e9f;
  for (auto _ : state) world.frame(1 / 60.f);
  state.counters["ns_per_resume"] = benchmark::Counter(
      double(state.iterations()) * kSequences,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SequenceResume)->Unit(benchmark::kMicrosecond);

// A car-sized template: a root with a body and four wheels, three behaviours each.
void BM_TemplateCopy(benchmark::State& state) {
  engine::Log::setEcho(false);
  engine::World world;
  using json = nlohmann::json;
  json wheels = json::array();
  for (int i = 0; i < 4; ++i)
    wheels.push_back({{"name", "Wheel" + std::to_string(i)}, {"position", {i % 2 ? 0.8 : -0.8, 0.3, i < 2 ? 1.3 : -1.3}},
                      {"components", {{{"type", "BenchTicker"}}, {{"type", "BenchIdler"}}}}});
  world.scenes().addTemplate("Car", {{"name", "Car"},
                                     {"components", {{{"type", "BenchTicker"}}, {{"type", "BenchIdler"}}}},
                                     {"children", {{{"name", "Body"}, {"children", wheels}}}}});
  std::string err;
  engine::TemplateRef car(world.scenes().templateByName("Car", err));
  for (auto _ : state) {
    engine::Object* o = world.instantiate(car);
    state.PauseTiming();
    world.destroy(o);
    world.frame(0.0f);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TemplateCopy)->Unit(benchmark::kMicrosecond);

ENGINE_REGISTER_AS(Ticker, "BenchTicker", BenchTicker) {}
ENGINE_REGISTER_AS(Idler, "BenchIdler", BenchIdler) {}

}  // namespace

BENCHMARK_MAIN();
