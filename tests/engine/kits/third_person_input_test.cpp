// The third-person input layer: keys, pads, on-screen buttons found by name,
// the virtual joystick and look areas fed by real pointer events, look axes
// that give the same degrees whatever the frame time, and mouse capture.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/kits/third_person_input.h"
#include "engine/kits/virtual_controls.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "tests/game_world.h"

using json = nlohmann::json;

namespace {

using testworld::logText;

using engine::kits::TpAxis;
using engine::kits::TpButton;

// An on-screen key the test holds by hand.
class HeldKey : public engine::Behaviour, public engine::kits::VirtualKey {
 public:
  // Written directly by the tests. Nothing resets down or up after a frame, so a test that wants a
  // one-frame press has to clear down itself.
  bool held = false, down = false, up = false;
  bool keyHeld() const override { return held; }
  bool keyDown() const override { return down; }
  bool keyUp() const override { return up; }
};
// Registration lets the scene JSON in SetUp create this component by its type name.
ENGINE_REGISTER(HeldKey) {}

// Anchors and pivot all sit at the parent's zero corner, so a control's position is simply the
// offset of its own corner.
json rect(float w, float h) {
  return {{"type", "UiRect"}, {"anchor_min", {0, 0}}, {"anchor_max", {0, 0}}, {"pivot", {0, 0}}, {"size", {w, h}}};
}
json control(const std::string& name, json component, float x, float y, float w, float h) {
  return {{"name", name},
          {"position", {x, y, 0}},
          {"components", {rect(w, h), {{"type", "Image"}, {"color", "#ffffff80"}}, component}}};
}

// Loads a canvas with a joystick, a touch area and a named button, then lets each test feed raw
// input and read the layer after a frame.
class InputLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setEcho(false);
    // Same size as the canvas reference resolution, so canvas units and pixels match and distances
    // in the tests can be read as pixels.
    world.app().setDisplay({1000, 500});
    engine::installUi(world);
    json canvas = {{"name", "Canvas"},
                   {"components",
                    {{{"type", "Canvas"}, {"reference_resolution", {1000, 500}}, {"match_width_or_height", 0.5},
                      {"area", "screen"}}}},
                   {"children",
                    {control("Stick", {{"type", "VirtualJoystick"}}, 50, 50, 200, 200),
                     control("Touch", {{"type", "TouchField"}}, 500, 0, 500, 500),
                     {{"name", "JumpButton"}, {"components", {{{"type", "HeldKey"}}}}}}}};
    world.scenes().addScene("Controls", {{"objects", {canvas}}});
    ASSERT_TRUE(world.loadSceneNow("Controls")) << logText();
    frame();
  }
  // One frame with the input fed so far; what the layer read in it stays
  // readable until the next frame.
  void frame(float dt = 1.0f / 60.0f) {
    // The world runs first and the input is advanced afterwards. Events a test feeds next
    // therefore belong to the coming frame, and one-frame edges do not carry over into it.
    world.frame(dt);
    world.input().beginFrame();
  }
  engine::kits::ThirdPersonInput& in() { return engine::kits::thirdPersonInput(world); }
  engine::Vec2 centreOf(const char* name) { return engine::ui::screenRect(*world.find(name)).center(); }
  engine::World world;
};

TEST_F(InputLayerTest, KeysAndPadButtonsHaveHeldPressedAndReleased) {
  struct Case {
    engine::Key key;
    engine::GamepadButton pad;
    TpButton button;
  };
  using K = engine::Key;
  using P = engine::GamepadButton;
  // Each row pairs a key and a pad button with the same action; the inner loop puts both through
  // the same press, hold and release.
  for (const Case c : {Case{K::Space, P::A, TpButton::Jump}, Case{K::LeftShift, P::LeftStick, TpButton::Run},
                       Case{K::C, P::RightStick, TpButton::Crouch}, Case{K::Q, P::B, TpButton::Roll},
                       Case{K::F, P::Y, TpButton::EnterVehicle}, Case{K::R, P::X, TpButton::Reload},
                       Case{K::Num2, P::RightShoulder, TpButton::NextWeapon}}) {
    SCOPED_TRACE(int(c.button));
    for (const bool pad : {false, true}) {
      auto set = [&](bool held) { pad ? world.input().setGamepadButton(c.pad, held) : world.input().setKey(c.key, held); };
      set(true);
      frame();
      EXPECT_TRUE(in().pressed(c.button));
      EXPECT_TRUE(in().held(c.button));
      frame();
      EXPECT_FALSE(in().pressed(c.button)) << "pressed lasts one frame";
      EXPECT_TRUE(in().held(c.button));
      set(false);
      frame();
      EXPECT_TRUE(in().released(c.button));
      EXPECT_FALSE(in().held(c.button));
      frame();
      EXPECT_FALSE(in().released(c.button));
    }
  }
}

TEST_F(InputLayerTest, MovementAddsKeysPadAndJoystickAndClampsToOne) {
  // W and Up both push forward, so their sum of 2 has to be cut to 1.
  world.input().setKey(engine::Key::W, true);
  world.input().setKey(engine::Key::Up, true);
  world.input().setKey(engine::Key::A, true);
  frame();
  EXPECT_FLOAT_EQ(in().axis(TpAxis::MoveVertical), 1.0f);
  EXPECT_FLOAT_EQ(in().axis(TpAxis::MoveHorizontal), -1.0f);
  // Drops the three held keys, otherwise A would still pull the horizontal axis to -1.
  world.input().releaseAll();
  world.input().setGamepadAxis(engine::GamepadAxis::LeftX, 0.1f);  // inside the dead zone
  frame();
  EXPECT_FLOAT_EQ(in().axis(TpAxis::MoveHorizontal), 0.0f);
  world.input().setGamepadAxis(engine::GamepadAxis::LeftX, 1.0f);
  frame();
  EXPECT_FLOAT_EQ(in().axis(TpAxis::MoveHorizontal), 1.0f) << "the dead zone still reaches 1";
}

TEST_F(InputLayerTest, TheJoystickFollowsItsFingerWithADeadZoneAndLetsGo) {
  const engine::ui::Rect r = engine::ui::screenRect(*world.find("Stick"));
  const engine::Vec2 c = r.center();
  world.input().pointerDown(4, c);
  frame();
  EXPECT_EQ(in().axis(TpAxis::MoveHorizontal), 0.0f);
  // The finger goes a full width from the centre, twice the stick's radius, and the axis must
  // still stop at 1.
  world.input().pointerMove(4, c + engine::Vec2{r.w, 0});  // past the rim, to the right
  frame();
  EXPECT_NEAR(in().axis(TpAxis::MoveHorizontal), 1.0f, 1e-4f);
  EXPECT_NEAR(in().axis(TpAxis::MoveVertical), 0.0f, 1e-4f);
  world.input().pointerMove(4, c + engine::Vec2{0, -r.h * 0.25f});  // half way up (window y grows down)
  frame();
  // The move is 50 px of a 100 px radius, so 0.5. Taking off the 0.12 dead zone and rescaling by
  // 0.88 gives about 0.432, which lets the output start from 0 at the edge of the zone and still
  // reach 1 at the rim.
  EXPECT_NEAR(in().axis(TpAxis::MoveVertical), (0.5f - 0.12f) / 0.88f, 1e-3f);
  world.input().pointerMove(4, c + engine::Vec2{2, 2});  // the dead zone
  frame();
  EXPECT_EQ(in().axis(TpAxis::MoveVertical), 0.0f);
  world.input().pointerMove(4, c + engine::Vec2{0, r.h});
  frame();
  world.input().pointerUp(4, c + engine::Vec2{0, r.h});
  frame();
  EXPECT_EQ(in().axis(TpAxis::MoveVertical), 0.0f) << "a lifted finger leaves the stick centred";
}

TEST_F(InputLayerTest, LookGivesTheSameDegreesPerPixelWhateverTheFrameTime) {
  const engine::Vec2 c = centreOf("Touch");
  for (const float dt : {1.0f / 60.0f, 1.0f / 20.0f}) {
    SCOPED_TRACE(dt);
    // The press gets its own frame, so the following move is measured from a known starting point.
    world.input().pointerDown(5, c);
    frame(dt);
    world.input().pointerMove(5, c + engine::Vec2{100, -50});  // right and up
    frame(dt);
    // What the camera pivot makes of it: axis x 1000 x dt^2 (yaw), x 400 (pitch).
    const float yaw = in().axis(TpAxis::RotateHorizontal) * 1000.0f * dt * dt;
    // The layer has to divide by the square of the frame time for this product to cancel. A 30
    // degree yaw needs an axis of 108 at 1/60 s but only 12 at 1/20 s. Both directions use 0.3
    // degrees per pixel, so 50 px up gives 15 degrees.
    const float pitch = in().axis(TpAxis::RotateVertical) * 400.0f * dt * dt;
    EXPECT_NEAR(yaw, 100.0f / 1000.0f * 300.0f, 1e-3f);
    EXPECT_NEAR(pitch, 50.0f / 1000.0f * 300.0f, 1e-3f);
    frame(dt);
    EXPECT_EQ(in().axis(TpAxis::RotateHorizontal), 0.0f) << "no move, no look";
    // Lifting the finger lets the second frame time begin with a fresh press under the same
    // pointer id.
    world.input().pointerUp(5, c + engine::Vec2{100, -50});
    frame(dt);
  }
  world.time().timeScale = 0.0f;  // paused: no look, and no division by zero
  // Full deflection would give a non-zero look if the pause were not handled.
  world.input().setGamepadAxis(engine::GamepadAxis::RightX, 1.0f);
  frame();
  EXPECT_EQ(in().axis(TpAxis::RotateHorizontal), 0.0f);
}

TEST_F(InputLayerTest, OnScreenButtonsAreFoundByNameAndReadAsKeys) {
  auto* key = world.find("JumpButton")->getComponent<HeldKey>();
  key->held = key->down = true;
  frame();
  EXPECT_TRUE(in().pressed(TpButton::Jump));
  EXPECT_TRUE(in().held(TpButton::Jump));
  // Only the edge is cleared; held stays true, so hiding the object alone must end the hold. The
  // key's own up flag is never set either, so the release has to come from the layer noticing that
  // the hold ended.
  key->down = false;
  world.find("JumpButton")->setActive(false);  // a hidden panel's buttons count for nothing
  frame();
  EXPECT_FALSE(in().held(TpButton::Jump));
  EXPECT_TRUE(in().released(TpButton::Jump));
}

TEST_F(InputLayerTest, TheMouseIsCapturedOnlyWhileWantedAndRunningAndEscapeFreesIt) {
  // A request counts for one frame only, which is why it is repeated before nearly every frame
  // below.
  auto want = [&] { in().setLookWanted(true); };
  want();
  frame();
  EXPECT_TRUE(world.app().pointerCaptured());
  frame();  // nobody asked this frame
  EXPECT_FALSE(world.app().pointerCaptured());
  want();
  frame();
  world.time().timeScale = 0.0f;  // the pause panel
  want();
  frame();
  EXPECT_FALSE(world.app().pointerCaptured());
  world.time().timeScale = 1.0f;
  want();
  frame();
  ASSERT_TRUE(world.app().pointerCaptured());
  world.input().setKey(engine::Key::Escape, true);
  want();
  frame();
  // The key is let go and look is requested again, yet the pointer must stay free: Escape has a
  // lasting effect that ends with a click, not with its own release.
  world.input().setKey(engine::Key::Escape, false);
  want();
  frame();
  EXPECT_FALSE(world.app().pointerCaptured()) << "Escape gives the pointer back";
  // A click on the game (away from every control) takes it again and shoots nothing.
  world.input().setMouse({300, 20}, {true, false, false});
  want();
  frame();
  EXPECT_TRUE(world.app().pointerCaptured());
  // The mouse button stays down over three frames: the first captures, the second still reports no
  // shot, and the third fires from the same press.
  want();
  frame();
  EXPECT_FALSE(in().held(TpButton::Shot)) << "the click that took the pointer back shoots";
  want();
  frame();
  EXPECT_TRUE(in().held(TpButton::Shot)) << "the button still held shoots from the next frame";
  in().setMobile(true);
  want();
  frame();
  EXPECT_FALSE(world.app().pointerCaptured()) << "a phone never captures";
}

}  // namespace
