// Navigation on a test city of boxes, 1 km x 1 km: 10 x 10 blocks of 80 m
// (pavement, four buildings 10 to 60 m tall with an alley between them) on a
// grid of 20 m streets (drivable). Baked with the default settings (0.3 m
// cells, 128-cell tiles of 38.4 m: 27 x 27 tiles).
//   BM_BakeCold/threads  every tile through Recast (no cache), on 1 or more workers
//   BM_BakeWarm          the same mesh read back from the disk cache
//   BM_PathQueries       1,000 path queries between random street points
//   BM_CrowdStep         one frame of a world with 200 agents walking the city
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/nav.h"
#include "engine/physics/box_collider.h"

namespace {

using namespace engine;

constexpr int kBlocks = 10;
constexpr float kPitch = 100.0f;   // m between street centre lines
constexpr float kStreet = 20.0f;   // m street width
constexpr float kCity = kBlocks * kPitch;

// Calls `box(center, size, area)` for every piece of the city, always in the
// same order and with the same heights.
template <class F>
void forEachCityBox(F&& box) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<float> height(10.0f, 60.0f);
  // Streets: strips along x and z through the whole city, 0.2 m thick slabs.
  for (int k = 0; k <= kBlocks; ++k) {
    const float c = float(k) * kPitch;
    box(Vec3(c, -0.1f, kCity * 0.5f), Vec3(kStreet, 0.2f, kCity + kStreet), NavArea::Drivable);
    box(Vec3(kCity * 0.5f, -0.1f, c), Vec3(kCity + kStreet, 0.2f, kStreet), NavArea::Drivable);
  }
  const float block = kPitch - kStreet;  // 80 m
  const float building = (block - 12.0f) * 0.5f;  // 34 m: 4 m pavement, 4 m alley
  for (int i = 0; i < kBlocks; ++i)
    for (int j = 0; j < kBlocks; ++j) {
      const Vec3 corner(float(i) * kPitch + kStreet * 0.5f, 0, float(j) * kPitch + kStreet * 0.5f);
      box(corner + Vec3(block * 0.5f, -0.1f, block * 0.5f), Vec3(block, 0.2f, block), NavArea::Walkable);
      for (int bi = 0; bi < 2; ++bi)
        for (int bj = 0; bj < 2; ++bj) {
          const float h = height(rng);
          const Vec3 c = corner + Vec3(4.0f + building * 0.5f + float(bi) * (building + 4.0f), h * 0.5f,
                                       4.0f + building * 0.5f + float(bj) * (building + 4.0f));
          box(c, Vec3(building, h, building), NavArea::Obstacle);
        }
    }
}

NavGeometry cityGeometry() {
  NavGeometry g;
  forEachCityBox([&](Vec3 c, Vec3 s, NavArea a) { g.addBox(c, s, Quat(1, 0, 0, 0), a); });
  return g;
}

// A random point on a street centre line.
Vec3 randomStreetPoint(std::mt19937& rng) {
  std::uniform_int_distribution<int> line(0, kBlocks);
  std::uniform_real_distribution<float> along(0.0f, kCity);
  const float a = float(line(rng)) * kPitch, b = along(rng);
  return (rng() & 1) ? Vec3(a, 0, b) : Vec3(b, 0, a);
}

std::filesystem::path benchCacheDir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / "bench-nav-cache";
    std::filesystem::remove_all(d);
    return d;
  }();
  return dir;
}

void BM_BakeCold(benchmark::State& state) {
  Log::setEcho(false);
  const NavGeometry g = cityGeometry();
  NavBakeSettings s;
  s.threads = int(state.range(0));
  NavBakeReport r;
  for (auto _ : state) {
    auto mesh = NavBaker::bake(g, s, {}, &r);
    benchmark::DoNotOptimize(mesh.get());
  }
  state.counters["tiles"] = r.tiles;
  state.counters["polygons"] = r.polygons;
  state.counters["triangles"] = double(g.triangleCount());
}
BENCHMARK(BM_BakeCold)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_BakeWarm(benchmark::State& state) {
  Log::setEcho(false);
  const NavGeometry g = cityGeometry();
  NavBakeSettings s;
  NavBaker::bake(g, s, benchCacheDir());  // fills the cache
  NavBakeReport r;
  for (auto _ : state) {
    auto mesh = NavBaker::bake(g, s, benchCacheDir(), &r);
    benchmark::DoNotOptimize(mesh.get());
  }
  if (!r.from_cache) state.SkipWithError("the warm bake did not come from the cache");
  std::error_code ec;
  state.counters["cache_MB"] = double(std::filesystem::file_size(r.cache_file, ec)) / 1e6;
}
BENCHMARK(BM_BakeWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PathQueries(benchmark::State& state) {
  Log::setEcho(false);
  auto mesh = NavBaker::bake(cityGeometry(), NavBakeSettings{}, benchCacheDir());
  std::mt19937 rng(99);
  std::vector<std::pair<Vec3, Vec3>> queries;
  for (int i = 0; i < 1000; ++i) queries.emplace_back(randomStreetPoint(rng), randomStreetPoint(rng));
  size_t corners = 0, complete = 0;
  for (auto _ : state) {
    corners = complete = 0;
    for (const auto& [from, to] : queries) {
      const NavPath p = mesh->findPath(from, to, NavAreaMask::of(NavArea::Drivable));
      corners += p.corners.size();
      complete += p.status == NavPathStatus::Complete;
    }
  }
  state.counters["corners_per_path"] = double(corners) / 1000.0;
  state.counters["complete"] = double(complete);
  state.counters["us_per_query"] =
      benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                         benchmark::Counter::kIs1000);
}
BENCHMARK(BM_PathQueries)->Unit(benchmark::kMillisecond);

void BM_CrowdStep(benchmark::State& state) {
  Log::setEcho(false);
  World world;
  installNavigation(world);
  NavSystem* nav = world.system<NavSystem>();
  nav->setCacheDir(benchCacheDir());
  // The city as scene objects: box colliders, the streets and blocks marked.
  forEachCityBox([&](Vec3 c, Vec3 s, NavArea a) {
    Object* o = world.createObject("Box");
    o->setPosition(c);
    o->addComponent<BoxCollider>()->size = s;
    if (a != NavArea::Obstacle) o->addComponent<NavSurface>()->area = a;
  });
  std::mt19937 rng(5);
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < int(state.range(0)); ++i) {
    Object* o = world.createObject("Agent");
    o->setPosition(randomStreetPoint(rng));
    NavMeshAgent* a = o->addComponent<NavMeshAgent>();
    a->speed = 6.0f;
    a->acceleration = 20.0f;
    a->setDestination(randomStreetPoint(rng));
    agents.push_back(a);
  }
  world.frame(1.0f / 60.0f);  // bakes (or reads the cache) and places everyone
  for (int i = 0; i < 60; ++i) world.frame(1.0f / 60.0f);  // paths planned, under way
  int frames = 0;
  for (auto _ : state) {
    world.frame(1.0f / 60.0f);
    if (++frames % 120 == 0) {
      state.PauseTiming();
      for (NavMeshAgent* a : agents)
        if (a->hasPath() && a->remainingDistance() < 1.0f) a->setDestination(randomStreetPoint(rng));
      state.ResumeTiming();
    }
  }
  state.counters["on_mesh"] = nav->agentsOnMesh();
  int moving = 0;
  for (NavMeshAgent* a : agents) moving += glm::length(a->velocity()) > 0.5f;
  state.counters["moving"] = moving;
}
BENCHMARK(BM_CrowdStep)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
