// 100 animated characters, as a city street holds them: each a 22-bone
// humanoid of bone objects, a controller with a 1D locomotion space
// (idle, walk, run, sprint on "velocity"), a 2D strafing space ("horizontal",
// "vertical") for the armed state, and an upper-body layer (aim) at a
// weight that changes, with parameters written every frame.
// Goal on one core, with IK added later: a frame under 1.5 ms.
//
//   BM_Characters/objects   world.frame with the Animators writing bone objects
//   BM_Characters/palette   the same evaluation for skinned rigs (no bone
//                           objects; the skinning palette read back)
//   BM_Characters/clipset   bone objects again, playing the game's clip set
//                           (assets/anim/clips, keyed at 60 Hz) instead of
//                           the 9-key synthetic cycles; skipped without it
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/anim_library.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace {

using namespace engine;
using namespace engine::anim;

Skeleton humanoid() {
  Skeleton s;
  auto add = [&](const char* name, int parent, Vec3 at) { return s.addBone(name, parent, at); };
  const int hips = add("Hips", kNoBone, {0, 0.95f, 0});
  const int spine = add("Spine", hips, {0, 0.1f, 0});
  const int chest = add("Chest", spine, {0, 0.15f, 0});
  const int upper = add("UpperChest", chest, {0, 0.15f, 0});
  const int neck = add("Neck", upper, {0, 0.12f, 0});
  add("Head", neck, {0, 0.1f, 0});
  for (const char* side : {"Left", "Right"}) {
    const float x = side[0] == 'L' ? -1.0f : 1.0f;
    const std::string sd = side;
    const int sh = add((sd + "Shoulder").c_str(), upper, {0.05f * x, 0.08f, 0});
    const int ua = add((sd + "UpperArm").c_str(), sh, {0.12f * x, 0, 0});
    const int la = add((sd + "LowerArm").c_str(), ua, {0, -0.28f, 0});
    add((sd + "Hand").c_str(), la, {0, -0.25f, 0});
    const int ul = add((sd + "UpperLeg").c_str(), hips, {0.1f * x, -0.05f, 0});
    const int ll = add((sd + "LowerLeg").c_str(), ul, {0, -0.42f, 0});
    const int ft = add((sd + "Foot").c_str(), ll, {0, -0.42f, 0});
    add((sd + "Toes").c_str(), ft, {0, -0.05f, 0.12f});
  }
  s.assignRolesByName();
  return s;
}

// A cycle that moves every bone with `keys` keys: a sine swing of `amp`
// degrees, the two sides half a cycle apart, like a gait.
std::shared_ptr<Clip> gait(const std::string& name, float length, float amp, float metres, int keys = 9) {
  auto c = std::make_shared<Clip>();
  c->name = name;
  c->length = length;
  c->loop = true;
  for (int r = 0; r < kHumanBoneCount; ++r) {
    BoneTrack t;
    t.bone = humanBoneName(static_cast<HumanBone>(r));
    const float phase = t.bone.rfind("Right", 0) == 0 ? 3.14159f : 0.0f;
    for (int k = 0; k < keys; ++k) {
      const float u = static_cast<float>(k) / static_cast<float>(keys - 1);
      const float a = amp * std::sin(u * 6.28318f + phase + static_cast<float>(r));
      t.rotation.push_back({u * length, eulerDegrees(Vec3(a, 0.3f * a, 0.1f * a))});
    }
    if (r == static_cast<int>(HumanBone::Hips))
      for (int k = 0; k < keys; ++k) {
        const float u = static_cast<float>(k) / static_cast<float>(keys - 1);
        t.translation.push_back({u * length, Vec3(0, 0.03f * std::sin(u * 12.566f), 0)});
      }
    c->tracks.push_back(std::move(t));
  }
  c->root_translation = {{0.0f, Vec3(0)}, {length, Vec3(0, 0, metres)}};
  c->events = {{0.25f * length, "FootL"}, {0.75f * length, "FootR"}};
  return c;
}

const char* kController = R"({
  "parameters": { "velocity": "float", "vertical": "float", "horizontal": "float", "armed": "bool" },
  "layers": [
    { "name": "Base", "default": "Locomotion", "states": {
        "Locomotion": { "blend1d": { "param": "velocity", "points": [
            { "clip": "idle", "at": 0 }, { "clip": "walk", "at": 1 }, { "clip": "run", "at": 2 },
            { "clip": "sprint", "at": 3 } ] } },
        "Strafe": { "blend2d": { "x": "horizontal", "y": "vertical", "points": [
            { "clip": "idle", "at": [0, 0] }, { "clip": "walk", "at": [0, 1] }, { "clip": "back", "at": [0, -1] },
            { "clip": "left", "at": [-1, 0] }, { "clip": "right", "at": [1, 0] } ] } } },
      "transitions": [
        { "from": "Locomotion", "to": "Strafe", "when": ["armed"], "blend": 0.2 },
        { "from": "Strafe", "to": "Locomotion", "when": ["!armed"], "blend": 0.2 } ] },
    { "name": "Armed", "weight": 0, "mask": ["Spine"], "states": { "Aim": { "clip": "aim" } } } ] })";

// Hears the footsteps, as a character's controller would.
class Steps : public Behaviour {
 public:
  int steps = 0;
  void FootL() { ++steps; }
  void FootR() { ++steps; }
};

struct Street {
  World world;
  std::vector<Animator*> animators;
  float clock = 0.0f;

  // The bench's clip names to the clip set's.
  static std::string clipSetName(std::string_view name) {
    if (name == "back") return "armed_walk_back";
    if (name == "left") return "armed_walk_left";
    if (name == "right") return "armed_walk_right";
    if (name == "aim") return "upper_pistol";
    return std::string(name);
  }

  static WorldOptions options() {
    WorldOptions o;
    // STREETHEAT_ASSETS points elsewhere, as for the game.
    const char* env = std::getenv("STREETHEAT_ASSETS");
    o.assets_dir = env && *env ? env : STREETHEAT_ASSETS_DIR;
    return o;
  }

  Street(bool bone_objects, bool clip_set) : world(options()) {
    Log::setEcho(false);
    installAnimation(world);
    auto& lib = *world.system<AnimLibrary>();
    if (!clip_set) {
    lib.addClip(gait("idle", 2.0f, 3.0f, 0.0f));
    lib.addClip(gait("walk", 1.0f, 25.0f, 1.4f));
    lib.addClip(gait("run", 0.7f, 40.0f, 2.6f));
    lib.addClip(gait("sprint", 0.55f, 55.0f, 3.6f));
    lib.addClip(gait("back", 1.0f, 20.0f, -1.0f));
    lib.addClip(gait("left", 1.0f, 20.0f, 0.0f));
    lib.addClip(gait("right", 1.0f, 20.0f, 0.0f));
    lib.addClip(gait("aim", 1.0f, 2.0f, 0.0f, 3));
    }
    std::string error;
    auto controller = parseController(kController, "bench", "bench",
                                      [&](std::string_view n, std::string& e) {
                                        return lib.clip(clip_set ? clipSetName(n) : std::string(n), e);
                                      },
                                      error);
    if (!controller) throw std::runtime_error(error);
    const Skeleton rig = humanoid();
    for (int i = 0; i < 100; ++i) {
      Object* root = world.createObject("Person" + std::to_string(i));
      root->setPosition(Vec3(static_cast<float>(i % 10) * 3.0f, 0, static_cast<float>(i / 10) * 3.0f));
      root->addComponent<Steps>();
      Animator* a = root->addComponent<Animator>();
      if (bone_objects) {
        std::vector<Object*> bones;
        for (int b = 0; b < rig.boneCount(); ++b) {
          const Bone& bone = rig.bone(b);
          Object* parent = bone.parent == kNoBone ? root : bones[static_cast<size_t>(bone.parent)];
          Object* o = world.createObject(bone.name, parent);
          o->setLocalPosition(bone.rest_translation);
          bones.push_back(o);
        }
      } else {
        a->setSkeleton(rig);
      }
      a->setController(controller);
      a->setBool("armed", i % 3 == 0);
      animators.push_back(a);
    }
    world.frame(1.0f / 60.0f);
  }

  void frame(bool read_palette) {
    clock += 1.0f / 60.0f;
    for (size_t i = 0; i < animators.size(); ++i) {
      Animator* a = animators[i];
      const float phase = clock * 0.5f + static_cast<float>(i) * 0.37f;
      a->setFloat("velocity", 1.5f + 1.5f * std::sin(phase));
      a->setFloat("vertical", std::sin(phase * 1.3f));
      a->setFloat("horizontal", std::cos(phase * 0.7f));
      a->setLayerWeight(1, i % 3 == 0 ? 0.5f + 0.5f * std::sin(phase) : 0.0f);
    }
    world.frame(1.0f / 60.0f);
    if (read_palette)
      for (Animator* a : animators) benchmark::DoNotOptimize(a->skinningPalette().data());
  }
};

// Arg 1: bone objects, 0: palette only, 2: bone objects on the clip set.
void BM_Characters(benchmark::State& state) {
  const bool objects = state.range(0) != 0;
  const bool clip_set = state.range(0) == 2;
  std::unique_ptr<Street> street;
  try {
    street = std::make_unique<Street>(objects, clip_set);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  for (auto _ : state) street->frame(!objects);
  state.counters["characters"] = 100;
  state.counters["bones"] = static_cast<double>(street->animators[0]->skeleton().boneCount());
  state.SetLabel(clip_set ? "clipset" : objects ? "objects" : "palette");
}
BENCHMARK(BM_Characters)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
