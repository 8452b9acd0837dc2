// Baking and path queries on small box scenes.
#include <cmath>

#include "nav_fixture.h"

namespace engine::test {
namespace {

class NavBakeTest : public ::testing::Test {
 protected:
  NavBakeTest() { Log::setEcho(false); }
};

bool insideXZ(Vec3 p, Vec3 min, Vec3 max) {
  return p.x > min.x && p.x < max.x && p.z > min.z && p.z < max.z;
}

TEST_F(NavBakeTest, FlatGroundBakesIntoTilesAndAStraightPath) {
  NavGeometry g;
  addGround(g, 20.0f);
  NavBakeReport report;
  auto mesh = NavBaker::bake(g, smallSettings(), {}, &report);
  ASSERT_NE(mesh, nullptr);
  EXPECT_FALSE(report.from_cache);
  EXPECT_EQ(report.tiles, 25);  // 40 m / 8 m tiles, each way
  EXPECT_EQ(mesh->tileCount(), 25);
  EXPECT_GT(mesh->polygonCount(), 0);

  const NavPath path = mesh->findPath({-15, 0, -15}, {15, 0, 15});
  ASSERT_EQ(path.status, NavPathStatus::Complete);
  ASSERT_EQ(path.corners.size(), 2u);  // nothing in the way: start and end only
  EXPECT_NEAR(path.corners.front().x, -15.0f, 0.3f);
  EXPECT_NEAR(path.corners.back().z, 15.0f, 0.3f);
  EXPECT_NEAR(path.length(), std::sqrt(2.0f) * 30.0f, 0.5f);
  EXPECT_NEAR(path.corners.back().y, 0.0f, 0.25f);  // on the ground's top
}

TEST_F(NavBakeTest, PathGoesAroundABuildingKeepingTheAgentRadius) {
  NavGeometry g;
  addGround(g, 20.0f);
  // A wide building across the straight line from (-15, 0) to (15, 0).
  const Vec3 bmin(-3, 0, -8), bmax(3, 6, 8);
  addBuilding(g, Vec3(0, 0, 0), bmax - bmin);
  const NavBakeSettings s = smallSettings();
  auto mesh = NavBaker::bake(g, s);
  ASSERT_NE(mesh, nullptr);

  const NavPath path = mesh->findPath({-15, 0, 0}, {15, 0, 0});
  ASSERT_EQ(path.status, NavPathStatus::Complete);
  ASSERT_GE(path.corners.size(), 4u);  // two corners of the building to turn round
  // No segment cuts through the building, nor through the margin the agent
  // radius keeps free around it.
  const Vec3 grown_min = bmin - Vec3(s.agent_radius - 0.1f), grown_max = bmax + Vec3(s.agent_radius - 0.1f);
  for (size_t i = 1; i < path.corners.size(); ++i) {
    for (int k = 0; k <= 20; ++k) {
      const Vec3 p = glm::mix(path.corners[i - 1], path.corners[i], float(k) / 20.0f);
      EXPECT_FALSE(insideXZ(p, grown_min, grown_max)) << "segment " << i << " at " << p.x << "," << p.z;
    }
  }
  // Around, not over: the roof is an obstacle, never walkable.
  for (const Vec3& c : path.corners) EXPECT_LT(c.y, 1.0f);
  // Round the 16 m wall: two legs to its grown corners and its 7 m width.
  EXPECT_GT(path.length(), 2.0f * std::sqrt(11.5f * 11.5f + 8.5f * 8.5f) + 7.0f - 0.5f);
}

TEST_F(NavBakeTest, NearestPointAndRaycastOnTheMesh) {
  NavGeometry g;
  addGround(g, 20.0f);
  addBuilding(g, Vec3(0, 0, 0), Vec3(4, 6, 4));
  auto mesh = NavBaker::bake(g, smallSettings());
  ASSERT_NE(mesh, nullptr);

  Vec3 p;
  ASSERT_TRUE(mesh->nearestPoint({10, 1.5f, 10}, p));
  EXPECT_NEAR(p.x, 10.0f, 0.01f);
  EXPECT_NEAR(p.y, 0.0f, 0.25f);
  // Inside the building's foot there is no mesh within a small box.
  EXPECT_FALSE(mesh->nearestPoint({0, 0, 0}, p, NavAreaMask::all(), Vec3(0.5f, 1.0f, 0.5f))) << p.x << " " << p.y << " " << p.z;
  // Far above the ground, out of the search box.
  EXPECT_FALSE(mesh->nearestPoint({10, 30, 10}, p));

  // Toward the building: stops at its grown edge, facing back along the ray.
  const NavRaycastHit hit = mesh->raycast({-10, 0, 0}, {10, 0, 0});
  ASSERT_TRUE(hit.hit);
  EXPECT_NEAR(hit.point.x, -2.0f - 0.5f, 0.3f);
  EXPECT_NEAR(hit.normal.x, -1.0f, 0.05f);
  EXPECT_NEAR(hit.fraction, (hit.point.x + 10.0f) / 20.0f, 0.02f);
  // Beside it: nothing in the way.
  const NavRaycastHit clear = mesh->raycast({-10, 0, 8}, {10, 0, 8});
  EXPECT_FALSE(clear.hit);
  EXPECT_NEAR(clear.point.x, 10.0f, 0.01f);
}

TEST_F(NavBakeTest, AreaMaskKeepsPathsOnTheirAreas) {
  // A pavement on the left, a road on the right: a walker's mask sees only
  // the pavement, a driver's the road.
  NavGeometry g;
  g.addBox(Vec3(-10, -0.5f, 0), Vec3(20, 1, 20), Quat(1, 0, 0, 0), NavArea::Walkable);
  g.addBox(Vec3(10, -0.5f, 0), Vec3(20, 1, 20), Quat(1, 0, 0, 0), NavArea::Drivable);
  auto mesh = NavBaker::bake(g, smallSettings());
  ASSERT_NE(mesh, nullptr);

  const auto walk = NavAreaMask::of(NavArea::Walkable), drive = NavAreaMask::of(NavArea::Drivable);
  EXPECT_EQ(mesh->findPath({-15, 0, 0}, {15, 0, 0}).status, NavPathStatus::Complete);
  EXPECT_EQ(mesh->findPath({-15, 0, 0}, {-5, 0, 5}, walk).status, NavPathStatus::Complete);
  EXPECT_EQ(mesh->findPath({5, 0, 0}, {15, 0, 5}, drive).status, NavPathStatus::Complete);
  // A walker asked to cross the road gets a partial path ending at the kerb.
  const NavPath cross = mesh->findPath({-15, 0, 0}, {15, 0, 0}, walk);
  EXPECT_EQ(cross.status, NavPathStatus::Invalid);  // the end is not on a walkable polygon
  Vec3 p;
  EXPECT_FALSE(mesh->nearestPoint({15, 0, 0}, p, walk, Vec3(1, 2, 1)));
  EXPECT_TRUE(mesh->nearestPoint({15, 0, 0}, p, drive, Vec3(1, 2, 1)));
}

TEST_F(NavBakeTest, UnreachableDestinationGivesAPartialPathToTheNearestPoint) {
  // Two grounds 6 m apart: the far one cannot be reached.
  NavGeometry g;
  g.addBox(Vec3(-8, -0.5f, 0), Vec3(10, 1, 10), Quat(1, 0, 0, 0), NavArea::Walkable);
  g.addBox(Vec3(8, -0.5f, 0), Vec3(10, 1, 10), Quat(1, 0, 0, 0), NavArea::Walkable);
  auto mesh = NavBaker::bake(g, smallSettings());
  ASSERT_NE(mesh, nullptr);

  const NavPath path = mesh->findPath({-10, 0, 0}, {10, 0, 0});
  ASSERT_EQ(path.status, NavPathStatus::Partial);
  ASSERT_FALSE(path.corners.empty());
  // It ends at the near island's edge facing the goal (x = -3 less the radius).
  EXPECT_NEAR(path.corners.back().x, -3.5f, 0.4f);
  // Far from any mesh: no path at all.
  EXPECT_EQ(mesh->findPath({-10, 0, 0}, {0, 0, 40}).status, NavPathStatus::Invalid);
  EXPECT_TRUE(mesh->findPath({-10, 0, 0}, {0, 0, 40}).corners.empty());
}

TEST_F(NavBakeTest, ThreadCountDoesNotChangeTheResult) {
  NavGeometry g;
  addGround(g, 20.0f);
  addBuilding(g, Vec3(5, 0, -3), Vec3(3, 4, 9));
  addBuilding(g, Vec3(-6, 0, 4), Vec3(7, 4, 2));
  NavBakeSettings one = smallSettings(), many = smallSettings();
  one.threads = 1;
  many.threads = 6;
  EXPECT_EQ(navBakeKey(g, one), navBakeKey(g, many));
  auto a = NavBaker::bake(g, one), b = NavBaker::bake(g, many);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->polygonCount(), b->polygonCount());
  const NavPath pa = a->findPath({-15, 0, -15}, {15, 0, 15}), pb = b->findPath({-15, 0, -15}, {15, 0, 15});
  ASSERT_EQ(pa.corners.size(), pb.corners.size());
  for (size_t i = 0; i < pa.corners.size(); ++i) EXPECT_EQ(pa.corners[i], pb.corners[i]);
}

TEST_F(NavBakeTest, GeometryWithoutSurfacesBakesNothingAndSaysNothing) {
  NavGeometry only_obstacles;
  addBuilding(only_obstacles, Vec3(0), Vec3(5, 5, 5));
  for (const NavGeometry& g : {NavGeometry{}, only_obstacles}) {
    Log::clear();
    NavBakeReport report;
    EXPECT_EQ(NavBaker::bake(g, smallSettings(), {}, &report), nullptr);
    EXPECT_EQ(report.tiles, 0);
    EXPECT_TRUE(Log::lines().empty());
  }
}

}  // namespace
}  // namespace engine::test
