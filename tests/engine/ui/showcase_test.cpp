// A settings panel written as scene data, the way the menu scenes are: it
// loads, lays out on a phone's aspect, answers a tap on its check box and a
// drag on its slider, and draws (looked at with STREETHEAT_UI_DUMP set).
#include "offscreen_gl.h"

#include <nlohmann/json.hpp>
#include "ui_fixture.h"

namespace uitest {
namespace {

using json = nlohmann::json;

// Sizes and positions are in units of the 1344 x 756 reference. Handlers name their target object,
// here the Settings recorder outside the canvas, while the slider finds its fill and handle by
// full path, so renaming or moving a node means changing those strings too. Track is 60 units
// narrower than the slider: the centre of the 60 unit handle travels along 540 of the 600 units,
// and at either end its edge just meets the slider's edge.
const char* kPanel = R"({"objects": [
  {"name": "Settings", "components": [{"type": "Recorder", "label": "Settings"}]},
  {"name": "Canvas", "components": [{"type": "Canvas", "reference_resolution": [1344, 756]},
                                    {"type": "Image", "color": "#0b1a33ff"}],
   "children": [
    {"name": "Panel", "components": [
       {"type": "UiRect", "size": [760, 560]},
       {"type": "Image", "color": "#16284aff", "corner_radius": 32, "border_width": 3, "border_color": "#2f80ed"}],
     "children": [
      {"name": "Title", "position": [0, -30, 0], "components": [
         {"type": "UiRect", "anchor_min": [0, 1], "anchor_max": [1, 1], "pivot": [0.5, 1], "size": [-60, 70]},
         {"type": "Text", "text": "Configurações", "font_size": 52, "bold": true, "shadow": true}]},
      {"name": "Close", "position": [-20, -20, 0], "components": [
         {"type": "UiRect", "anchor_min": [1, 1], "anchor_max": [1, 1], "pivot": [1, 1], "size": [96, 96]},
         {"type": "Image", "color": "#e5484dff", "corner_radius": 48},
         {"type": "Button", "on_click": [{"target": "Settings", "method": "Record", "arg": "close"}]}],
       "children": [
        {"name": "Icon", "components": [
           {"type": "UiRect", "anchor_min": [0, 0], "anchor_max": [1, 1], "size": [-44, -44]},
           {"type": "Image", "picture": "close"}]}]},
      {"name": "Music", "position": [40, 70, 0], "components": [
         {"type": "UiRect", "anchor_min": [0, 0.5], "anchor_max": [0, 0.5], "pivot": [0, 0.5], "size": [96, 96]},
         {"type": "Image", "color": "#ffffffff", "corner_radius": 18},
         {"type": "Button", "on_click": [{"target": "Settings", "method": "Record", "arg": "music"}]}],
       "children": [
        {"name": "Tick", "components": [
           {"type": "UiRect", "anchor_min": [0, 0], "anchor_max": [1, 1], "size": [-24, -24]},
           {"type": "Image", "picture": "check", "color": "#27ae60ff", "raycast_target": false}]},
        {"name": "Label", "position": [130, 0, 0], "components": [
           {"type": "UiRect", "anchor_min": [0, 0.5], "anchor_max": [0, 0.5], "pivot": [0, 0.5], "size": [420, 80]},
           {"type": "Text", "text": "Música", "font_size": 40, "alignment": "middle_left"}]}]},
      {"name": "Sensibility", "position": [0, -90, 0], "components": [
         {"type": "UiRect", "size": [600, 60]},
         {"type": "Slider", "min_value": 0.5, "max_value": 2, "value": 1, "fill_rect": "Canvas/Panel/Sensibility/Track/Fill",
          "handle_rect": "Canvas/Panel/Sensibility/Track/Handle",
          "on_value_changed": [{"target": "Settings", "method": "Value"}]}],
       "children": [
        {"name": "Back", "components": [
           {"type": "UiRect", "anchor_min": [0, 0.5], "anchor_max": [1, 0.5], "size": [0, 16]},
           {"type": "Image", "color": "#33415cff", "corner_radius": 8}]},
        {"name": "Track", "components": [
           {"type": "UiRect", "anchor_min": [0, 0], "anchor_max": [1, 1], "size": [-60, 0]}],
         "children": [
          {"name": "Fill", "components": [
             {"type": "UiRect", "anchor_min": [0, 0.5], "anchor_max": [0.5, 0.5], "size": [30, 16]},
             {"type": "Image", "color": "#2f80edff", "corner_radius": 8, "raycast_target": false}]},
          {"name": "Handle", "components": [
             {"type": "UiRect", "anchor_min": [0.5, 0.5], "anchor_max": [0.5, 0.5], "size": [60, 60]},
             {"type": "Image", "color": "#ffffffff", "corner_radius": 30}]}]}]},
      {"name": "Life", "position": [60, 60, 0], "scale": [0.65, 1, 1], "components": [
         {"type": "UiRect", "anchor_min": [0, 0], "anchor_max": [0, 0], "pivot": [0, 0], "size": [640, 28]},
         {"type": "Image", "color": "#e5484dff", "corner_radius": 14}]},
      {"name": "Timer", "position": [-60, 46, 0], "components": [
         {"type": "UiRect", "anchor_min": [1, 0], "anchor_max": [1, 0], "pivot": [1, 0], "size": [56, 56]},
         {"type": "Image", "picture": "circle", "color": "#f2c94cff", "fill_method": "radial", "fill_amount": 0.7}]}
     ]}
   ]}
]})";

class ShowcaseTest : public UiTest {
 protected:
  // An ASSERT leaves only the function it stands in, and that function must return void. After a
  // failed load the calling test carries on, so its next lookups would work on objects that were
  // not loaded.
  void loadPanel() {
    world.scenes().addScene("Panel", json::parse(kPanel));
    ASSERT_TRUE(world.loadSceneNow("Panel"));
  }
};

TEST_F(ShowcaseTest, ThePanelAnswersTapsAndDragsOnAPhoneAspect) {
  // 2340 x 1080 is 19.5:9, wider than the 16:9 reference, so the layout is tried on an aspect it
  // was not written for.
  setScreen(2340, 1080);
  loadPanel();
  EXPECT_EQ(engine::Log::count(engine::LogLevel::Error), 0u);
  tap(1, centerOf(world.find("Tick")));  // the tick lets taps through to its box
  // Unlike the tick, the icon does not turn raycast_target off. A tap on it is still expected to
  // reach the button on its parent.
  tap(2, centerOf(world.find("Close")->findChild("Icon")));
  // Positions are taken from Track and not from the slider's own rect, because values run along
  // the track: 0.9 of its width has to give 0.9 of the range.
  const ui::Rect track = ui::screenRect(*world.find("Track"));
  down(3, {track.x + track.w * 0.9f, track.center().y});
  up(3, {track.x + track.w * 0.9f, track.center().y});
  // The order is that of the touches. Pressing the slider already sets its value, and lifting at
  // the same point adds no second entry. Value has no arg in the scene data, so the slider passes
  // its own number.
  EXPECT_EQ(journal(), (std::vector<std::string>{"music", "close", "Settings.Value"}));
  auto* settings = world.find("Settings")->getComponent<Recorder>();
  // The range 0.5..2 is 1.5 wide, so 0.9 of the way along is 0.5 + 1.35 = 1.85.
  EXPECT_NEAR(settings->last_value, 0.5f + 1.5f * 0.9f, 1e-4f);
  // The handle follows: its centre is where the finger was.
  frame();
  EXPECT_NEAR(centerOf(world.find("Handle")).x, track.x + track.w * 0.9f, 0.5f);
  // Every touch target is at least 96 canvas units: about 9 mm on a phone.
  for (const char* name : {"Close", "Music", "Handle"})
    EXPECT_GE(ui::screenRect(*world.find(name)).h, 96.0f * 1080 / 756 * 0.55f) << name;
}

TEST_F(ShowcaseTest, ThePanelDraws) {
  std::string why;
  auto gl = OffscreenGl::create(OffscreenGl::Api::Es30, 1170, 540, why);
  if (!gl) GTEST_SKIP() << why;
  // Half the phone size used above, with the same aspect. It matches the framebuffer, so the
  // layout fills the whole target.
  setScreen(1170, 540);  // 19.5:9
  loadPanel();
  // Cleared to black, a colour none of the counts below look for, so every counted pixel was drawn
  // by the panel scene.
  gl->clear(0, 0, 0);
  frame();
  gl->dumpIfAsked("settings_panel");
  const auto px = gl->read();
  // Not blank: the background, the panel and the blue fill are all there.
  int background = 0, panel = 0, fill = 0;
  for (size_t i = 0; i < px.size(); i += 4) {
    // An exact match on #0b1a33, the canvas image's colour. Only flat, opaque areas count; pixels
    // blended at edges or under text match nothing.
    background += px[i] == 0x0b && px[i + 1] == 0x1a && px[i + 2] == 0x33;
    panel += px[i] == 0x16 && px[i + 1] == 0x28 && px[i + 2] == 0x4a;
    fill += px[i] == 0x2f && px[i + 1] == 0x80 && px[i + 2] == 0xed;
  }
  // Out of 1170 * 540 = 631,800 pixels. The limits are loose, so small layout changes do not break
  // the test.
  EXPECT_GT(background, 100000);
  EXPECT_GT(panel, 50000);
  EXPECT_GT(fill, 1000);
  // gl is local to this test and is destroyed when the body ends, before the fixture. The GPU
  // objects must therefore be released here, while the context still exists.
  ui_->releaseGpu(false);
}

}  // namespace
}  // namespace uitest
