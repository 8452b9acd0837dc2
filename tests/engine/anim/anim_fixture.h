#pragma once
// A world with a small character for the Animator tests: bone objects named
// like the articulated people's parts, a handful of clips that hold one pose
// each (so a blend is a readable angle), and a controller read from JSON.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/anim_library.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "rig_fixture.h"

namespace anim_test {

using namespace engine;
using namespace engine::anim;

inline size_t errorLinesWith(const std::string& text) {
  size_t n = 0;
  for (const LogLine& l : Log::lines())
    if (l.level == LogLevel::Error && l.text.find(text) != std::string::npos) ++n;
  return n;
}

// Counts the clip events it hears.
class EventProbe : public Behaviour {
 public:
  std::vector<std::string> heard;
  void FootL() { heard.push_back("FootL"); }
  void FootR() { heard.push_back("FootR"); }
  void roll() { heard.push_back("roll"); }
  void rollout() { heard.push_back("rollout"); }
  int count(const std::string& name) const { return static_cast<int>(std::count(heard.begin(), heard.end(), name)); }
};

inline Quat yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), kUp); }
inline float yawOf(const Quat& q) {
  const Vec3 f = q * kForward;
  return glm::degrees(std::atan2(f.x, f.z));
}

// A clip that holds `bone` at `degrees` of yaw (two equal keys), optionally
// walking its root `metres` forward per cycle, with events.
inline std::shared_ptr<Clip> holdClip(std::string name, float length, bool loop, std::string bone, float degrees,
                                      float metres = 0.0f, std::vector<ClipEvent> events = {}) {
  auto c = std::make_shared<Clip>();
  c->name = std::move(name);
  c->length = length;
  c->loop = loop;
  c->tracks.push_back(BoneTrack{std::move(bone), {{0.0f, yaw(degrees)}, {length, yaw(degrees)}}, {}});
  if (metres != 0.0f) c->root_translation = {{0.0f, Vec3(0)}, {length, Vec3(0, 0, metres)}};
  c->events = std::move(events);
  return c;
}

// The controller most tests use: locomotion by "velocity" (idle 0, walk 1,
// run 2), a roll on the "roll" trigger that returns at its end, a "crouched"
// bool, and an upper-body "Armed" layer holding the spine at 30 degrees.
inline const char* kCharacterController = R"({
  "parameters": { "velocity": "float", "crouched": "bool", "roll": "trigger", "armed": "bool",
                  "rollspeed": { "type": "float", "default": 1 } },
  "layers": [
    { "name": "Base", "default": "Locomotion",
      "states": {
        "Locomotion": { "blend1d": { "param": "velocity", "points": [
            { "clip": "idle", "at": 0 }, { "clip": "walk", "at": 1 }, { "clip": "run", "at": 2 } ] } },
        "Crouch": { "clip": "crouch" },
        "Roll": { "clip": "roll", "speed_param": "rollspeed" } },
      "transitions": [
        { "from": "any", "to": "Roll", "when": ["roll"], "blend": 0.1 },
        { "from": "Locomotion", "to": "Crouch", "when": ["crouched"], "blend": 0.2 },
        { "from": "Crouch", "to": "Locomotion", "when": ["!crouched"], "blend": 0.2 },
        { "from": "Roll", "to": "Locomotion", "exit_time": 1.0, "blend": 0.1 } ] },
    { "name": "Armed", "weight": 0, "mask": ["Spine"], "mask_exclude": ["Head"],
      "states": { "Aim": { "clip": "aim" } } } ] })";

class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() {
    Log::setEcho(false);
    Log::clear();
    installAnimation(world);
    library = world.system<AnimLibrary>();
    clips["idle"] = holdClip("idle", 1.0f, true, "LeftUpperLeg", 0.0f);
    clips["walk"] = holdClip("walk", 1.0f, true, "LeftUpperLeg", 40.0f, 1.2f, {{0.25f, "FootL"}, {0.75f, "FootR"}});
    clips["run"] = holdClip("run", 0.5f, true, "LeftUpperLeg", 80.0f, 1.5f, {{0.1f, "FootL"}, {0.35f, "FootR"}});
    clips["crouch"] = holdClip("crouch", 1.0f, true, "LeftLowerLeg", 50.0f);
    clips["roll"] = holdClip("roll", 0.6f, false, "Hips", 90.0f, 2.0f, {{0.05f, "roll"}, {0.55f, "rollout"}});
    clips["aim"] = holdClip("aim", 1.0f, true, "Spine", 30.0f);
    for (auto& [name, clip] : clips) library->addClip(clip);
  }

  std::shared_ptr<const Controller> controllerFrom(const char* json, std::string* error_out = nullptr) {
    std::string error;
    auto c = parseController(json, "test.json", "test",
                             [this](std::string_view name, std::string& e) { return library->clip(name, e); }, error);
    if (error_out) *error_out = error;
    EXPECT_TRUE(c || error_out) << error;
    return c;
  }

  // A character: its root object and the bone objects of smallRig() below it.
  Object* character(const std::string& name = "Walker") {
    Object* root = world.createObject(name);
    const Skeleton rig = smallRig();
    std::vector<Object*> bones;
    for (int i = 0; i < rig.boneCount(); ++i) {
      const Bone& b = rig.bone(i);
      Object* parent = b.parent == kNoBone ? root : bones[static_cast<size_t>(b.parent)];
      Object* o = world.createObject(b.name, parent);
      o->setLocalPosition(b.rest_translation);
      bones.push_back(o);
    }
    return root;
  }

  Animator* animated(Object* root, const char* json = kCharacterController) {
    Animator* a = root->addComponent<Animator>();
    a->setController(controllerFrom(json));
    return a;
  }

  // Runs frames of `dt` for `seconds`.
  void run(float seconds, float dt = 1.0f / 60.0f) {
    const int frames = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < frames; ++i) world.frame(dt);
  }

  float boneYaw(Object* root, const char* bone) { return yawOf(root->findDescendant(bone)->localRotation()); }

  World world;
  AnimLibrary* library = nullptr;
  std::map<std::string, std::shared_ptr<Clip>> clips;
};

}  // namespace anim_test
