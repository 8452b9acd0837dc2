// Navigation components read from scene files, and the bake at scene load.
#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "nav_fixture.h"

namespace engine::test {
namespace {

class NavSceneDataTest : public ::testing::Test {
 protected:
  NavSceneDataTest() {
    Log::setEcho(false);
    installNavigation(world);
    nav = world.system<NavSystem>();
    // Has to be in place before a test loads a scene, since the load itself bakes.
    nav->bake_settings = smallSettings();
  }
  World world;
  NavSystem* nav = nullptr;
};

TEST_F(NavSceneDataTest, SceneLoadBakesItsSurfacesBeforeTheFirstFrame) {
  // Pavement covers x from -20 to 0 and Road x from 0 to 20, both with their tops at height 0, so
  // the two areas meet at x = 0. Shop stands on the pavement over x -13 to -7 and z -3 to 3.
  world.scenes().addScene("Street", nlohmann::json::parse(R"({"objects": [
    {"name": "Pavement", "position": [-10, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [20, 1, 40]}, {"type": "NavSurface"}]},
    {"name": "Road", "position": [10, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [20, 1, 40]},
                    {"type": "NavSurface", "area": "drivable"}]},
    {"name": "Shop", "position": [-10, 2, 0], "components": [{"type": "BoxCollider", "size": [6, 4, 6]}]},
    {"name": "Spawner", "position": [-15, 0, -15],
     "components": [{"type": "NavMeshAgent", "speed": 300, "acceleration": 500,
                     "stopping_distance": 8, "radius": 0.6, "area_mask": ["walkable"]}]}
  ]})"));
  ASSERT_TRUE(world.loadSceneNow("Street"));
  // Loads are deterministic here: the bake was waited for inside the load.
  ASSERT_NE(nav->mesh(), nullptr);
  EXPECT_FALSE(nav->bakePending());

  const auto walk = NavAreaMask::of(NavArea::Walkable), drive = NavAreaMask::of(NavArea::Drivable);
  Vec3 p;
  EXPECT_TRUE(nav->mesh()->nearestPoint({-15, 0, 10}, p, walk, Vec3(0.5f, 1, 0.5f)));
  // The point lies 15 units from the pavement's edge, far outside the search box, so walkable
  // ground cannot be found by accident.
  EXPECT_FALSE(nav->mesh()->nearestPoint({15, 0, 10}, p, walk, Vec3(0.5f, 1, 0.5f)));
  EXPECT_TRUE(nav->mesh()->nearestPoint({15, 0, 10}, p, drive, Vec3(0.5f, 1, 0.5f)));
  // All areas are allowed here, so only the building can make this fail; the search box stays
  // inside its footprint.
  EXPECT_FALSE(nav->mesh()->nearestPoint({-10, 0, 0}, p, NavAreaMask::all(), Vec3(1, 1, 1)));  // the shop

  NavMeshAgent* a = world.find("Spawner")->getComponent<NavMeshAgent>();
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->speed, 300.0f);
  EXPECT_FLOAT_EQ(a->stopping_distance, 8.0f);
  EXPECT_EQ(a->area_mask, walk);
  EXPECT_TRUE(a->isOnNavMesh());
  // Walkers do not cross onto the road: a goal there is not on their mesh.
  EXPECT_FALSE(a->setDestination({15, 0, 15}));
  // The straight way runs along x = -15, 2 units clear of the shop's wall at -13.
  EXPECT_TRUE(a->setDestination({-15, 0, 15}));
  // The agent stops about 8 units short of its goal, so 8.1 counts as arrived. Asking for a path
  // first keeps the distance of an agent without one from ending the loop. It gives up after 120
  // frames, 2 seconds of game time.
  for (int i = 0; i < 120 && !(a->hasPath() && a->remainingDistance() <= 8.1f); ++i) world.frame(1.0f / 60.0f);
  EXPECT_LE(a->remainingDistance(), 8.1f);

  // The next scene has no surfaces: the old mesh goes with the old scene.
  world.scenes().addScene("Empty", nlohmann::json::parse(R"({"objects": []})"));
  ASSERT_TRUE(world.loadSceneNow("Empty"));
  EXPECT_EQ(nav->mesh(), nullptr);
  EXPECT_EQ(nav->agentCount(), 0);
}

TEST_F(NavSceneDataTest, BadAreaStopsTheLoadNamingTheField) {
  struct Case {
    const char* component;
    const char* field;
  };
  // Each case has one bad value. The second mask also holds a good name, so a single unknown entry
  // must be enough to refuse the load.
  for (Case c : {Case{R"({"type": "NavSurface", "area": "lava"})", "area"},
                 Case{R"({"type": "NavMeshAgent", "area_mask": ["walkable", "air"]})", "area_mask"}}) {
    SCOPED_TRACE(c.field);
    Log::clear();
    // The closing text ends the component list, the object, the object list and the scene, in that
    // order. Both passes use the same scene name, so the second relies on its text taking the
    // place of the first.
    world.scenes().addScene("Bad", nlohmann::json::parse(std::string(R"({"objects": [
      {"name": "Thing", "components": [)") + c.component + "]}]}"));
    EXPECT_FALSE(world.loadSceneNow("Bad"));
    EXPECT_TRUE(Log::contains(LogLevel::Error, c.field));
    // The message has to name the object as well as the field, so that the entry can be found in a
    // large scene.
    EXPECT_TRUE(Log::contains(LogLevel::Error, "Thing"));
  }
}

}  // namespace
}  // namespace engine::test
