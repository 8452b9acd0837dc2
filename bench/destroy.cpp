// Mass removal: destroying many objects in one frame, and unloading a
// city-sized scene. Both must cost time linear in the number of objects (the
// name, tag and type indices and the root list drop an entry in O(1)).
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace {

class Ticker : public engine::Behaviour {
 public:
  int ticks = 0;
  void update() override { ++ticks; }
};

class Idler : public engine::Behaviour {};

// City content repeats names ("Lamp", "Kerb") and tags: a few keys with many
// objects each is the case where a vector index costs N per removal.
std::string cityName(int i) {
  static const char* kNames[] = {"Building", "Lamp", "Kerb", "Tree", "Bench", "Sign", "Bin"};
  return kNames[i % 7];
}

// N root objects with two behaviours each (one of them in the update list),
// all destroyed in one frame; the time of that frame is measured.
void BM_DestroyInOneFrame(benchmark::State& state) {
  engine::Log::setEcho(false);
  engine::World world;
  world.time().fixedDeltaTime = 1e9f;  // no physics steps
  const int n = int(state.range(0));
  std::vector<engine::Object*> objects;
  objects.reserve(n);
  for (auto _ : state) {
    state.PauseTiming();
    objects.clear();
    for (int i = 0; i < n; ++i) {
      engine::Object* o = world.createObject(cityName(i));
      o->addComponent<Idler>();
      if (i % 2 == 0) o->addComponent<Ticker>();
      objects.push_back(o);
    }
    world.frame(1 / 60.f);  // starts run, so the phase lists hold the tickers
    for (engine::Object* o : objects) world.destroy(o);
    state.ResumeTiming();
    world.frame(1 / 60.f);
  }
  state.counters["ns_per_object"] = benchmark::Counter(
      double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DestroyInOneFrame)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond);

// A scene of about 30,000 objects in blocks (a root, 9 children, some with
// grandchildren), replaced by an empty scene; the replacement is measured.
void BM_UnloadCityScene(benchmark::State& state) {
  engine::Log::setEcho(false);
  engine::World world;
  world.time().fixedDeltaTime = 1e9f;
  world.scenes().addScene("Empty", nlohmann::json{{"objects", nlohmann::json::array()}});
  const int blocks = int(state.range(0));
  size_t count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    world.loadSceneNow("Empty");
    for (int b = 0; b < blocks; ++b) {
      engine::Object* block = world.createObject("Block");
      block->setTag("Sector");
      block->addComponent<Idler>();
      for (int c = 0; c < 9; ++c) {
        engine::Object* child = world.createObject(cityName(c), block);
        child->addComponent<Idler>();
        if (c == 0) child->addComponent<Ticker>();
        if (c < 2) world.createObject("Window", child)->addComponent<Idler>();
      }
    }
    world.frame(1 / 60.f);
    count = world.objectCount();
    state.ResumeTiming();
    world.loadSceneNow("Empty");
  }
  state.counters["objects"] = double(count);
  state.counters["ns_per_object"] = benchmark::Counter(
      double(state.iterations()) * double(count),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UnloadCityScene)->Arg(2500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
