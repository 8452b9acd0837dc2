// Drawing for real: each case lays out a few elements, draws one frame into
// an offscreen framebuffer with desktop GL 3.3 core and with GLES 3.0, and
// reads pixels back. Fills, frames, corners, icons, pictures and text.
#include <functional>

#include "engine/ui/draw_builder.h"
#include "offscreen_gl.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using Rgb = std::array<int, 3>;
// 0.1 * 255 is 25.5 and 0.3 * 255 is 76.5, rounded up here to 26 and 77.
constexpr Rgb kBackground{26, 26, 77};  // the clear colour (0.1, 0.1, 0.3)
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr int kW = 672, kH = 378;  // half the reference: factor 0.5

// y counts down from the top edge, the same way as the rows that read() returns.
struct Probe {
  Vec2 at;  // window pixels
  Rgb expect;
};

class RenderTest;

// One picture to check: build adds the elements under the canvas, and the probes are compared
// after a single frame.
struct Case {
  const char* name;
  std::function<void(RenderTest&, Object* canvas)> build;
  std::vector<Probe> probes;
};

// Declared ahead because PrintTo needs the case names, while the builders in the list need
// RenderTest to be a complete type.
const std::vector<Case>& cases();

// Holds an index into cases() rather than a copy of the case. gtest finds the friend PrintTo by
// argument lookup and uses it to describe the parameter.
struct Param {
  OffscreenGl::Api api;
  size_t index;
  friend void PrintTo(const Param& p, std::ostream* os) {
    *os << (p.api == OffscreenGl::Api::Core33 ? "GL 3.3 " : "GLES 3.0 ") << cases()[p.index].name;
  }
};

class RenderTest : public UiTest, public ::testing::WithParamInterface<Param> {
 public:
  // For the cases, which build their elements on the fixture.
  using UiTest::box;

 protected:
  // GTEST_SKIP returns from SetUp and the test body does not run, but TearDown still does, which
  // is why TearDown checks gl_.
  void SetUp() override {
    UiTest::SetUp();
    std::string why;
    gl_ = OffscreenGl::create(GetParam().api, kW, kH, why);
    if (!gl_) GTEST_SKIP() << "no offscreen GL here: " << why;
    setScreen(kW, kH);
  }
  // Runs while gl_ is alive and its context current, so the interface can give up its GPU objects
  // before the context is destroyed.
  void TearDown() override {
    if (gl_) ui_->releaseGpu(false);
  }
  std::vector<uint8_t> draw() {
    gl_->clear(0.1f, 0.1f, 0.3f);
    frame();
    return gl_->read();
  }
  // Fractions of a pixel are cut off and there is no bounds check, so p must lie inside the 672 x
  // 378 target. For (336, 189) the index is (189 * 672 + 336) * 4 = 509376. Alpha is dropped.
  static Rgb at(const std::vector<uint8_t>& px, Vec2 p) {
    const size_t i = (size_t(p.y) * kW + size_t(p.x)) * 4;
    return {px[i], px[i + 1], px[i + 2]};
  }
  // Null when the test was skipped. As a member of the derived class it is destroyed before the
  // inherited ui_, so the GPU objects cannot wait for the destructors to be released.
  std::unique_ptr<OffscreenGl> gl_;
};

// A 400 x 200 unit element in the middle: 200 x 100 px, x 236..436, y 139..239.
// Either fixture below: both make their box() public for this.
template <class Fixture>
ui::Image* middleImage(Fixture& t, Object* canvas, Vec2 size = {400, 200}) {
  Object* o = t.box("Shape", canvas, {0, 0}, size);
  auto* image = o->addComponent<ui::Image>();
  image->color = {1, 0, 0, 1};
  return image;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"plain rectangle",
       [](RenderTest& t, Object* c) { middleImage(t, c); },
       {{{336, 189}, kRed}, {{238, 141}, kRed}, {{434, 237}, kRed}, {{232, 189}, kBackground},
        {{336, 243}, kBackground}}},
      {"horizontal fill from the left",
       [](RenderTest& t, Object* c) {
         // Half of 200 px from x 236 ends at 336; the probes at 330 and 342 sit 6 px to either
         // side of that edge.
         auto* i = middleImage(t, c);
         i->fill_method = ui::FillMethod::Horizontal;
         i->fill_amount = 0.5f;
       },
       {{{286, 189}, kRed}, {{330, 189}, kRed}, {{342, 189}, kBackground}, {{386, 189}, kBackground}}},
      {"horizontal fill from the right",
       [](RenderTest& t, Object* c) {
         // Origin 1 fills from the right: a quarter of 200 px covers x 386..436, so 420 is red and
         // 380 is not.
         auto* i = middleImage(t, c);
         i->fill_method = ui::FillMethod::Horizontal;
         i->fill_origin = 1;
         i->fill_amount = 0.25f;
       },
       {{{420, 189}, kRed}, {{380, 189}, kBackground}}},
      {"vertical fill from the bottom",
       [](RenderTest& t, Object* c) {
         // A quarter of 100 px up from the bottom covers y 214..239, which holds 230 but not 200.
         auto* i = middleImage(t, c);
         i->fill_method = ui::FillMethod::Vertical;
         i->fill_amount = 0.25f;
       },
       {{{336, 230}, kRed}, {{336, 200}, kBackground}}},
      {"radial fill clockwise from the top",
       [](RenderTest& t, Object* c) {
         // A quarter turn clockwise from the top sweeps the upper right quadrant. The four probes
         // lie 30 px from the centre on both axes, one in each quadrant.
         auto* i = middleImage(t, c, {200, 200});  // 100 px square, centre 336, 189
         i->fill_method = ui::FillMethod::Radial;
         i->fill_amount = 0.25f;
       },
       {{{366, 159}, kRed}, {{306, 159}, kBackground}, {{366, 219}, kBackground},
        {{306, 219}, kBackground}}},
      {"radial fill counter-clockwise from the right",
       [](RenderTest& t, Object* c) {
         auto* i = middleImage(t, c, {200, 200});
         i->fill_method = ui::FillMethod::Radial;
         i->fill_origin = 1;
         i->fill_clockwise = false;
         i->fill_amount = 0.5f;  // right, up over the top, to the left: the upper half
       },
       {{{336, 160}, kRed}, {{366, 170}, kRed}, {{336, 218}, kBackground}}},
      {"empty fill draws nothing",
       [](RenderTest& t, Object* c) {
         auto* i = middleImage(t, c);
         i->fill_method = ui::FillMethod::Radial;
         i->fill_amount = 0.0f;
       },
       {{{336, 189}, kBackground}, {{300, 160}, kBackground}}},
      {"frame only",
       [](RenderTest& t, Object* c) {
         // The 6 px frame takes x 236..242 on the left and y 139..145 at the top, so probes at 239
         // and 142 hit the middle of the line.
         auto* i = middleImage(t, c);
         i->fill_center = false;
         i->border_width = 12;  // 6 px
         i->border_color = {1, 1, 1, 1};
       },
       {{{239, 189}, kWhite}, {{336, 142}, kWhite}, {{336, 189}, kBackground}, {{250, 160}, kBackground}}},
      {"rounded corners",
       [](RenderTest& t, Object* c) { middleImage(t, c)->corner_radius = 60; },  // 30 px
       {{{238, 141}, kBackground}, {{434, 237}, kBackground}, {{336, 141}, kRed}, {{238, 189}, kRed}}},
      {"later siblings on top, tinted by their buttons",
       [](RenderTest& t, Object* c) {
         // The second square covers x 286..386, so at x 250 the red one still shows. The tint
         // multiplies the colour: 1 * 0.5 * 255 is 127.5, expected as 128.
         middleImage(t, c);
         auto* top = middleImage(t, c, {200, 200});
         top->color = {1, 1, 1, 1};
         top->setTint({0.5f, 0.5f, 0.5f, 1});
       },
       {{{336, 189}, {128, 128, 128}}, {{250, 189}, kRed}}},
      {"close icon",
       [](RenderTest& t, Object* c) {
         // The square covers x 286..386 and y 139..239. The probe at (308, 161) is 28 px left of
         // and above the centre, on a diagonal stroke; the two background probes lie straight
         // above and straight left of the centre, between the strokes.
         auto* i = middleImage(t, c, {200, 200});
         i->picture = "close";
         i->color = {1, 1, 1, 1};
       },
       {{{336, 189}, kWhite}, {{308, 161}, kWhite}, {{336, 145}, kBackground}, {{292, 189}, kBackground}}},
      {"colour picture",
       [](RenderTest& t, Object* c) {
         // The bytes are RGBA, top row first: red, green, then blue, white. Stretched to 100 px
         // each texel covers 50 px, and the probes sit at the quadrant centres, such as 286 + 25 =
         // 311, away from any blending between texels.
         ui::PictureLibrary::add("test_quadrants", 2, 2,
                                 {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
         auto* i = middleImage(t, c, {200, 200});
         i->picture = "test_quadrants";
         i->color = {1, 1, 1, 1};
       },
       {{{311, 164}, kRed}, {{361, 164}, {0, 255, 0}}, {{311, 214}, {0, 0, 255}}, {{361, 214}, kWhite}}},
  };
  // The list is built on the first call and kept, so the index in a Param stays valid for the
  // whole run.
  return all;
}

// gtest accepts letters, digits and underscores in a parameter name, and the names must be unique.
// "plain rectangle" on desktop GL becomes Gl33_plain_rectangle.
std::string paramName(const ::testing::TestParamInfo<Param>& info) {
  std::string n = std::string(info.param.api == OffscreenGl::Api::Core33 ? "Gl33_" : "Gles30_") +
                  cases()[info.param.index].name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

TEST_P(RenderTest, PixelsShowTheElement) {
  const Case& k = cases()[GetParam().index];
  k.build(*this, canvas());
  const auto px = draw();
  EXPECT_EQ(engine::Log::count(engine::LogLevel::Error), 0u);
  for (const Probe& p : k.probes) {
    SCOPED_TRACE(testing::Message() << "at " << p.at.x << ", " << p.at.y);
    const Rgb got = at(px, p.at);
    // The tolerance of 10 out of 255 absorbs rounding and small blending differences, yet is far
    // smaller than the gap between red's 255 and the background's 26.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], p.expect[c], 10) << "channel " << c;
  }
}

// Pairs each case with both APIs, so 12 cases give 24 tests. Going through cases() rather than a
// global list keeps this independent of the order in which globals are initialised.
std::vector<Param> allParams() {
  std::vector<Param> out;
  for (auto api : {OffscreenGl::Api::Core33, OffscreenGl::Api::Es30})
    for (size_t i = 0; i < cases().size(); ++i) out.push_back({api, i});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Draw, RenderTest, ::testing::ValuesIn(allParams()), paramName);

// Runs whole scenes once per API. Unlike RenderTest it has no case table: each test builds its own
// elements and decides when to clear, draw and read.
class RenderSceneTest : public UiTest, public ::testing::WithParamInterface<OffscreenGl::Api> {
 public:
  using UiTest::box;

 protected:
  void SetUp() override {
    UiTest::SetUp();
    std::string why;
    gl_ = OffscreenGl::create(GetParam(), kW, kH, why);
    if (!gl_) GTEST_SKIP() << "no offscreen GL here: " << why;
    setScreen(kW, kH);
  }
  void TearDown() override {
    if (gl_) ui_->releaseGpu(false);
  }
  std::unique_ptr<OffscreenGl> gl_;
};

TEST_P(RenderSceneTest, AMenuDrawsTextInFewCallsAndLeavesTheGlStateAsItWas) {
  Object* c = canvas();
  // The centres fall at -450, -150, 150 and 450 units, so buttons 260 wide leave gaps of 40.
  for (int i = 0; i < 4; ++i) {
    ui::Button* b = button("B" + std::to_string(i), c, {-450.0f + 300.0f * float(i), 0}, {260, 110});
    b->gameObject()->getComponent<ui::Image>()->corner_radius = 24;
    Object* label = element("Label", b->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
    auto* t = label->addComponent<ui::Text>();
    t->text = i % 2 ? "Configurações" : "Olá, Mundo";
    t->color = {0, 0, 0, 1};
    t->font_size = 30;
    t->best_fit = true;
  }
  // Stretched across the top edge, 160 units high and 20 below it: units 20..180 from the top, or
  // pixel rows 10..90.
  Object* title = element("Title", c, {0, 1}, {1, 1}, {0.5f, 1}, {0, 160}, {0, -20});
  auto* t = title->addComponent<ui::Text>();
  t->text = "ESCOLHA";
  t->font_size = 120;
  t->bold = true;
  t->outline = true;
  t->outline_width = 6;  // 3 px here
  t->color = {1, 1, 1, 1};

  // State that a host program might have set. The frame has to draw at full size despite the 10 x
  // 10 viewport, and the checks below expect all three settings back afterwards. Clearing is not
  // limited by the viewport, so the whole target still gets the background.
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glViewport(0, 0, 10, 10);
  gl_->clear(0.1f, 0.1f, 0.3f);
  frame();
  EXPECT_EQ(engine::Log::count(engine::LogLevel::Error), 0u);
  // Images, letters and icons share one draw call while no colour picture intervenes.
  EXPECT_EQ(ui_->renderStats().draw_calls, 1);
  EXPECT_GT(ui_->renderStats().quads, 40);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 10);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  gl_->dumpIfAsked(std::string("menu_") + (GetParam() == OffscreenGl::Api::Core33 ? "gl33" : "gles30"));
  const auto px = gl_->read();
  // The title's rect (y 10..90 px) holds white letters and black outline
  // pixels; the buttons hold dark label pixels on white.
  int white = 0, black = 0, dark_on_buttons = 0;
  for (int y = 10; y < 90; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint8_t* p = &px[(size_t(y) * kW + size_t(x)) * 4];
      // All three channels must pass, so the background (26, 26, 77) counts neither as white nor
      // as black.
      white += p[0] > 240 && p[1] > 240 && p[2] > 240;
      black += p[0] < 15 && p[1] < 15 && p[2] < 15;
    }
  for (int y = 175; y < 203; ++y)
    for (int x = 0; x < kW; ++x) dark_on_buttons += px[(size_t(y) * kW + size_t(x)) * 4] < 60;
  EXPECT_GT(white, 500);
  EXPECT_GT(black, 200);
  EXPECT_GT(dark_on_buttons, 300);
  // A second frame only re-draws: the atlas is complete.
  const size_t glyphs = ui_->atlas().entryCount();
  frame();
  EXPECT_EQ(ui_->atlas().entryCount(), glyphs);
  EXPECT_EQ(ui_->atlas().dirtyEnd(), ui_->atlas().dirtyFirst());
}

TEST_P(RenderSceneTest, EveryIconDrawsInsideItsOwnCell) {
  // 9 icons a row, 144 units (72 px) a cell, icons 108 units (54 px): up to
  // 45 icons on the 672 x 378 target.
  constexpr int kPerRow = 9, kCell = 72, kIcon = 54, kMargin = (kCell - kIcon) / 2;
  Object* c = canvas();
  const auto names = ui::iconNames();
  // Integer division keeps whole rows only: 378 / 72 is 5, so 45 cells fit.
  ASSERT_LE(names.size(), size_t(kPerRow * (kH / kCell))) << "more icons than cells: make the cells smaller";
  for (size_t i = 0; i < names.size(); ++i) {
    const Vec2 cell{float(i % kPerRow), float(i / kPerRow)};
    // Anchored to the canvas's top left corner, with lengths doubled from pixels to units. Icon 12
    // is in column 3, row 1: x = 72 + 3 * 144 = 504 units, or 252 px, the middle of the cell that
    // spans 216..288.
    Object* o = element(std::string(names[i]), c, {0, 1}, {0, 1}, {0.5f, 0.5f}, {2 * kIcon, 2 * kIcon},
                        {kCell + cell.x * 2 * kCell, -kCell - cell.y * 2 * kCell});
    auto* image = o->addComponent<ui::Image>();
    image->picture = std::string(names[i]);
    image->color = {1, 1, 1, 1};
  }
  gl_->clear(0.1f, 0.1f, 0.3f);
  frame();
  gl_->dumpIfAsked(std::string("icons_") + (GetParam() == OffscreenGl::Api::Core33 ? "gl33" : "gles30"));
  const auto px = gl_->read();
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(std::string(names[i]));
    const int x0 = int(i % kPerRow) * kCell, y0 = int(i / kPerRow) * kCell;
    int lit = 0, outside = 0;
    for (int y = y0; y < y0 + kCell; ++y)
      for (int x = x0; x < x0 + kCell; ++x) {
        // Red alone tells them apart: 26 for the background, 255 for a white icon.
        const bool on = px[(size_t(y) * kW + size_t(x)) * 4] > 128;
        const bool in_icon = x >= x0 + kMargin && x < x0 + kMargin + kIcon && y >= y0 + kMargin && y < y0 + kMargin + kIcon;
        lit += on && in_icon;
        outside += on && !in_icon;
      }
    // 54 * 54 / 12 is 243 pixels, low enough for an icon of thin strokes but enough to catch one
    // that is missing.
    EXPECT_GT(lit, kIcon * kIcon / 12);
    // Even one bright pixel in the 9 px margin fails, as happens when an icon spills over its
    // square.
    EXPECT_EQ(outside, 0);
  }
}

TEST_P(RenderSceneTest, AFreshContextGetsItsObjectsMadeAgain) {
  middleImage(*this, canvas());
  // This frame makes the GL objects in the first context. The reset that follows has no releaseGpu
  // call before it, so the interface is left with names from a context that is gone and gets no
  // warning.
  frame();
  // The context is lost (an Android app back from the background): a new one.
  gl_.reset();
  std::string why;
  gl_ = OffscreenGl::create(GetParam(), kW, kH, why);
  // A context could be made in SetUp, so failing to get a second one is an error here and not a
  // reason to skip.
  ASSERT_TRUE(gl_) << why;
  gl_->clear(0.1f, 0.1f, 0.3f);
  frame();
  const auto px = gl_->read();
  EXPECT_EQ(px[(size_t(189) * kW + 336) * 4], 255);  // the red rectangle again
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_EQ(engine::Log::count(engine::LogLevel::Error), 0u);
}

TEST_P(RenderSceneTest, NothingIsDrawnWhenDrawingIsOff) {
  middleImage(*this, canvas());
  ui_->setDrawingEnabled(false);
  gl_->clear(0.1f, 0.1f, 0.3f);
  frame();
  EXPECT_EQ(ui_->renderStats().draw_calls, 0);
  const auto px = gl_->read();
  // Compared without a tolerance: 0.1f * 255 is slightly above 25.5 and is expected to be stored
  // as 26.
  EXPECT_EQ(px[(size_t(189) * kW + 336) * 4], kBackground[0]);
}

INSTANTIATE_TEST_SUITE_P(Draw, RenderSceneTest,
                         ::testing::Values(OffscreenGl::Api::Core33, OffscreenGl::Api::Es30),
                         [](const auto& info) {
                           return std::string(info.param == OffscreenGl::Api::Core33 ? "Gl33" : "Gles30");
                         });

}  // namespace
}  // namespace uitest
