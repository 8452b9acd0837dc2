// Without a GL context the interface lays out, takes pointers and builds its
// quads, and draws nothing.
#include "engine/ui/draw_builder.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

class HeadlessTest : public UiTest {};

TEST_F(HeadlessTest, FramesRunWithoutGlAndClicksStillArrive) {
  Object* c = canvas();
  ui::Button* play = button("Play", c, {0, 0}, {300, 100});
  EXPECT_FALSE(ui::GlRenderer::contextCurrent());
  tap(1, centerOf(play->gameObject()));
  // One tap gives the whole sequence: the click follows the up, and the exit comes last because a
  // lifted finger no longer hovers.
  EXPECT_EQ(journal(), (std::vector<std::string>{"Play.enter", "Play.down", "Play.up", "Play.click",
                                                  "Play.exit"}));
  // No draw calls, yet the button still yields its one quad: building the list does not depend on
  // a context.
  EXPECT_EQ(ui_->renderStats().draw_calls, 0);
  EXPECT_EQ(ui_->buildDrawList(world).quadCount(), 1u);
}

TEST_F(HeadlessTest, FillParametersReachEveryQuadOfTheImage) {
  Object* c = canvas();
  Object* bar = box("Bar", c, {0, 0}, {400, 40});
  auto* image = bar->addComponent<ui::Image>();
  image->fill_method = ui::FillMethod::Horizontal;
  image->fill_origin = 1;
  struct Case {
    float amount, expect;
  };
  // Amounts outside 0 to 1 are clamped: -1 arrives as 0 and 7 as 1. No frame runs between the
  // cases, so the amount is read when the list is built.
  for (const Case& k : {Case{0.3f, 0.3f}, Case{-1, 0}, Case{7, 1}}) {
    image->fill_amount = k.amount;
    const ui::DrawList& list = ui_->buildDrawList(world);
    // An amount of 0 still has to give a quad, or the loop below would check nothing.
    ASSERT_EQ(list.quadCount(), 1u);
    for (const ui::Vertex& v : list.vertices()) {
      EXPECT_EQ(v.fill[0], float(ui::FillMethod::Horizontal));
      EXPECT_FLOAT_EQ(v.fill[1], k.expect);
      EXPECT_EQ(v.fill[2], 1.0f);
    }
  }
}

TEST_F(HeadlessTest, UnknownPicturesAreReportedOnceAndDrawnAsShapes) {
  Object* c = canvas();
  auto* image = box("Icon", c, {0, 0}, {100, 100})->addComponent<ui::Image>();
  image->picture = "stearing";
  // Two frames, so a warning repeated per frame would be counted twice.
  frame();
  frame();
  EXPECT_EQ(engine::Log::count(engine::LogLevel::Warning), 1u);
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Warning, "'Canvas/Icon': no picture named 'stearing'"));
  const ui::DrawList& list = ui_->buildDrawList(world);
  ASSERT_EQ(list.quadCount(), 1u);
  EXPECT_EQ(list.vertices()[0].kind, float(ui::QuadKind::Shape));
}

}  // namespace
}  // namespace uitest
