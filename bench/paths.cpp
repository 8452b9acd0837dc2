// Spline path queries on a 40-node closed loop (a city block's walking loop,
// about 1.3 km round):
//
//   BM_PositionAt        position and orientation at a parameter (what every
//                        lane runner and walker asks once a frame)
//   BM_NearestParameter  nearest parameter of a point near the loop
//   BM_Rebuild           the arc-length table rebuilt after a node moved
//
// Run: build/bench/bench_paths
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/kits/spline_path.h"

namespace {

using namespace engine;

constexpr int kNodes = 40;

SplinePath* makeLoop(World& world) {
  Object* o = world.createObject("Loop");
  for (int i = 0; i < kNodes; ++i) {
    const float a = float(i) * glm::two_pi<float>() / kNodes;
    // A wobbly ring of about 200 m radius with uneven node spacing.
    const float r = 200.0f + 25.0f * std::sin(3.0f * a);
    const float b = a + 0.04f * std::sin(5.0f * a);
    world.createObject("Node", o)->setPosition({r * std::cos(b), 0, r * std::sin(b)});
  }
  auto* path = o->addComponent<SplinePath>();
  path->closed = true;
  return path;
}

void BM_PositionAt(benchmark::State& state) {
  Log::setEcho(false);
  World world;
  SplinePath* path = makeLoop(world);
  float t = 0.0f;
  for (auto _ : state) {
    t += 0.000731f;
    const PathPoint p = path->pointAt(t);
    benchmark::DoNotOptimize(p);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PositionAt);

void BM_NearestParameter(benchmark::State& state) {
  Log::setEcho(false);
  World world;
  SplinePath* path = makeLoop(world);
  int i = 0;
  for (auto _ : state) {
    const float a = float(++i % 997) * glm::two_pi<float>() / 997;
    const Vec3 q{215.0f * std::cos(a), 1.0f, 215.0f * std::sin(a)};
    benchmark::DoNotOptimize(path->nearestParameter(q));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NearestParameter);

void BM_Rebuild(benchmark::State& state) {
  Log::setEcho(false);
  World world;
  SplinePath* path = makeLoop(world);
  Object* node = path->object().child(7);
  const Vec3 base = node->position();
  int i = 0;
  for (auto _ : state) {
    node->setPosition(base + Vec3(0, 0, float(++i & 1)));
    benchmark::DoNotOptimize(path->length());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Rebuild);

}  // namespace

BENCHMARK_MAIN();
