// Loading the city and running it idle, headless (physics and navigation
// installed, no renderer), on the shipped description (assets/city/city.json).
//   BM_CityGenerate        the plan alone: roads, lots, furniture, paths, places
//   BM_CityLoadWarm        the whole scene load: plan, objects, sector colliders
//                          merged into meshes, navmesh read from the disk cache
//   BM_CityLoadCold/N      the same with an empty cache: the navmesh is baked on N workers
//   BM_CityFrameIdle       one 1/60 s frame of the loaded city with nothing moving
// Counters: objects in the scene, collider triangles, navmesh polygons.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/city/city_generator.h"
#include "engine/city/city_generator_component.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_world.h"

namespace {

using namespace engine;

const std::filesystem::path kAssets = STREETHEAT_ASSETS_DIR;

std::filesystem::path cacheDir() { return std::filesystem::temp_directory_path() / "bench_city_navcache"; }

nlohmann::json scene() {
  return {{"objects",
           {{{"name", "City"}, {"components", {{{"type", "CityGenerator"}, {"description", "city/city.json"}}}}},
            {{"name", "Vehicle_Creator"}}}}};
}

struct CityRun {
  World world;
  explicit CityRun(int bake_threads) : world(options()) {
    installPhysics(world);
    installNavigation(world);
    world.system<NavSystem>()->setCacheDir(cacheDir());
    world.system<NavSystem>()->bake_settings.threads = bake_threads;
    world.scenes().addScene("City_Bench", scene());
    world.scenes().addScene("Empty", {{"objects", nlohmann::json::array()}});
  }
  static WorldOptions options() {
    WorldOptions o;
    o.assets_dir = kAssets;
    return o;
  }
  bool load() {
    const bool ok = world.loadSceneNow("City_Bench");
    world.system<NavSystem>()->waitForBake();
    return ok && world.system<NavSystem>()->mesh() != nullptr;
  }
};

void BM_CityGenerate(benchmark::State& state) {
  std::ifstream in(kAssets / "city" / "city.json");
  std::stringstream text;
  text << in.rdbuf();
  city::CityDescription d;
  std::string error;
  if (!city::readCityDescription(text.str(), "city.json", d, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  size_t lots = 0;
  for (auto _ : state) {
    city::CityPlan p = city::generateCity(d, d.seed);
    lots = p.lots.size();
    benchmark::DoNotOptimize(p);
  }
  state.counters["lots"] = double(lots);
}
BENCHMARK(BM_CityGenerate)->Unit(benchmark::kMillisecond);

void BM_CityLoadWarm(benchmark::State& state) {
  Log::setEcho(false);
  {
    CityRun warm(0);  // fills the cache once
    if (!warm.load()) {
      state.SkipWithError("the city did not load");
      return;
    }
  }
  CityRun run(1);
  for (auto _ : state) {
    if (!run.load()) {
      state.SkipWithError("the city did not load");
      return;
    }
    state.PauseTiming();
    run.world.loadSceneNow("Empty");
    state.ResumeTiming();
  }
  run.load();
  state.counters["objects"] = double(run.world.objectCount());
  state.counters["nav_from_cache"] = run.world.system<NavSystem>()->lastBake().from_cache ? 1 : 0;
  state.counters["polygons"] = double(run.world.system<NavSystem>()->mesh()->polygonCount());
}
BENCHMARK(BM_CityLoadWarm)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CityLoadCold(benchmark::State& state) {
  Log::setEcho(false);
  CityRun run(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(cacheDir());
    run.world.loadSceneNow("Empty");
    state.ResumeTiming();
    if (!run.load()) {
      state.SkipWithError("the city did not load");
      return;
    }
  }
  const NavBakeReport& r = run.world.system<NavSystem>()->lastBake();
  state.counters["bake_s"] = r.seconds;
  state.counters["tiles"] = double(r.tiles);
  state.counters["polygons"] = double(r.polygons);
}
BENCHMARK(BM_CityLoadCold)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CityFrameIdle(benchmark::State& state) {
  Log::setEcho(false);
  CityRun run(0);
  if (!run.load()) {
    state.SkipWithError("the city did not load");
    return;
  }
  for (int i = 0; i < 10; ++i) run.world.frame(1.0f / 60.0f);  // settle
  for (auto _ : state) run.world.frame(1.0f / 60.0f);
  state.counters["objects"] = double(run.world.objectCount());
}
BENCHMARK(BM_CityFrameIdle)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
