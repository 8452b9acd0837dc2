// The on-foot touch controls: a ButtonVirtual's flags under real pointer
// events and through the input layer, the press feedback of
// MobileHUDAnimation, and HideUI's Tab.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/kits/third_person_input.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "player/button_virtual.h"
#include "player/hide_ui.h"
#include "player/mobile_hud_animation.h"
#include "tests/game_world.h"

using json = nlohmann::json;

namespace {

using testworld::logText;

// Builds a small canvas with two touch buttons, drives it with pointer and key events, and checks
// what the buttons, the input layer and the added components make of them. A test calls open(),
// which already runs one frame, then sends an event, calls frame() and reads the result.
// FlagWatcher copies the button's flags and the input layer's answers from inside the frame, as
// gameplay code would see them, and the test reads the copies afterwards.
json button(const std::string& name, float x) {
  return {{"name", name},
          {"position", {x, 100, 0}},
          {"components",
           {{{"type", "UiRect"}, {"anchor_min", {0, 0}}, {"anchor_max", {0, 0}}, {"pivot", {0, 0}}, {"size", {120, 120}}},
            {{"type", "Image"}, {"color", "#ffffff80"}},
            {{"type", "ButtonVirtual"}}}}};
}

class OnFootControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setEcho(false);
    world.app().setDisplay({1344, 756});
    engine::installUi(world);
  }
  void open(json hud_components = json::array()) {
    json canvas = {{"name", "Mobile"},
                   {"components", json::array({{{"type", "Canvas"}, {"reference_resolution", {1344, 756}}}})},
                   {"children", {button("JumpButton", 100), button("RunButton", 400)}}};
    // The extras join the canvas object itself, which is why FlagWatcher is later found on Mobile.
    for (auto& c : hud_components) canvas["components"].push_back(c);
    world.scenes().addScene("Hud", {{"objects", {canvas}}});
    ASSERT_TRUE(world.loadSceneNow("Hud")) << logText();
    frame();
  }
  // Events sent before the call are seen by world.frame(); beginFrame() then ends that input
  // frame, so a key or finger still down counts as held and not as a new press.
  void frame(float dt = 1.0f / 60.0f) {
    world.frame(dt);
    world.input().beginFrame();
  }
  ButtonVirtual& jump() { return *world.find("JumpButton")->getComponent<ButtonVirtual>(); }
  engine::Vec2 centre(const char* name) { return engine::ui::screenRect(*world.find(name)).center(); }
  engine::World world;
};

// Pressed and released flags seen by a behaviour during the frame.
class FlagWatcher : public engine::Behaviour {
 public:
  bool down = false, up = false, held = false;
  bool layer_pressed = false, layer_released = false;
  void update() override {
    auto* b = world().find("JumpButton")->getComponent<ButtonVirtual>();
    down = b->IsPressedDown;
    up = b->IsPressedUp;
    held = b->IsPressed;
    auto& in = engine::kits::thirdPersonInput(world());
    layer_pressed = in.pressed(engine::kits::TpButton::Jump);
    layer_released = in.released(engine::kits::TpButton::Jump);
  }
};
// Lets scene JSON name FlagWatcher as a component type, as the first test does.
ENGINE_REGISTER(FlagWatcher) {}

TEST_F(OnFootControlsTest, AFingerOnTheButtonIsAKeyForOneFrameEdgesAndWhileHeld) {
  open({{{"type", "FlagWatcher"}}});
  auto* w = world.find("Mobile")->getComponent<FlagWatcher>();
  const engine::Vec2 c = centre("JumpButton");
  world.input().pointerDown(1, c);
  frame();
  EXPECT_TRUE(w->down && w->held && !w->up);
  EXPECT_TRUE(w->layer_pressed);
  EXPECT_TRUE(jump().IsPressedVisual);
  frame();
  EXPECT_TRUE(!w->down && w->held) << "pressed this frame lasts one frame";
  EXPECT_FALSE(w->layer_pressed);
  world.input().pointerUp(1, c);
  frame();
  EXPECT_TRUE(!w->down && !w->held && w->up);
  EXPECT_TRUE(w->layer_released);
  frame();
  EXPECT_FALSE(w->up);

  // A press and a release in one frame leave only the release for that frame.
  world.input().pointerDown(2, c);
  world.input().pointerUp(2, c);
  frame();
  EXPECT_TRUE(!w->down && !w->held && w->up);
  frame();
  EXPECT_FALSE(w->up || w->down || w->held);
}

TEST_F(OnFootControlsTest, PressFeedbackFadesOnUnscaledTimeAndSizesFollowRunButtonRight) {
  for (const bool run_button_right : {false, true}) {
    SCOPED_TRACE(run_button_right);
    json hud = {{"type", "MobileHUDAnimation"}, {"SimulationSpeed", 3}};
    if (run_button_right) hud["RunButtonRight"] = "Mobile/RunButton";
    open({hud});
    world.time().timeScale = 0.0f;  // the feedback works in pause too
    engine::ui::Image* image = world.find("JumpButton")->getComponent<engine::ui::Image>();
    const engine::Vec2 c = centre("JumpButton");
    world.input().pointerDown(1, c);
    frame(0.1f);  // r = 3 x 0.1 = 0.3 of the way
    // From 128/255 = 0.502 towards 1: 0.502 + 0.3 x 0.498 = 0.651.
    EXPECT_NEAR(image->color.a, 128.0f / 255.0f + 0.3f * (1.0f - 128.0f / 255.0f), 1e-3f);
    // The pressed size is 1.15, so 0.3 of the way there is 1.045.
    EXPECT_NEAR(world.find("JumpButton")->localScale().x, 1.0f + 0.3f * 0.15f, 1e-3f);
    for (int i = 0; i < 60; ++i) frame(0.1f);
    EXPECT_NEAR(world.find("JumpButton")->localScale().x, 1.15f, 1e-3f);
    world.input().pointerUp(1, c);
    for (int i = 0; i < 60; ++i) frame(0.1f);
    // The alpha given in button() is 128/255 = 0.502, too far from 0.5 for this tolerance, so the
    // colour has to settle on 0.5 and not on the alpha the image began with.
    EXPECT_NEAR(image->color.a, 0.5f, 1e-3f) << "back to the normal colour";
    // Without RunButtonRight a released button keeps its pressed size.
    EXPECT_NEAR(world.find("JumpButton")->localScale().x, run_button_right ? 1.0f : 1.15f, 1e-3f);
    // The world outlives this round of the loop, so its clock is set running again before the next
    // open().
    world.time().timeScale = 1.0f;
  }
}

TEST_F(OnFootControlsTest, TabTogglesHideUIsTarget) {
  open({{{"type", "HideUI"}, {"target", "Mobile/RunButton"}}});
  world.input().setKey(engine::Key::Tab, true);
  frame();
  // Looked up through the parent, so the check does not depend on world.find() reaching an
  // inactive object.
  EXPECT_FALSE(world.find("Mobile")->findChild("RunButton")->activeSelf());
  frame();  // held, not pressed again
  EXPECT_FALSE(world.find("Mobile")->findChild("RunButton")->activeSelf());
  // A held key toggles nothing; the release needs a frame of its own before the next press can
  // count as new.
  world.input().setKey(engine::Key::Tab, false);
  frame();
  world.input().setKey(engine::Key::Tab, true);
  frame();
  EXPECT_TRUE(world.find("Mobile")->findChild("RunButton")->activeSelf());
}

}  // namespace
