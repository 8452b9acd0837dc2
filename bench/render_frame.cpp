// The renderer on a synthetic city view: 2,000 building boxes, 150 cars and
// 150 people, all in view of one camera at 1344 x 756 with the sun's shadows.
//
//   BM_PrepareFrame      CPU time to prepare a frame (culling, batching,
//                        lights, shadow casters) - no GL; goal < 1 ms
//   BM_DrawFrame         a whole frame drawn with GL (Mesa llvmpipe under
//                        Xvfb here) and finished (glFinish); skipped without
//                        a display. Counter draw_calls: goal <= 150.
//
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_render_frame
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/content/people.h"
#include "engine/render/content/vehicles.h"
#include "engine/render/environment.h"
#include "engine/render/gl/gl.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render.h"
#include "engine/platform/sdl_platform.h"

namespace {

using namespace engine;

constexpr int kBuildings = 2000, kCars = 150, kPeople = 150;

void buildCity(World& world) {
  Object* sun = world.createObject("Sun");
  sun->setEulerAngles({50, 235, 0});
  auto* l = sun->addComponent<Light>();
  l->kind = LightKind::Directional;
  l->shadows = true;
  world.createObject("Environment")->addComponent<Environment>();
  Object* ground = world.createObject("Ground");
  ground->setLocalScale({900, 1, 900});
  ground->addComponent<MeshRenderer>()->setMesh("plane");
  ground->getComponent<MeshRenderer>()->setTexture("asphalt");
  ground->getComponent<MeshRenderer>()->texture_scale = 8;

  // 50 x 40 blocks, 14 m apart, in front of the camera.
  const char* facades[] = {"facade_office", "facade_apartment", "facade_brick"};
  for (int i = 0; i < kBuildings; ++i) {
    const int col = i % 50, row = i / 50;
    Object* b = world.createObject("Building");
    b->setPosition({(col - 25) * 14.0f, 0, row * 14.0f});
    b->setLocalScale({10, 8.0f + float((i * 37) % 9) * 4.0f, 10});
    auto* r = b->addComponent<MeshRenderer>();
    r->setMesh("building");
    r->setTexture(facades[i % 3]);
    r->texture_scale = 12;
    r->color = Color{0.8f + 0.2f * float(i % 5) / 4, 0.8f, 0.75f};
  }
  const auto& vehicles = allVehicles();
  for (int i = 0; i < kCars; ++i) {
    Object* car = buildVehicle(world, vehicles[size_t(i) % 9]);
    car->setPosition({(i % 30 - 15) * 14.0f + 7, 0, (i / 30) * 28.0f + 7});
    car->setEulerAngles({0, float(i * 90 % 360), 0});
  }
  for (int i = 0; i < kPeople; ++i) {
    Object* p = buildPerson(world, personLookFor(uint32_t(i)));
    p->setPosition({(i % 30 - 15) * 14.0f + 3, 0, (i / 30) * 28.0f + 14});
  }
  Object* cam = world.createObject("Main Camera");
  cam->setPosition({0, 220, -120});
  cam->lookAt({0, 0, 260});
  auto* c = cam->addComponent<Camera>();
  c->field_of_view = 60;
  c->far_clip = 1500;
}

void BM_PrepareFrame(benchmark::State& state) {
  Log::setEcho(false);
  World world;
  Renderer& r = world.addSystem<Renderer>(RendererOptions{
      .use_gl = false, .view_size = [] { return ViewSize{{1344, 756}, {0, 0}}; }});
  buildCity(world);
  r.prepareFrame(world);
  for (auto _ : state) {
    const FrameStats& s = r.prepareFrame(world);
    benchmark::DoNotOptimize(s.batches);
  }
  const FrameStats& s = r.stats();
  state.counters["visible"] = s.visible;
  state.counters["shadow_casters"] = s.shadow_casters;
  state.counters["batches"] = s.batches;  // view + shadow; one draw call each with GL
  state.counters["triangles"] = double(s.triangles);
}
BENCHMARK(BM_PrepareFrame)->Unit(benchmark::kMicrosecond);

void BM_DrawFrame(benchmark::State& state) {
  Log::setEcho(false);
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run -a");
    return;
  }
  SdlPlatformOptions o;
  o.hidden = true;
  o.window = {1344, 756};
  o.frame_rate = 0;
  o.vsync = false;
  auto platform = std::make_unique<SdlPlatform>(o);
  if (!platform->ok()) {
    state.SkipWithError(("no GL: " + platform->error()).c_str());
    return;
  }
  auto world = std::make_unique<World>();
  Renderer& r = installRenderer(*world, *platform);
  r.setMsaaSamples(int(state.range(0)));  // samples a pixel: 0 off, 4 the default
  buildCity(*world);
  world->frame(1.0f / 60);
  glFinish();
  double prepare_ms = 0;
  for (auto _ : state) {
    world->frame(1.0f / 60);
    glFinish();
    prepare_ms += r.stats().prepare_ms;
  }
  if (const char* shot = std::getenv("STREETHEAT_BENCH_SHOT")) screenshot(*world, shot, nullptr);
  const FrameStats& s = r.stats();
  state.counters["draw_calls"] = s.draw_calls;
  state.counters["visible"] = s.visible;
  state.counters["prepare_ms"] = prepare_ms / double(state.iterations());
  state.counters["scene_w"] = s.scene_size.width;
  state.counters["scene_h"] = s.scene_size.height;
  state.counters["msaa"] = s.msaa_samples;  // as the GPU granted
  r.releaseGl();
  world.reset();
}
BENCHMARK(BM_DrawFrame)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
