// Where the city puts its props with behaviours: doors on shop facades near
// the start, a fan on one of them, a turning sign on the start's sidewalk
// and a shooting range in the park, each clear of what already stands there.
#include <gtest/gtest.h>

#include <vector>

#include "engine/city/city_generator.h"

namespace engine::city {
namespace {

// Keeps the plan's order and returns an empty vector when the kind is absent, so callers check the
// size before they index.
std::vector<Place> placesOf(const CityPlan& plan, PlaceKind kind) {
  std::vector<Place> out;
  for (const Place& p : plan.places)
    if (p.kind == kind) out.push_back(p);
  return out;
}

// Turns a yaw in degrees into a unit vector on the ground: 0 gives +Z, 90 gives +X. The float
// cosine of 90 degrees is not exactly zero, which is why the code below compares components with
// 0.5 rather than with 0.
Vec3 facing(float yaw) { return {std::sin(glm::radians(yaw)), 0.0f, std::cos(glm::radians(yaw))}; }

// The shop lot whose facade (the side it faces) passes within 0.1 m of p,
// or null.
const Lot* shopFacadeAt(const CityPlan& plan, const Vec3& p, float yaw) {
  for (const Lot& lot : plan.lots) {
    // The remainder wraps the difference into -180..180, so yaws of 359.5 and 0 count as half a
    // degree apart and match.
    if (!lot.shop_front || std::fabs(std::remainder(lot.yaw - yaw, 360.0f)) > 1.0f) continue;
    const Rect f = lot.footprint;
    const Vec3 out = facing(lot.yaw);
    // Picks the footprint side the lot faces, assuming yaws in quarter turns: 180 gives out.z = -1
    // and so min_z.
    const float edge = out.x > 0.5f ? f.max_x : out.x < -0.5f ? f.min_x : out.z > 0.5f ? f.max_z : f.min_z;
    // This is p's coordinate on the axis the facade looks along, the one compared with edge; the
    // other axis is tested by within.
    const float along_face = std::fabs(out.x) > 0.5f ? p.x : p.z;
    const bool within = std::fabs(out.x) > 0.5f ? p.z > f.min_z && p.z < f.max_z : p.x > f.min_x && p.x < f.max_x;
    if (within && std::fabs(along_face - edge) < 0.1f) return &lot;
  }
  return nullptr;
}

class CityUtilities : public ::testing::Test {
 protected:
  // The plan is generated on the first call and shared by the tests that follow in the same
  // process, so it must stay const.
  static const CityPlan& plan() {
    static const CityPlan p = generateCity(defaultCityDescription(), defaultCityDescription().seed);
    return p;
  }
  static Vec3 start() {
    const std::vector<Place> s = placesOf(plan(), PlaceKind::PlayerStart);
    return s.empty() ? Vec3(0.0f) : s.front().position;
  }
};

TEST_F(CityUtilities, DoorsAndTheFanSitOnShopFacadesNearTheStartFacingTheStreet) {
  const std::vector<Place> doors = placesOf(plan(), PlaceKind::Door);
  ASSERT_EQ(doors.size(), 3u);
  for (const Place& d : doors) {
    SCOPED_TRACE(d.position.x);
    EXPECT_NE(shopFacadeAt(plan(), d.position, d.yaw), nullptr) << "on a shop's street side";
    EXPECT_LT(glm::distance(d.position, start()), 150.0f) << "where the player soon walks";
    EXPECT_FLOAT_EQ(d.position.y, plan().kerb_height) << "on the sidewalk";
  }
  const std::vector<Place> fans = placesOf(plan(), PlaceKind::Fan);
  ASSERT_EQ(fans.size(), 1u);
  EXPECT_NE(shopFacadeAt(plan(), fans[0].position, fans[0].yaw), nullptr);
  EXPECT_NEAR(fans[0].position.y, plan().kerb_height + 5.6f, 1e-4f) << "above the shop band";
  EXPECT_GT(glm::distance(fans[0].position, doors[0].position), 5.0f) << "beside the door, not over it";
}

TEST_F(CityUtilities, TheSignStandsOnTheStartsSidewalkClearOfFurniture) {
  const std::vector<Place> signs = placesOf(plan(), PlaceKind::Sign);
  ASSERT_EQ(signs.size(), 1u);
  const Vec3 p = signs[0].position;
  bool on_sidewalk = false;
  // A sidewalk is the ring between area and inner, so a point inside inner does not count. One
  // matching ring is enough.
  for (const Sidewalk& s : plan().sidewalks)
    on_sidewalk = on_sidewalk || (s.area.contains(p.x, p.z) && !s.inner.contains(p.x, p.z));
  EXPECT_TRUE(on_sidewalk);
  EXPECT_LT(glm::distance(p, start()), 40.0f);
  // Distances are taken on the ground plane, so a difference in height cannot hide a neighbour
  // that is too close.
  for (const Furniture& f : plan().furniture)
    EXPECT_GT(glm::distance(Vec2(f.position.x, f.position.z), Vec2(p.x, p.z)), f.kind == FurnitureKind::Tree ? 3.2f : 1.5f)
        << "its board turns clear of tree crowns and lamps";
}

TEST_F(CityUtilities, TheRangeLiesInTheParkBetweenPathAndPondWithNoTreeInItsLane) {
  const std::vector<Place> ranges = placesOf(plan(), PlaceKind::TargetRange);
  ASSERT_EQ(ranges.size(), 1u);
  // Must stop the test here, as front() on an empty vector is undefined.
  ASSERT_FALSE(plan().parks.empty());
  const Park& park = plan().parks.front();
  const Vec3 c = ranges[0].position;
  const Vec3 across = facing(ranges[0].yaw + 90.0f);  // the targets run along this
  for (float s : {-5.0f, 5.0f}) {
    const Vec3 post = c + across * s;
    EXPECT_TRUE(park.area.contains(post.x, post.z)) << "both end posts in the park";
    EXPECT_FALSE(park.pond.grown(2).contains(post.x, post.z));
  }
  const Vec3 firing_line = c + facing(ranges[0].yaw) * 9.0f;
  EXPECT_FALSE(park.pond.grown(1).contains(firing_line.x, firing_line.z)) << "the shooter stands on dry ground";
  // Nothing stands in the lane or between it and the firing line 9 m in front.
  const Vec3 front = facing(ranges[0].yaw);
  for (const Furniture& f : plan().furniture) {
    const Vec3 d = f.position - c;
    // Both axes are horizontal unit vectors, so the dot products give lane coordinates in metres
    // and drop the height. With yaw 0, an item 3 m towards +X and 4 m towards +Z has side 3 and
    // ahead 4, which is inside the lane and fails.
    const float side = glm::dot(d, across), ahead = glm::dot(d, front);
    // The box reaches 2 m past each end post, 2 m behind the targets and 1 m beyond the firing
    // line.
    EXPECT_FALSE(std::fabs(side) < 7.0f && ahead > -2.0f && ahead < 10.0f)
        << "furniture " << int(f.kind) << " at " << f.position.x << ", " << f.position.z;
  }
}

}  // namespace
}  // namespace engine::city
