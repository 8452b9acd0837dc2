#pragma once
// A small world for the menu behaviours: the interface, physics and a silent audio
// system installed, the game's real scene and template files reachable, the
// shared state at its process-start values. Presses go through the buttons
// like a finger (enter, down, up, exit), so scene-data handlers are used.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "state/shared_state.h"
#include "tests/game_world.h"

namespace menutest {

using json = nlohmann::json;

// Stands in for the ad manager on "Ads": records the messages it gets.
class AdsProbe : public engine::Behaviour {
 public:
  static inline std::vector<std::string> asked;
  void ShowVideo() { asked.push_back("ShowVideo"); }
};

inline json object(const std::string& name, json components = json::array(),
                   json children = json::array()) {
  json o = {{"name", name}, {"components", components}};
  if (!children.empty()) o["children"] = children;
  return o;
}
inline json scene(std::vector<json> objects) { return {{"objects", objects}}; }

using testworld::gameAssets;

class MenuTest : public ::testing::Test {
 protected:
  MenuTest() : world(gameAssets()) {}

  void SetUp() override {
    state::resetSharedState();
    engine::Log::setEcho(false);
    engine::Log::clear();
    AdsProbe::asked.clear();
    world.app().setDisplay({1344, 756});
    engine::installUi(world);
    engine::AudioOptions audio;
    audio.device = engine::AudioDeviceKind::Null;
    audio.warm_up_clips = false;
    engine::installAudio(world, audio);
    // The cities' props and the camera cast rays, as the game's world does.
    engine::installPhysics(world);
  }

  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) {
      world.input().beginFrame();
      world.frame(kFrame);
    }
  }
  void seconds(float s) { frames(int(s / kFrame + 0.5f)); }

  // Presses and releases the interface element named `name`, like a tap.
  void press(const std::string& name) {
    engine::Object* o = world.find(name);
    ASSERT_NE(o, nullptr) << "no active object named " << name;
    auto* button = o->getComponent<engine::ui::Button>();
    ASSERT_NE(button, nullptr) << name << " is not a button";
    ASSERT_TRUE(button->interactable()) << name;
    button->pointerEnter();
    button->pointerDown();
    button->pointerUp();
    button->pointerExit();
  }
  void hold(const std::string& name) {
    auto* button = world.find(name)->getComponent<engine::ui::Button>();
    button->pointerEnter();
    button->pointerDown();
  }
  void release(const std::string& name) {
    auto* button = world.find(name)->getComponent<engine::ui::Button>();
    button->pointerUp();
    button->pointerExit();
  }

  bool active(const std::string& name) { return world.find(name) != nullptr; }
  engine::Object* ads() {
    engine::Object* o = world.createObject("Ads");
    o->addComponent<AdsProbe>();
    world.dontDestroyOnLoad(o);
    return o;
  }
  size_t errors() { return engine::Log::count(engine::LogLevel::Error); }
  std::string errorText() {
    std::string s;
    for (const auto& l : engine::Log::lines())
      if (l.level == engine::LogLevel::Error) s += l.text + "\n";
    return s;
  }

  static constexpr float kFrame = 1.0f / 60.0f;
  engine::World world;
};

}  // namespace menutest
