// The city's look: what buildCityVisuals makes of a generated plan, the draw
// budget of every viewpoint (headless, counted, not timed) and the day and
// night screenshots from six places (GL, under xvfb-run).
#include <gtest/gtest.h>


#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/city/city_generator.h"
#include "engine/city/city_visuals.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/sdl_platform.h"
#include "engine/render/camera.h"
#include "engine/render/content/city_atlas.h"
#include "engine/render/light_cards.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render.h"
#include "engine/render/renderer.h"
#include "tests/integration/menus/screenshot_check.h"

namespace engine::city {
namespace {

// Generated on the first call and then shared by the tests in this file, which only read it. The
// fixed seed makes the exact counts below repeatable.
const CityPlan& plan() {
  static const CityPlan p = generateCity(defaultCityDescription(), 7);
  return p;
}

// Looks the camera up by name, so a world gets one camera that moves from view to view; a new
// world gets its own on the first call.
Camera* placeCamera(World& world, const CityView& v) {
  Object* o = world.find("Look_Camera");
  if (!o) {
    o = world.createObject("Look_Camera");
    o->addComponent<Camera>();
  }
  auto* cam = o->getComponent<Camera>();
  cam->field_of_view = v.field_of_view;
  cam->near_clip = 0.3f;
  cam->far_clip = 1500.0f;
  o->setPosition(v.eye);
  // Turning towards the target depends on where the object stands, so the position has to be set
  // first.
  o->lookAt(v.target);
  return cam;
}

TEST(CityLook, EverySectorDrawsInAFewMeshesOnTheAtlas) {
  Log::setEcho(false);
  World world;
  CityVisualStats st;
  Object* root = buildCityVisuals(world, plan(), false, &st);
  ASSERT_TRUE(root);
  world.frame(1.0f / 60.0f);
  EXPECT_GE(st.sectors, plan().sectors.size() / 2);
  EXPECT_GT(st.buildings, 100u);
  // One building for each lot of the plan: none dropped, none built twice.
  EXPECT_EQ(st.buildings, plan().lots.size());
  std::map<const Object*, int> per_sector;
  for (MeshRenderer* r : root->getComponentsInChildren<MeshRenderer>()) {
    ASSERT_TRUE(r->meshData());
    EXPECT_GT(r->meshData()->triangleCount(), 0u);
    EXPECT_EQ(r->texture.name, city_atlas::kTextureName) << r->object().path();
    // A renderer sits either on the sector object itself, directly under the root, or on a child
    // of it. Both are counted under the sector.
    const Object* sector = r->object().parent() == root ? &r->object() : r->object().parent();
    per_sector[sector]++;
  }
  // Only sectors with at least one renderer get into the map, so equality means that no counted
  // sector is empty.
  EXPECT_EQ(per_sector.size(), st.sectors);
  for (const auto& [sector, n] : per_sector) EXPECT_LE(n, 3) << sector->name();
}

TEST(CityLook, AtNightEveryLampIsALightCardAndByDayNone) {
  Log::setEcho(false);
  // The expected number is worked out from the plan: lamps among the furniture plus those of the
  // alleys. An alley 60 m long adds two, at 10 m and 34 m; the next would be at 58 m, which is not
  // below 60 - 6 = 54.
  size_t lamps = 0;
  for (const Furniture& f : plan().furniture) lamps += f.kind == FurnitureKind::Lamp;
  ASSERT_GT(lamps, 50u);
  // The alleys' own lamps: one every 24 m from 10 m in, 6 m short of the end.
  for (const Alley& a : plan().alleys)
    for (float s = 10.0f; s < glm::length(Vec2(a.b.x - a.a.x, a.b.z - a.a.z)) - 6.0f; s += 24.0f) ++lamps;
  for (bool night : {false, true}) {
    // A new world for each look, so cards from one pass cannot be counted in the other.
    World world;
    CityVisualStats st;
    Object* root = buildCityVisuals(world, plan(), night, &st);
    size_t cards = 0;
    for (LightCards* lc : root->getComponentsInChildren<LightCards>()) {
      for (const LightCard& c : lc->cards) {
        EXPECT_GT(c.range, 0.0f);
        EXPECT_GT(c.position.y, 4.0f);  // at the lamp head
      }
      cards += lc->cards.size();
    }
    EXPECT_EQ(cards, night ? lamps : 0u) << (night ? "night" : "day");
    EXPECT_EQ(st.light_cards, cards);
  }
}

// Counted, not timed: batches and triangles of a frame are exact numbers.
TEST(CityLook, EveryViewpointKeepsTheDrawBudget) {
  Log::setEcho(false);
  const std::vector<CityView> views = cityViewpoints(plan());
  // Asserted and not just expected, because `views[4]` is read further down.
  ASSERT_EQ(views.size(), 6u);
  for (bool night : {false, true}) {
    World world;
    // Without GL the renderer still works out what a frame would draw. The fixed 1280 by 720 view
    // stands in for a window, so the counts do not depend on a display.
    Renderer& r = world.addSystem<Renderer>(
        RendererOptions{.use_gl = false, .view_size = [] { return ViewSize{{1280, 720}, {0, 0}}; }});
    buildCityVisuals(world, plan(), night);
    world.frame(1.0f / 60.0f);
    for (const CityView& v : views) {
      placeCamera(world, v);
      const FrameStats& s = r.prepareFrame(world);
      const std::string where = std::string(v.name) + (night ? " night" : " day");
      EXPECT_LE(s.batches, 150) << where;
      EXPECT_LE(s.triangles, 300000u) << where;
      // An empty view would meet both limits above; this makes sure that something was in sight.
      EXPECT_GT(s.visible, 0) << where;
      if (night) {
        EXPECT_GT(s.light_cards, 0) << where;
      }
    }
    // The high view sees to the fog: sectors past it are left out.
    placeCamera(world, views[4]);
    EXPECT_GT(r.prepareFrame(world).beyond_reach, 0);
  }
}

// One window, both looks, six places each: written to docs/screenshots.
TEST(CityLookShots, SixPlacesByDayAndByNight) {
  Log::setEcho(false);
  // Skips instead of failing, so a machine without a display can still run the suite.
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run -a)";
  SdlPlatformOptions o;
  o.hidden = true;
  o.vsync = false;
  o.window = {1280, 720};
  o.frame_rate = 0;
  // Declared outside the loop so that the one window and its GL context outlive both worlds.
  SdlPlatform platform(o);
  if (!platform.ok()) GTEST_SKIP() << "no GL context: " << platform.error();
  const std::filesystem::path dir = std::filesystem::path(STREETHEAT_SOURCE_DIR) / "docs" / "screenshots";
  const std::vector<CityView> views = cityViewpoints(plan());
  for (bool night : {false, true}) {
    auto world = std::make_unique<World>();
    Renderer& r = installRenderer(*world, platform);
    buildCityVisuals(*world, plan(), night);
    for (const CityView& v : views) {
      // The camera moves before the frame runs, and the frame runs before the screenshot, so each
      // picture shows its own view and not the one before.
      placeCamera(*world, v);
      platform.pumpEvents(*world);
      world->frame(1.0f / 60.0f);
      const std::filesystem::path file = dir / (std::string("City_") + v.name + (night ? "_Night" : "_Day") + ".png");
      std::string error;
      ASSERT_TRUE(screenshot(*world, file, &error)) << error;
      const screenshot_check::ImageStats s = screenshot_check::measure(file);
      ASSERT_GT(s.width, 0) << file;
      // Compares the ratio without dividing: 1280 * 9 and 720 * 16 are both 11520.
      EXPECT_EQ(s.width * 9, s.height * 16) << file << ": 16:9";
      // A city, not a cleared screen: many colours, light and dark.
      const double mean = s.luminance_mean;
      EXPECT_GT(s.colours, 250u) << file;
      EXPECT_GT(s.luminance_spread, 12.0) << file;
      // The two ranges overlap between 75 and 100, so a mean of 90 would pass as either. Each look
      // is held to its own limit; day and night are not compared with each other.
      if (night) {
        EXPECT_LT(mean, 100.0) << file << ": night is dark";
      } else {
        EXPECT_GT(mean, 75.0) << file << ": day is bright";
      }
    }
    // The world dies at the end of this pass while the platform lives on, so the renderer gives up
    // its GL objects here, with the context still there.
    r.releaseGl();
  }
}

}  // namespace
}  // namespace engine::city
