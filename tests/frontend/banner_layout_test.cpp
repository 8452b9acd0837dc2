// The menus, the panels, the loaders and the city's interface with a banner
// on screen, on the game's own scene files at 16:9 and 20:9: every element a
// player sees or touches lies inside the screen and below the banner's band,
// and a touch on the pause button's visible centre opens the pause panel.
#include <string>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "menu_fixture.h"

namespace {

using menutest::MenuTest;

struct Aspect {
  const char* name;
  int w, h;
};
const Aspect kAspects[] = {{"16:9", 1344, 756}, {"20:9", 2340, 1080}};

struct Place {
  const char* scene;
  const char* press;  // a button pressed once it is up (a panel), or null
};
const Place kPlaces[] = {
    {"MainMenu", nullptr},    {"MainMenu", "Button_Settings"}, {"Vehicle_Selection", nullptr},
    {"TimeSelection", nullptr}, {"Loading_MainMenu", nullptr}, {"City_1", nullptr},
    {"City_1", "Button_Pause"},
};

constexpr float kBannerUnits = 90.0f;  // the game's landscape adaptive banner, at most

class BannerLayoutTest : public MenuTest {
 protected:
  engine::ui::UiSystem& ui() { return *world.system<engine::ui::UiSystem>(); }
  void show(const Aspect& a) {
    world.app().setDisplay({a.w, a.h});
    ui().setReservedInsets({0, 0, kBannerUnits, 0});
  }
};

TEST_F(BannerLayoutTest, EveryElementIsOnScreenAndClearOfTheBanner) {
  for (const Aspect& a : kAspects) {
    for (const Place& p : kPlaces) {
      SCOPED_TRACE(std::string(a.name) + " " + p.scene + (p.press ? std::string(" + ") + p.press : ""));
      show(a);
      ASSERT_TRUE(world.loadSceneNow(p.scene)) << errorText();
      frames(2);
      if (p.press) {
        press(p.press);
        frames(2);
      }
      const engine::ui::Screen screen = ui().screen(world);
      const engine::ui::Rect area = screen.layoutArea();
      EXPECT_NEAR(area.y, kBannerUnits * engine::ui::interfaceUnitPixels(screen.size), 0.01f);
      int seen = 0;
      for (const engine::ui::UiElement& e : engine::ui::collectElements(world, screen)) {
        if (e.canvas->area != engine::ui::CanvasArea::Safe) continue;
        bool drawn = false;
        for (const auto& c : e.object->components())
          if (auto* g = dynamic_cast<const engine::ui::Graphic*>(c.get()))
            drawn |= g->isActiveAndEnabled() && g->color.a > 0.0f;
        if (!drawn) continue;
        ++seen;
        const engine::ui::Rect r = e.rect;
        constexpr float kTol = 0.5f;  // px
        EXPECT_TRUE(r.x >= area.x - kTol && r.y >= area.y - kTol && r.right() <= area.right() + kTol &&
                    r.bottom() <= area.bottom() + kTol)
            << e.object->name() << " at " << r.x << "," << r.y << " " << r.w << "x" << r.h
            << " outside the area " << area.x << "," << area.y << " " << area.w << "x" << area.h;
      }
      EXPECT_GT(seen, 3);
      world.time().timeScale = 1.0f;
    }
  }
}

// A finger on what the player sees of the pause button, with the banner on
// screen, hits the button (nothing of the banner's band is over it).
TEST_F(BannerLayoutTest, TappingThePauseButtonsVisibleCentreOpensThePausePanel) {
  for (const Aspect& a : kAspects) {
    SCOPED_TRACE(a.name);
    show(a);
    ASSERT_TRUE(world.loadSceneNow("City_1")) << errorText();
    frames(20);  // past the cover a city start puts up for its interstitial
    engine::Object* pause = world.find("Button_Pause");
    ASSERT_NE(pause, nullptr);
    const engine::ui::Rect r = engine::ui::screenRect(*pause);
    const float band = kBannerUnits * engine::ui::interfaceUnitPixels({float(a.w), float(a.h)});
    EXPECT_GE(r.y, band) << "the pause button starts below the banner";
    const engine::Vec2 centre = r.center();
    EXPECT_EQ(engine::ui::pointAt(world, centre), pause);
    for (const bool down : {true, false}) {
      world.input().beginFrame();
      if (down) world.input().pointerDown(3, centre);
      else world.input().pointerUp(3, centre);
      world.frame(kFrame);
    }
    frames(1);
    EXPECT_TRUE(active("Pause")) << "the tap opened the pause panel";
    world.time().timeScale = 1.0f;
  }
}

}  // namespace
