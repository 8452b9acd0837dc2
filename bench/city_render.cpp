// The city's frame on the renderer: the generated city with its visuals
// (sector meshes, light cards), seen from the six viewpoints of
// cityViewpoints, by day and by night, at 1280 x 720.
//
//   BM_CityPrepare/<view>/<night>  CPU time of a frame's preparation (culling
//                                  by sector and fog, batching, lights, the
//                                  shadow casters) - no GL; goal < 1 ms.
//                                  Counters: batches (view and shadow map,
//                                  one draw each; goal <= 150), triangles
//                                  (goal <= 300k), sectors drawn, cards.
//   BM_CityDraw/<view>/<night>     the whole frame drawn with GL (llvmpipe
//                                  under Xvfb here) and finished; skipped
//                                  without a display.
//   BM_CityBuildVisuals            plan to sector meshes, once per scene load.
//
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_city_render
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/city/city_generator.h"
#include "engine/city/city_visuals.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/sdl_platform.h"
#include "engine/render/camera.h"
#include "engine/render/gl/gl.h"
#include "engine/render/render.h"

namespace {

using namespace engine;
using namespace engine::city;

const CityPlan& plan() {
  static const CityPlan p = generateCity(defaultCityDescription(), 7);
  return p;
}

void aim(World& world, const CityView& v) {
  Object* o = world.find("Bench_Camera");
  if (!o) {
    o = world.createObject("Bench_Camera");
    auto* c = o->addComponent<Camera>();
    c->far_clip = 1500.0f;
  }
  o->getComponent<Camera>()->field_of_view = v.field_of_view;
  o->setPosition(v.eye);
  o->lookAt(v.target);
}

void BM_CityPrepare(benchmark::State& state) {
  Log::setEcho(false);
  const auto views = cityViewpoints(plan());
  const CityView& v = views.at(size_t(state.range(0)));
  const bool night = state.range(1) != 0;
  state.SetLabel(std::string(v.name) + (night ? " night" : " day"));
  World world;
  Renderer& r = world.addSystem<Renderer>(
      RendererOptions{.use_gl = false, .view_size = [] { return ViewSize{{1280, 720}, {0, 0}}; }});
  buildCityVisuals(world, plan(), night);
  world.frame(1.0f / 60.0f);
  aim(world, v);
  r.prepareFrame(world);
  for (auto _ : state) {
    const FrameStats& s = r.prepareFrame(world);
    benchmark::DoNotOptimize(s.batches);
  }
  const FrameStats& s = r.stats();
  state.counters["batches"] = s.batches;
  state.counters["view_batches"] = s.view_batches;
  state.counters["triangles"] = double(s.triangles);
  state.counters["view_tris"] = double(s.view_triangles);
  state.counters["drawn"] = s.visible;
  state.counters["beyond_fog"] = s.beyond_reach;
  state.counters["cards"] = s.light_cards;
  state.counters["lights"] = s.point_lights;
}
BENCHMARK(BM_CityPrepare)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_CityDraw(benchmark::State& state) {
  Log::setEcho(false);
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run -a");
    return;
  }
  SdlPlatformOptions o;
  o.hidden = true;
  o.window = {1280, 720};
  o.frame_rate = 0;
  o.vsync = false;
  auto platform = std::make_unique<SdlPlatform>(o);
  if (!platform->ok()) {
    state.SkipWithError(("no GL: " + platform->error()).c_str());
    return;
  }
  const auto views = cityViewpoints(plan());
  const CityView& v = views.at(size_t(state.range(0)));
  const bool night = state.range(1) != 0;
  state.SetLabel(std::string(v.name) + (night ? " night" : " day"));
  auto world = std::make_unique<World>();
  Renderer& r = installRenderer(*world, *platform);
  buildCityVisuals(*world, plan(), night);
  aim(*world, v);
  world->frame(1.0f / 60);
  glFinish();
  double prepare_ms = 0;
  for (auto _ : state) {
    world->frame(1.0f / 60);
    glFinish();
    prepare_ms += r.stats().prepare_ms;
  }
  state.counters["draw_calls"] = r.stats().draw_calls;
  state.counters["prepare_ms"] = prepare_ms / double(std::max<int64_t>(1, state.iterations()));
  r.releaseGl();
  world.reset();
}
BENCHMARK(BM_CityDraw)->Args({0, 0})->Args({4, 0})->Args({0, 1})->Args({4, 1})->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_CityBuildVisuals(benchmark::State& state) {
  Log::setEcho(false);
  plan();
  for (auto _ : state) {
    World world;
    CityVisualStats st;
    buildCityVisuals(world, plan(), false, &st);
    state.counters["sectors"] = double(st.sectors);
    state.counters["meshes"] = double(st.meshes);
    state.counters["triangles"] = double(st.triangles);
  }
}
BENCHMARK(BM_CityBuildVisuals)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
