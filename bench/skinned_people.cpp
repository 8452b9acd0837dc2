// Forty people in one view with the sun's shadows: skinned (one mesh per
// body, bones posed every frame) against the articulated rigid people (15
// parts each), on the same ground and camera at 1344 x 756.
//
//   BM_PreparePeople/0|1   CPU time to prepare a frame (culling, batching,
//                          and for skinned people the palette rows of all
//                          40), no GL; /0 rigid, /1 skinned. Counters:
//                          batches (one draw call each with GL), visible.
//   BM_DrawPeople/0|1      a whole frame drawn with GL and finished (Mesa
//                          llvmpipe under Xvfb here); skipped without a
//                          display. Counter draw_calls (sky and ground included).
//   BM_PoseAndPalette      40 people posed (model space from a local pose)
//                          and their palettes made: the per-frame CPU work of
//                          skinning before the renderer.
//
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_skinned_people
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/anim/pose.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/content/people.h"
#include "engine/render/content/skinned_people.h"
#include "engine/render/environment.h"
#include "engine/render/gl/gl.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/platform/sdl_platform.h"

namespace {

using namespace engine;

constexpr int kPeople = 40;

WorldOptions gameAssets() {
  WorldOptions o;
  o.assets_dir = STREETHEAT_ASSETS_DIR;
  return o;
}

std::vector<SkinnedMeshRenderer*> buildScene(World& world, bool skinned) {
  Object* sun = world.createObject("Sun");
  sun->setEulerAngles({50, 235, 0});
  auto* l = sun->addComponent<Light>();
  l->kind = LightKind::Directional;
  l->shadows = true;
  world.createObject("Environment")->addComponent<Environment>();
  Object* ground = world.createObject("Ground");
  ground->setLocalScale({100, 1, 100});
  ground->addComponent<MeshRenderer>()->setMesh("plane");
  std::vector<SkinnedMeshRenderer*> out;
  const LooksCatalogue& looks = personLooks(world);
  for (int i = 0; i < kPeople; ++i) {
    const Vec3 at(float(i % 8) * 1.6f - 5.6f, 0, float(i / 8) * 2.0f);
    Object* p = skinned ? buildSkinnedPerson(world, looks.crowdLook(uint32_t(i)))
                        : buildPerson(world, personLookFor(uint32_t(i)));
    p->setPosition(at);
    p->setEulerAngles({0, float(i * 47 % 360), 0});
    if (skinned) out.push_back(p->getComponent<SkinnedMeshRenderer>());
  }
  Object* cam = world.createObject("Main Camera");
  cam->setPosition({0, 7, -12});
  cam->lookAt({0, 0.8f, 4});
  cam->addComponent<Camera>()->field_of_view = 55;
  return out;
}

// Swings the arms and legs a little, as an animator would every frame.
void pose(std::vector<SkinnedMeshRenderer*>& people, float t) {
  std::vector<Mat4> model;
  for (size_t i = 0; i < people.size(); ++i) {
    const auto body = humanoidBody(BodyShape{});
    const anim::Skeleton& k = *body->skeleton;
    anim::LocalPose p = anim::restPose(k);
    const float s = std::sin(t * 6.0f + float(i));
    p[size_t(k.find(anim::HumanBone::LeftUpperLeg))].rotation = glm::angleAxis(0.4f * s, Vec3(1, 0, 0));
    p[size_t(k.find(anim::HumanBone::RightUpperLeg))].rotation = glm::angleAxis(-0.4f * s, Vec3(1, 0, 0));
    p[size_t(k.find(anim::HumanBone::LeftUpperArm))].rotation = glm::angleAxis(-0.3f * s, Vec3(1, 0, 0));
    anim::modelSpace(k, p, model);
    people[i]->setBonePose(model);
  }
}

void BM_PreparePeople(benchmark::State& state) {
  Log::setEcho(false);
  const bool skinned = state.range(0) != 0;
  World world(gameAssets());
  Renderer& r = world.addSystem<Renderer>(RendererOptions{
      .use_gl = false, .view_size = [] { return ViewSize{{1344, 756}, {0, 0}}; }});
  auto people = buildScene(world, skinned);
  r.prepareFrame(world);
  float t = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pose(people, t += 0.016f);  // a new pose every frame, as in play
    state.ResumeTiming();
    const FrameStats& s = r.prepareFrame(world);
    benchmark::DoNotOptimize(s.batches);
  }
  const FrameStats& s = r.stats();
  state.counters["visible"] = s.visible;
  state.counters["skinned"] = s.skinned;
  state.counters["batches"] = s.batches;
  state.counters["triangles"] = double(s.triangles);
}
BENCHMARK(BM_PreparePeople)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PoseAndPalette(benchmark::State& state) {
  Log::setEcho(false);
  World world(gameAssets());
  auto people = buildScene(world, true);
  std::vector<Mat4> palette(kMaxPaletteBones);
  float t = 0;
  for (auto _ : state) {
    pose(people, t += 0.016f);
    for (SkinnedMeshRenderer* p : people) {
      p->palette(std::span<Mat4>(palette.data(), p->meshData()->boneCount()));
      benchmark::DoNotOptimize(palette[3]);
    }
  }
  state.counters["people"] = double(people.size());
}
BENCHMARK(BM_PoseAndPalette)->Unit(benchmark::kMicrosecond);

void BM_DrawPeople(benchmark::State& state) {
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
  const bool skinned = state.range(0) != 0;
  auto world = std::make_unique<World>(gameAssets());
  Renderer& r = installRenderer(*world, *platform);
  auto people = buildScene(*world, skinned);
  world->frame(1.0f / 60);
  glFinish();
  float t = 0;
  for (auto _ : state) {
    pose(people, t += 0.016f);
    world->frame(1.0f / 60);
    glFinish();
  }
  if (const char* shot = std::getenv("STREETHEAT_BENCH_SHOT")) screenshot(*world, shot, nullptr);
  const FrameStats& s = r.stats();
  state.counters["draw_calls"] = s.draw_calls;
  state.counters["visible"] = s.visible;
  state.counters["skinned"] = s.skinned;
  r.releaseGl();
  world.reset();
}
BENCHMARK(BM_DrawPeople)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
