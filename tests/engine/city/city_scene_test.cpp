// The city built into a world: the checklist of named, tagged and layered
// objects the game looks for, lane and walking paths as the curves the
// runners and walkers follow, the navmesh between the police spawn points
// and the player's vehicle, sector colliders, and a bad description refused
// with the running scene left in place.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/city/city_generator_component.h"
#include "engine/city/city_names.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/kits/spline_path.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/queries.h"

namespace engine::city {
namespace {

// In nlohmann's brace lists, a list made up of pairs that start with a string becomes an object
// and other lists become arrays, so the extra braces matter: they make `objects` and `components`
// arrays. The scene holds the City with its generator and a bare Vehicle_Creator.
nlohmann::json cityScene(bool night = false, const char* file = "city/city.json") {
  return {{"objects",
           {{{"name", "City"},
             {"components", {{{"type", "CityGenerator"}, {"description", file}, {"night", night}}}}},
            {{"name", "Vehicle_Creator"}}}}};
}

// One world with the shipped city loaded and its navmesh baked, shared by the
// checks below (a bake of the whole city takes seconds, not milliseconds).
class CityWorld : public ::testing::Test {
 protected:
  // The order counts: physics and navigation are installed before the scene loads, so they are
  // there when its objects appear. The tests share this one world, so they must only read it;
  // loading another scene would pull the city away from those that follow.
  static void SetUpTestSuite() {
    Log::setEcho(false);
    WorldOptions o;
    o.assets_dir = STREETHEAT_ASSETS_DIR;
    world_ = new World(o);
    installPhysics(*world_);
    installNavigation(*world_);
    // Set before the load, so that it is in place when the bake starts. The folder lies in the
    // build tree and teardown leaves it there.
    world_->system<NavSystem>()->setCacheDir(cacheDir());
    world_->scenes().addScene("City_Test", cityScene());
    ASSERT_TRUE(world_->loadSceneNow("City_Test")) << world_->sceneLoadFailure();
    // Blocks until the navmesh is ready; without it a test could run while the bake is still going
    // on.
    world_->system<NavSystem>()->waitForBake();
  }
  static void TearDownTestSuite() {
    delete world_;
    world_ = nullptr;
  }
  static std::filesystem::path cacheDir() {
    return std::filesystem::path(STREETHEAT_BINARY_DIR) / "test_navcache_city";
  }
  // Goes through the live City object, so it works only while the scene is loaded, and the
  // reference must not outlive it.
  static const CityPlan& plan() { return world_->find("City")->getComponent<CityGenerator>()->plan(); }

  static World* world_;
};
World* CityWorld::world_ = nullptr;

TEST_F(CityWorld, EveryObjectOfTheChecklistHasItsNameTagAndLayer) {
  World& w = *world_;
  const int ignore = LayerMask::nameToLayer(names::kLayerIgnoreRaycast);
  // The closed waypoint loop: 40 trigger volumes, tagged, all active.
  for (int i = 1; i <= names::kWaypointCount; ++i) {
    Object* o = w.find(names::waypoint(i));
    ASSERT_NE(o, nullptr) << names::waypoint(i);
    EXPECT_EQ(o->tag(), names::kTagWaypoint);
    auto* box = o->getComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->is_trigger.get());
  }
  // Number 41 must be missing, and the tag must appear exactly 40 times. Together with the loop
  // above, that rules out a stray waypoint under another name.
  EXPECT_EQ(w.find(names::waypoint(41)), nullptr);
  EXPECT_EQ(w.findObjectsWithTag(names::kTagWaypoint).size(), size_t(names::kWaypointCount));

  struct Named {
    std::string name;
    size_t at_least;
    int layer;            // -1: any
    const char* tag;      // nullptr: any
  };
  // For numbered objects, finding the last number wanted shows that the series gets that far, as
  // with parked vehicle (6). The larger minimums are for names shared by many objects.
  const Named named[] = {
      {names::kVehicleCreator, 1, -1, nullptr},
      {names::kMotorbike, 1, -1, nullptr},
      {std::string(names::kPoliceSpawn) + "_1", 1, -1, nullptr},
      {std::string(names::kPoliceSpawn) + "_2", 1, -1, nullptr},
      {std::string(names::kPoliceSpawn) + "_3", 1, -1, nullptr},
      {std::string(names::kParkedVehicle) + " (1)", 1, -1, nullptr},
      {std::string(names::kParkedVehicle) + " (6)", 1, -1, nullptr},
      {std::string(names::kVehicleSpawn) + " (1)", 1, -1, nullptr},
      {std::string(names::kVehicleActivator) + " (1)", 1, ignore, nullptr},
      {std::string(names::kGroundWeapon) + " (1)", 1, LayerMask::nameToLayer(names::kLayerWeapon), nullptr},
      {std::string(names::kAmmoBox) + " (1)", 1, -1, nullptr},
      {std::string(names::kBreakable) + " (1)", 1, -1, nullptr},
      {names::kDeadZone, 4, ignore, names::kTagDeadZone},
      {names::kRagdollZone, 1, ignore, names::kTagRagdollZone},
      {names::kLaneRunner, 100, -1, nullptr},
      {names::kTrafficNode, 300, ignore, nullptr},
      {names::kWalker, 80, -1, nullptr},
      {names::kBuildings, 50, LayerMask::nameToLayer(names::kLayerWalls), nullptr},
      {names::kCollider, 200, -1, nullptr},
  };
  for (const Named& n : named) {
    const std::vector<Object*> all = w.findAll(n.name);
    EXPECT_GE(all.size(), n.at_least) << n.name;
    // Looks at each object of the name and not just the first, so a single one on the wrong layer
    // or with the wrong tag fails.
    for (Object* o : all) {
      if (n.layer >= 0) {
        EXPECT_EQ(o->layer(), n.layer) << o->path();
      }
      if (n.tag) {
        EXPECT_EQ(o->tag(), n.tag) << o->path();
      }
    }
  }
  // Every layer the game names exists under its project name.
  for (const char* l : {names::kLayerDefault, names::kLayerTerrain, names::kLayerWalls,
                        names::kLayerVehicleMeshCollider, names::kLayerWeapon})
    EXPECT_GE(LayerMask::nameToLayer(l), 0) << l;
  // Hazards are trigger volumes; ground and kerbs are Terrain meshes named so
  // a running traffic car touching them is no crash.
  for (Object* o : w.findAll(names::kDeadZone)) EXPECT_TRUE(o->getComponent<BoxCollider>()->is_trigger.get());
  int terrain = 0;
  for (Object* o : w.findAll(names::kCollider)) {
    ASSERT_NE(o->getComponent<MeshCollider>(), nullptr) << o->path();
    terrain += o->layer() == LayerMask::nameToLayer(names::kLayerTerrain);
  }
  EXPECT_GE(terrain, 100);
}

TEST_F(CityWorld, StaticCollidersAreMergedPerSector) {
  const CityPlan& p = plan();
  Object* root = world_->find(names::kStatic);
  ASSERT_NE(root, nullptr);
  EXPECT_LE(root->childCount(), p.sectors.size());
  // A sector may end up without colliders, but at least three quarters must have some: of 100
  // sectors, 75 to 100 pass. Multiplying before dividing matters in integers, where 3 / 4 alone is
  // 0.
  EXPECT_GE(root->childCount(), p.sectors.size() * 3 / 4);
  size_t meshes = 0;
  for (Object* sector : root->children()) {
    EXPECT_LE(sector->childCount(), 4u) << sector->name();  // roads, walkable, buildings, props
    for (Object* o : sector->children()) {
      auto* m = o->getComponent<MeshCollider>();
      ASSERT_NE(m, nullptr);
      ASSERT_NE(m->sharedMesh(), nullptr);
      EXPECT_TRUE(m->sharedMesh()->valid()) << sector->name() << "/" << o->name();
      ++meshes;
    }
  }
  // Shows that merging took place: one collider for each building would already reach the number
  // of lots.
  EXPECT_LT(meshes, p.lots.size());  // fewer colliders than buildings alone
  // A ray down on the avenue hits the road, on a block the sidewalk at kerb height.
  const Vec3 creator = world_->find(names::kVehicleCreator)->position();
  RaycastHit hit;
  // Starts 5 m above and is 10 m long, so it reaches 5 m below the marker. Triggers are ignored
  // because waypoint and hazard volumes are not ground and must not stop the ray.
  ASSERT_TRUE(Physics::raycast(creator + Vec3(0, 5, 0), Vec3(0, -1, 0), hit, 10.0f, LayerMask::defaultRaycast(), QueryTriggers::Ignore));
  EXPECT_NEAR(hit.point.y, 0.0f, 0.01f);
  const Place* start = nullptr;
  for (const Place& pl : p.places)
    if (pl.kind == PlaceKind::PlayerStart) start = &pl;
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(Physics::raycast(start->position + Vec3(0, 5, 0), Vec3(0, -1, 0), hit, 10.0f, LayerMask::defaultRaycast(), QueryTriggers::Ignore));
  EXPECT_NEAR(hit.point.y, p.kerb_height, 0.01f);
}

// Samples a path's curve as the runners see it: `n` points round the loop.
std::vector<Vec3> samples(const SplinePath& path, int n) {
  std::vector<Vec3> out;
  for (int i = 0; i < n; ++i) out.push_back(path.positionAt(float(i) / float(n)));
  return out;
}

// Buildings and street furniture are closed boxes whose faces look out:
// rays from outside (a camera, a bullet, a wall probe) meet them.
TEST_F(CityWorld, RaysFromOutsideMeetBuildingWallsAndRoofsAndStreetFurniture) {
  // Only the Walls layer is asked for, so a lamp or a bench in the way cannot take the hit.
  const LayerMask walls = LayerMask::layer(kLayerWalls);
  int lots = 0;
  for (const Lot& l : plan().lots) {
    // The first 40 lots are enough, and they keep the number of rays down.
    if (++lots > 40) break;
    SCOPED_TRACE(lots);
    const Vec3 c = l.footprint.centre(1.5f);
    const float reach = l.footprint.width() * 0.5f;
    RaycastHit hit;
    // Starts 3 m outside the east wall at a height of 1.5 m and flies west. For a footprint 20 m
    // wide that is 13 m from the centre, and the hit comes after 3 m.
    ASSERT_TRUE(Physics::raycast(c + Vec3(reach + 3, 0, 0), {-1, 0, 0}, hit, 10.0f, walls, QueryTriggers::Ignore));
    EXPECT_NEAR(hit.point.x, l.footprint.max_x, 0.01f) << "the east wall";
    // Together with the hit position, the normal shows that the ray met the outer face of the near
    // wall and not the inside of the far one.
    EXPECT_GT(hit.normal.x, 0.9f) << "facing the ray";
    // `c` is already 1.5 m up, so the ray starts 6.5 m above the roof and ends 3.5 m below it.
    ASSERT_TRUE(Physics::raycast(c + Vec3(0, l.height + 5, 0), {0, -1, 0}, hit, 10.0f, walls, QueryTriggers::Ignore));
    EXPECT_NEAR(hit.point.y, l.height, 0.01f) << "the roof";
  }
  for (const Furniture& f : plan().furniture) {
    if (f.kind != FurnitureKind::Bench) continue;
    RaycastHit hit;
    // The ray is as long as its start is high, so it ends at the foot of the bench and does not go
    // on into the ground.
    EXPECT_TRUE(Physics::raycast(f.position + Vec3(0, 3, 0), {0, -1, 0}, hit, 3.0f, LayerMask::layer(kLayerDefault),
                                 QueryTriggers::Ignore))
        << "a bench's top";
    break;
  }
}

TEST_F(CityWorld, EveryLanePathIsContinuousAcrossItsJunctions) {
  Object* traffic = world_->find(names::kTraffic);
  ASSERT_NE(traffic, nullptr);
  ASSERT_EQ(traffic->childCount(), plan().lane_paths.size());
  for (Object* o : traffic->children()) {
    auto* path = o->getComponent<SplinePath>();
    ASSERT_NE(path, nullptr) << o->name();
    ASSERT_TRUE(path->closed) << o->name();
    const int n = 2000;
    const std::vector<Vec3> s = samples(*path, n);
    // The average spacing of the samples. On a loop of 1000 m it is 0.5 m, so neighbours must be
    // less than 0.75 m apart: room for a curve that is not evenly paced, but not for a jump.
    const float step = path->length() / float(n);
    for (int i = 0; i < n; ++i) {
      // The remainder includes the gap from the last sample back to the first, where a loop that
      // does not close would show.
      const float gap = glm::length(s[size_t((i + 1) % n)] - s[size_t(i)]);
      ASSERT_LT(gap, step * 1.5f) << o->name() << " jumps at sample " << i;
      ASSERT_NEAR(s[size_t(i)].y, 0.0f, 0.01f) << o->name();
    }
  }
}

TEST_F(CityWorld, NoWalkingLoopCrossesALane) {
  const CityPlan& p = plan();
  Object* walking = world_->find(names::kWalking);
  ASSERT_NE(walking, nullptr);
  ASSERT_EQ(walking->childCount(), p.walk_loops.size());
  for (Object* o : walking->children()) {
    auto* path = o->getComponent<SplinePath>();
    ASSERT_NE(path, nullptr);
    // The plan tests sample straight legs between points. Walkers follow the curve, which can
    // swing wide of those legs, so it is checked by itself.
    for (const Vec3& q : samples(*path, 400)) {
      for (const Lane& l : p.lanes) {
        const Vec2 a{l.centre.front().x, l.centre.front().z}, b{l.centre.back().x, l.centre.back().z};
        const Vec2 pq{q.x, q.z};
        // The nearest point on the lane's centre line as a share of its length, clamped to the
        // ends. It divides by the squared length, so a lane must not have both ends in one place.
        const float t = std::clamp(glm::dot(pq - a, b - a) / glm::dot(b - a, b - a), 0.0f, 1.0f);
        ASSERT_GT(glm::length(pq - (a + (b - a) * t)), l.width * 0.5f) << o->name() << " at " << q.x << ", " << q.z;
      }
      for (const Intersection& in : p.intersections) ASSERT_FALSE(in.area.contains(q.x, q.z)) << o->name();
    }
  }
}

TEST_F(CityWorld, NavmeshJoinsThePoliceSpawnsAndTheVehicleSpawn) {
  NavSystem* nav = world_->system<NavSystem>();
  ASSERT_NE(nav->mesh(), nullptr);
  const Vec3 creator = world_->find(names::kVehicleCreator)->position();
  // The vehicle spawn and three police spawns give four points, and so six pairs.
  std::vector<Vec3> points{creator};
  for (int i = 1; i <= 3; ++i) points.push_back(world_->find(std::string(names::kPoliceSpawn) + "_" + std::to_string(i))->position());
  for (size_t i = 0; i < points.size(); ++i) {
    for (size_t j = i + 1; j < points.size(); ++j) {
      // A query searches a bounded number of polygons; across the whole city
      // it may stop part way (as an agent's corridor does): go on from there.
      NavPath path = nav->mesh()->findPath(points[i], points[j]);
      float length = path.length();
      // Each leg carries on from where the last one stopped, up to six times, and adds to the
      // total length.
      for (int leg = 0; leg < 6 && path.status == NavPathStatus::Partial; ++leg) {
        const Vec3 from = path.corners.back();
        path = nav->mesh()->findPath(from, points[j]);
        length += path.length();
        // Each leg has to get at least 1 m further; a path that is really blocked fails here, with
        // the place where it stuck.
        ASSERT_GT(glm::length(path.corners.back() - from), 1.0f) << i << " -> " << j << " stops at " << from.x << ", " << from.z;
      }
      ASSERT_EQ(path.status, NavPathStatus::Complete)
          << i << " -> " << j << " ends at " << path.corners.back().x << ", " << path.corners.back().z;
      // The end is snapped to the mesh, so it may lie a little way from the point asked for.
      EXPECT_LT(glm::length(path.corners.back() - points[j]), 1.5f);
      // Along the streets, not through the blocks: longer than the straight line.
      EXPECT_GE(length, glm::length(points[j] - points[i]) * 0.99f);
    }
  }
  // Buildings are holes in the mesh: no polygon inside a footprint.
  const Lot& lot = plan().lots[plan().lots.size() / 2];
  Vec3 near;
  const Vec3 inside = lot.footprint.centre(plan().kerb_height);
  // Asks from the middle of a building, so the search has to be wide enough to reach the ground
  // outside its walls.
  ASSERT_TRUE(nav->mesh()->nearestPoint(inside, near, NavAreaMask::all(), Vec3(40, 4, 40)));
  // The footprint is shrunk by 0.6 m because the mesh edge follows a wall only roughly; a point
  // just inside the line is accepted.
  EXPECT_FALSE(lot.footprint.grown(-0.6f).contains(near.x, near.z));
}

TEST(CityScene, DayAndNightAreTheSameCity) {
  Log::setEcho(false);
  WorldOptions o;
  o.assets_dir = STREETHEAT_ASSETS_DIR;
  World w(o);
  w.scenes().addScene("Day", cityScene(false));
  w.scenes().addScene("Night", cityScene(true));
  ASSERT_TRUE(w.loadSceneNow("Day")) << w.sceneLoadFailure();
  // Copied by value, since loading the night scene takes the day's objects away.
  const Vec3 day = w.find(names::waypoint(17))->position();
  const size_t day_objects = w.objectCount();
  ASSERT_TRUE(w.loadSceneNow("Night")) << w.sceneLoadFailure();
  EXPECT_EQ(w.find(names::waypoint(17))->position(), day);
  EXPECT_EQ(w.objectCount(), day_objects);
  // Shows that the flag reached the generator; otherwise the equal counts could come from
  // comparing two day cities.
  EXPECT_TRUE(w.find("City")->getComponent<CityGenerator>()->night);
}

TEST(CityScene, ABadDescriptionIsRefusedByFileAndFieldAndTheSceneStays) {
  Log::setEcho(false);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("city_bad_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "city");
  // Starts from the shipped description and spoils one field, so the refusal can only be about
  // that field.
  nlohmann::json bad = nlohmann::json::parse(std::ifstream(std::string(STREETHEAT_ASSETS_DIR) + "/city/city.json"));
  bad["districts"][0]["min_height"] = "tall";
  // The temporary stream is closed at the end of this statement, so the file is complete before a
  // world reads it.
  std::ofstream(dir / "city" / "bad.json") << bad.dump();
  struct Case {
    const char* file;
    const char* names;  // what the error must name
  };
  // Three ways to fail: a field of the wrong type, a file that is not there, and a path that
  // climbs out of the assets folder, which is refused over the `description` field that holds it.
  for (const Case c : {Case{"city/bad.json", "districts[0].min_height"}, Case{"city/missing.json", "missing.json"},
                       Case{"../city.json", "description"}}) {
    WorldOptions o;
    o.assets_dir = dir;
    World w(o);
    w.scenes().addScene("Before", {{"objects", {{{"name", "Still_Here"}}}}});
    w.scenes().addScene("Bad", cityScene(false, c.file));
    ASSERT_TRUE(w.loadSceneNow("Before"));
    // Cleared after the good scene has loaded, so the count below covers the refused load alone.
    Log::clear();
    EXPECT_FALSE(w.loadSceneNow("Bad")) << c.file;
    EXPECT_EQ(w.sceneName(), "Before");
    EXPECT_NE(w.find("Still_Here"), nullptr);
    // Nothing of the refused scene may stay behind, not even the object that carried the
    // generator.
    EXPECT_EQ(w.find("City"), nullptr);
    // Exactly one error for one refusal. It is asserted because the next line takes the last log
    // line, which must exist.
    ASSERT_EQ(Log::count(LogLevel::Error), 1u);
    const std::string error = Log::lines().back().text;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_NE(error.find(c.names), std::string::npos) << error;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine::city
