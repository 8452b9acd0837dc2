// Canvas scaling and anchored layout on the landscape aspects phones have.
#include <cmath>

#include "ui_fixture.h"

namespace uitest {
namespace {

using ui::Rect;

void expectRect(const Rect& got, const Rect& want, const char* what) {
  SCOPED_TRACE(what);
  constexpr float kTol = 0.01f;  // px
  EXPECT_NEAR(got.x, want.x, kTol);
  EXPECT_NEAR(got.y, want.y, kTol);
  EXPECT_NEAR(got.w, want.w, kTol);
  EXPECT_NEAR(got.h, want.h, kTol);
}

class LayoutTest : public UiTest {};

TEST_F(LayoutTest, AnchoredElementsKeepTheirPlaceOnEveryLandscapeAspect) {
  // Factors for the 1344x756 reference at match 0.5: sqrt(W/1344 * H/756).
  struct Case {
    const char* aspect;
    int w, h;
    float factor;
  };
  const Case cases[] = {
      {"16:9", 1920, 1080, 1.4285714f},
      {"19.5:9", 2340, 1080, 1.5771003f},
      {"4:3", 1024, 768, 0.8797727f},
      {"reference", 1344, 756, 1.0f},
  };
  Object* c = canvas();
  // Bottom-right corner, 40 units in: pivot at its own bottom-right.
  Object* corner = element("Corner", c, {1, 0}, {1, 0}, {1, 0}, {200, 100}, {-40, 40});
  // A bar across the top, 20 units in from each side, 120 units tall.
  Object* bar = element("Bar", c, {0, 1}, {1, 1}, {0.5f, 1}, {-40, 120});
  // Right of and below the centre.
  Object* middle = box("Middle", c, {100, -50}, {300, 90});
  // Left edge, vertically stretched over the middle half.
  Object* side = element("Side", c, {0, 0.25f}, {0, 0.75f}, {0, 0.5f}, {150, 0}, {10, 0});

  for (const Case& k : cases) {
    SCOPED_TRACE(k.aspect);
    setScreen(k.w, k.h);
    const float f = k.factor, W = float(k.w), H = float(k.h);
    EXPECT_NEAR(c->getComponent<ui::Canvas>()->scaleFactor(screen()), f, 1e-5f);
    expectRect(ui::screenRect(*corner), {W - 240 * f, H - 140 * f, 200 * f, 100 * f}, "corner");
    expectRect(ui::screenRect(*bar), {20 * f, 0, W - 40 * f, 120 * f}, "bar");
    expectRect(ui::screenRect(*middle->getComponent<ui::UiRect>()),
               {W / 2 + (100 - 150) * f, H / 2 + (50 - 45) * f, 300 * f, 90 * f}, "middle");
    expectRect(ui::screenRect(*side), {10 * f, H / 4, 150 * f, H / 2}, "side");
  }
}

TEST_F(LayoutTest, MatchChoosesWhichScreenSideTheScaleFollows) {
  struct Case {
    float match;
    float factor;  // on 2340x1080
  };
  setScreen(2340, 1080);
  for (const Case& k : {Case{0.0f, 2340.0f / 1344.0f}, Case{1.0f, 1080.0f / 756.0f},
                        Case{0.5f, 1.5771003f}}) {
    SCOPED_TRACE(k.match);
    ui::Canvas canvas;
    canvas.match_width_or_height = k.match;
    EXPECT_NEAR(canvas.scaleFactor(screen()), k.factor, 1e-5f);
  }
  ui::Canvas fixed;
  fixed.scale_with_screen = false;
  EXPECT_EQ(fixed.scaleFactor(screen()), 1.0f);
}

TEST_F(LayoutTest, LocalScaleShrinksAboutThePivotAndCarriesToChildren) {
  Object* c = canvas();
  // A life bar: 400 x 40, its pivot on the left edge; scale x is the life.
  Object* bar = element("Life", c, {0, 1}, {0, 1}, {0, 0.5f}, {400, 40}, {50, -60});
  Object* fill = element("Fill", bar, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-8, -8});
  const Rect full = ui::screenRect(*bar);
  bar->setLocalScale({0.65f, 1, 1});
  const Rect part = ui::screenRect(*bar);
  EXPECT_FLOAT_EQ(part.x, full.x);
  EXPECT_NEAR(part.w, full.w * 0.65f, 1e-3f);
  EXPECT_FLOAT_EQ(part.y, full.y);
  // The child inset of 4 units per side is scaled with it horizontally.
  expectRect(ui::screenRect(*fill), {part.x + 4 * 0.65f, part.y + 4, (400 - 8) * 0.65f, 32}, "fill");
}

TEST_F(LayoutTest, PlainGroupObjectsCoverTheirParentAndMoveByTheirPosition) {
  Object* c = canvas();
  Object* panel = box("Panel", c, {0, 0}, {600, 400});
  Object* group = world.createObject("Group", panel);  // no UiRect
  group->setLocalPosition({30, 20, 0});
  Object* inner = element("Inner", group, {0, 0}, {0, 0}, {0, 0}, {50, 50});
  const Rect p = ui::screenRect(*panel);
  expectRect(ui::screenRect(*group), {p.x + 30, p.y - 20, 600, 400}, "group");
  expectRect(ui::screenRect(*inner), {p.x + 30, p.bottom() - 20 - 50, 50, 50}, "inner");
}

TEST_F(LayoutTest, CopyingALocalPositionPutsAnElementOnAnother) {
  // A selector frame is moved onto the chosen button by its local position.
  Object* c = canvas();
  Object* day = box("Day", c, {-250, 0}, {300, 300});
  Object* night = box("Night", c, {250, 0}, {300, 300});
  Object* selector = box("Selector", c, {0, 0}, {300, 300});
  selector->setLocalPosition(night->localPosition());
  EXPECT_EQ(ui::screenRect(*selector), ui::screenRect(*night));
  selector->setLocalPosition(day->localPosition());
  EXPECT_EQ(ui::screenRect(*selector), ui::screenRect(*day));
}

// A banner's band and a display's insets are kept out of the safe area:
// elements pinned to the top sit below the band, a whole-screen canvas still
// covers everything, the band's own canvas covers only the band (and nothing
// while none is reserved), and a touch in the band reaches no menu element.
TEST_F(LayoutTest, CanvasesOfTheSafeAreaKeepClearOfReservedBandsAndInsets) {
  struct Case {
    const char* what;
    int w, h;
    ui::Insets safe;      // pixels
    ui::Insets reserved;  // interface units
  };
  const Case cases[] = {
      {"16:9, no banner", 1344, 756, {}, {}},
      {"16:9, banner on top", 1344, 756, {}, {0, 0, 90, 0}},
      {"20:9, banner on top", 2340, 1080, {}, {0, 0, 90, 0}},
      {"20:9, cut-out left, banner below", 2340, 1080, {80, 0, 0, 0}, {0, 0, 0, 50}},
      {"16:9, status bar over the banner", 1920, 1080, {0, 0, 40, 0}, {0, 0, 90, 0}},
  };
  Object* menu = canvas("Menu");
  Object* title = element("Title", menu, {0, 1}, {1, 1}, {0.5f, 1}, {0, 100});
  title->addComponent<ui::Image>();
  Object* corner = element("Corner", menu, {0, 0}, {0, 0}, {0, 0}, {120, 120});
  Object* overlay = canvas("Overlay", 5);
  overlay->getComponent<ui::Canvas>()->area = ui::CanvasArea::Screen;
  Object* cover = element("Cover", overlay, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
  Object* backdrop = canvas("Backdrop", -1);
  backdrop->getComponent<ui::Canvas>()->area = ui::CanvasArea::ReservedBand;
  Object* band = element("Band", backdrop, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
  band->addComponent<ui::Image>()->raycast_target = false;

  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    setScreen(k.w, k.h);
    ui_->setSafeInsets(k.safe);
    ui_->setReservedInsets(k.reserved);
    frame();
    const float W = float(k.w), H = float(k.h);
    const float unit = ui::interfaceUnitPixels({W, H});
    const ui::Insets kept = k.safe + k.reserved * unit;
    const Rect area{kept.left, kept.top, W - kept.left - kept.right, H - kept.top - kept.bottom};
    // The menu's scale follows the area it has.
    const float f = menu->getComponent<ui::Canvas>()->scaleFactor(area.size());
    expectRect(ui::screenRect(*title), {area.x, area.y, area.w, 100 * f}, "title");
    expectRect(ui::screenRect(*corner), {area.x, area.bottom() - 120 * f, 120 * f, 120 * f},
               "corner");
    expectRect(ui::screenRect(*cover), {0, 0, W, H}, "whole-screen canvas");
    if (k.reserved.empty()) {
      EXPECT_EQ(ui::screenRect(*band).h, 0.0f);
      bool drawn = false;
      for (const ui::UiElement& e : ui::collectElements(world, ui_->screen(world)))
        drawn |= e.object == band;
      EXPECT_FALSE(drawn) << "no band reserved: the backdrop is not laid out";
    } else {
      const bool top = k.reserved.top > 0;
      const float h = (top ? k.reserved.top : k.reserved.bottom) * unit;
      const float y = top ? k.safe.top : H - k.safe.bottom - h;
      expectRect(ui::screenRect(*band), {k.safe.left, y, W - k.safe.left - k.safe.right, h},
                 "band");
      // The middle of the band: nothing of the menu is there to be touched.
      EXPECT_EQ(ui::pointAt(world, W / 2, y + h / 2), nullptr);
    }
    EXPECT_EQ(ui::pointAt(world, ui::screenRect(*title).center()), title);
  }
}

TEST_F(LayoutTest, ObjectsOutsideACanvasHaveNoRect) {
  Object* loose = world.createObject("Loose");
  loose->addComponent<ui::UiRect>();
  EXPECT_EQ(ui::screenRect(*loose), Rect{});
  EXPECT_EQ(ui::pointAt(world, 10, 10), nullptr);
}

TEST_F(LayoutTest, AScreenSizeSetOnTheSystemWinsOverTheDisplay) {
  Object* c = canvas();
  Object* all = element("All", c, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
  ui_->setScreenSize(Vec2{800, 450});
  expectRect(ui::screenRect(*all), {0, 0, 800, 450}, "override");
  ui_->setScreenSize(std::nullopt);
  expectRect(ui::screenRect(*all), {0, 0, 1344, 756}, "display");
}

}  // namespace
}  // namespace uitest
