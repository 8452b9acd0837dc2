// The city plan as the generator makes it: size and shape, determinism, the
// traffic loops (continuous, every lane covered, no two crossing in a
// junction), walking loops off the lanes, and the description reader's
// refusals naming file and field.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/city/city_description.h"
#include "engine/city/city_generator.h"

namespace engine::city {
namespace {

// A file that cannot be opened gives an empty string and no error of its own; callers notice when
// the text fails to parse.
std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string kCityFile = std::string(STREETHEAT_ASSETS_DIR) + "/city/city.json";

// Reads and generates once, on first use, with the seed from the file itself; other tests pass
// seeds of their own. The lambda returns a value, so it can use EXPECT but not ASSERT.
const CityPlan& shippedPlan() {
  static const CityPlan plan = [] {
    CityDescription d;
    std::string error;
    EXPECT_TRUE(readCityDescription(readText(kCityFile), "city.json", d, error)) << error;
    return generateCity(d, d.seed);
  }();
  return plan;
}

// Distance from point p to segment ab on the ground (x, z).
float groundDistance(const Vec3& p, const Vec3& a, const Vec3& b) {
  const Vec2 pa{p.x - a.x, p.z - a.z}, ab{b.x - a.x, b.z - a.z};
  // `t` is how far along ab the nearest point lies, clamped so that a point beyond an end is
  // measured to that end. With a = (0, 0), b = (10, 0) and p = (13, 4), t is 1.3, clamped to 1,
  // and the distance is 5. The 1e-6 keeps a segment of no length from dividing by zero; the result
  // is then the distance to a.
  const float t = std::clamp(glm::dot(pa, ab) / std::max(1e-6f, glm::dot(ab, ab)), 0.0f, 1.0f);
  return glm::length(pa - ab * t);
}

// Two segments cross when the ends of each lie on opposite sides of the other, told by the signs
// of the cross products. A zero means an end lies on the other line; that counts as no crossing,
// so loops that merely touch or run along the same line are let through.
bool segmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  auto cross = [](Vec2 u, Vec2 v) { return u.x * v.y - u.y * v.x; };
  const float d1 = cross(b - a, c - a), d2 = cross(b - a, d - a);
  const float d3 = cross(d - c, a - c), d4 = cross(d - c, b - c);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

TEST(CityPlan, ShippedDescriptionIsTheDefaultAndMakesABigEnoughCity) {
  CityDescription from_file;
  std::string error;
  ASSERT_TRUE(readCityDescription(readText(kCityFile), kCityFile, from_file, error)) << error;
  // Both plans use seed 7, so a difference in the counts can only come from the descriptions.
  const CityPlan a = generateCity(from_file, 7), b = generateCity(defaultCityDescription(), 7);
  EXPECT_EQ(a.lots.size(), b.lots.size());
  EXPECT_EQ(a.furniture.size(), b.furniture.size());

  const CityPlan& p = shippedPlan();
  EXPECT_GE(p.size, 1000.0f);
  EXPECT_GE(p.columns, 8);
  EXPECT_GE(p.rows, 8);
  int avenues = 0;
  for (const Road& r : p.roads) {
    EXPECT_GE(r.lanes.size(), 2u) << r.name << " is not two-way";
    avenues += r.kind == RoadKind::Avenue;
  }
  EXPECT_GT(avenues, 0);
  EXPECT_EQ(p.parks.size(), 1u);
  EXPECT_EQ(p.plazas.size(), 1u);
  EXPECT_EQ(p.waterfronts.size(), 1u);
  EXPECT_GE(p.ramps.size(), 2u);
  EXPECT_GE(p.alleys.size(), 2u);
  EXPECT_FALSE(p.crossings.empty());
  EXPECT_FALSE(p.parked_cars.empty());
  EXPECT_EQ(p.vehicle_loop.size(), 40u);
  // Every kind of street furniture appears.
  std::set<FurnitureKind> kinds;
  for (const Furniture& f : p.furniture) kinds.insert(f.kind);
  // The set drops duplicates, so its size is the number of different kinds seen.
  EXPECT_EQ(kinds.size(), 7u);
  // Sectors tile the city.
  const Rect bounds = p.bounds();
  // Probes a grid with a 97 m stride, starting 1 m inside the edge so that no probe falls on the
  // border.
  for (float x = bounds.min_x + 1; x < bounds.max_x; x += 97) {
    for (float z = bounds.min_z + 1; z < bounds.max_z; z += 97) {
      const int s = p.sectorAt(x, z);
      // Must stop the test when negative: the cast below would turn -1 into a huge index.
      ASSERT_GE(s, 0);
      EXPECT_TRUE(p.sectors[size_t(s)].bounds.contains(x, z)) << x << ", " << z;
    }
  }
}

TEST(CityPlan, SameSeedSamePlanOtherSeedOtherPlan) {
  const CityDescription d = defaultCityDescription();
  const CityPlan a = generateCity(d, 42), b = generateCity(d, 42), c = generateCity(d, 43);
  // The sizes are asserted before the loop, since it indexes both plans by the count of the first.
  ASSERT_EQ(a.lots.size(), b.lots.size());
  for (size_t i = 0; i < a.lots.size(); ++i) {
    EXPECT_EQ(a.lots[i].footprint, b.lots[i].footprint);
    EXPECT_EQ(a.lots[i].height, b.lots[i].height);
    EXPECT_EQ(a.lots[i].variant, b.lots[i].variant);
  }
  ASSERT_EQ(a.parked_cars.size(), b.parked_cars.size());
  for (size_t i = 0; i < a.parked_cars.size(); ++i) EXPECT_EQ(a.parked_cars[i].position, b.parked_cars[i].position);
  bool differs = a.lots.size() != c.lots.size();
  // Runs only while nothing has differed, so it is skipped when the lot counts differ and
  // `c.lots[i]` stays in range.
  for (size_t i = 0; !differs && i < a.lots.size(); ++i) differs = a.lots[i].height != c.lots[i].height;
  EXPECT_TRUE(differs) << "seeds 42 and 43 made the same buildings";
}

TEST(CityPlan, LaneLoopsAreClosedContinuousAndCoverEveryLane) {
  const CityPlan& p = shippedPlan();
  // Counts how many times the loops use each lane. A lane may serve several loops, so the check at
  // the end asks for at least one.
  std::vector<int> used(p.lanes.size(), 0);
  for (const LanePath& path : p.lane_paths) {
    ASSERT_GE(path.points.size(), 4u) << path.name;
    for (size_t i = 0; i < path.lanes.size(); ++i) {
      const Lane& l = p.lanes[path.lanes[i]];
      // The remainder wraps the last lane round to the first: in a loop of four, step 3 pairs lane
      // 3 with lane 0. That makes the closing joint a checked step like the others.
      const Lane& n = p.lanes[path.lanes[(i + 1) % path.lanes.size()]];
      ++used[size_t(path.lanes[i])];
      // Leaves each lane at its exit junction into a lane that starts there.
      EXPECT_EQ(l.to_intersection, n.from_intersection) << path.name << " step " << i;
      // And the lane joined is one the plan lets it feed.
      EXPECT_NE(std::find(l.next.begin(), l.next.end(), path.lanes[(i + 1) % path.lanes.size()]), l.next.end())
          << path.name << " step " << i;
    }
    // No jump: consecutive points (closing pair included) are at most a block apart.
    for (size_t i = 0; i < path.points.size(); ++i) {
      const float gap = glm::length(path.points[(i + 1) % path.points.size()] - path.points[i]);
      EXPECT_LT(gap, 130.0f) << path.name << " point " << i;
      // The lower limit catches a point stored twice in a row, including a first point repeated as
      // the last, which would leave a piece of no length.
      EXPECT_GT(gap, 0.5f) << path.name << " point " << i;
    }
  }
  for (size_t i = 0; i < used.size(); ++i) EXPECT_GE(used[i], 1) << "lane " << i << " is on no loop";
}

TEST(CityPlan, NoTwoTrafficLoopsCrossInAJunction) {
  const CityPlan& p = shippedPlan();
  // The pieces of each loop inside junction squares.
  struct Piece {
    Vec2 a, b;
    size_t path;
  };
  std::vector<Piece> pieces;
  for (size_t pi = 0; pi < p.lane_paths.size(); ++pi) {
    const LanePath& path = p.lane_paths[pi];
    for (size_t i = 0; i < path.points.size(); ++i) {
      // Loop points are joined by straight pieces, and a piece belongs to a junction when its
      // midpoint lies inside. Testing the ends would also take in the long stretches of lane that
      // only touch a junction at their end. The extra 0.01 m allows for rounding at the edge.
      const Vec3 a = path.points[i], b = path.points[(i + 1) % path.points.size()];
      const Vec3 m = (a + b) * 0.5f;
      for (const Intersection& in : p.intersections) {
        if (in.area.grown(0.01f).contains(m.x, m.z)) pieces.push_back({{a.x, a.z}, {b.x, b.z}, pi});
      }
    }
  }
  // With no pieces the count below would be zero without having tested anything.
  ASSERT_FALSE(pieces.empty());
  int crossings = 0;
  // Visits each pair once and skips pairs from the same loop, since a loop may meet itself. Pieces
  // from different junctions need no filter: they are too far apart to cross.
  for (size_t i = 0; i < pieces.size(); ++i)
    for (size_t j = i + 1; j < pieces.size(); ++j)
      if (pieces[i].path != pieces[j].path && segmentsCross(pieces[i].a, pieces[i].b, pieces[j].a, pieces[j].b))
        ++crossings;
  EXPECT_EQ(crossings, 0);
}

TEST(CityPlan, WalkingLoopsKeepOffTheLanes) {
  const CityPlan& p = shippedPlan();
  ASSERT_GT(p.walk_loops.size(), 10u);
  int park = 0;
  for (const WalkLoop& w : p.walk_loops) {
    park += w.park;
    ASSERT_GE(w.points.size(), 3u);
    for (size_t i = 0; i < w.points.size(); ++i) {
      const Vec3 a = w.points[i], b = w.points[(i + 1) % w.points.size()];
      // Sample the walk and keep every sample clear of every lane strip.
      for (int s = 0; s <= 8; ++s) {
        const Vec3 q = glm::mix(a, b, float(s) / 8.0f);
        for (const Lane& l : p.lanes) {
          // The lane is taken as a straight strip from its first to its last centre point. The
          // comparison is strict, so a point exactly on the edge fails as well.
          ASSERT_GT(groundDistance(q, l.centre.front(), l.centre.back()), l.width * 0.5f)
              << "walking loop point (" << q.x << ", " << q.z << ") is on a lane";
        }
        for (const Intersection& in : p.intersections)
          ASSERT_FALSE(in.area.contains(q.x, q.z)) << "walking loop through a junction";
      }
    }
  }
  EXPECT_EQ(park, 1);
}

TEST(CityPlan, PoliceSpawnsFarApart) {
  const CityPlan& p = shippedPlan();
  std::vector<Vec3> police;
  for (const Place& pl : p.places)
    if (pl.kind == PlaceKind::PoliceSpawn) police.push_back(pl.position);
  // Exactly three, asserted because the loops below index up to 3; they compare the pairs 0-1, 0-2
  // and 1-2.
  ASSERT_EQ(police.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = i + 1; j < 3; ++j) EXPECT_GT(glm::length(police[i] - police[j]), 90.0f);
}

// Ground rectangle a ramp covers.
Rect rampFootprint(const Ramp& r) {
  // Yaw 0 faces +z with +x on the right. The position is the middle of the near edge, and the ramp
  // runs `length` forward from there. The result is the upright box round the four corners: 4 m
  // wide and 6 m long at the origin with yaw 90 covers x 0..6 and z -2..2. A ramp at an odd angle
  // gets a box larger than itself.
  const float s = std::sin(glm::radians(r.yaw)), c = std::cos(glm::radians(r.yaw));
  const Vec3 fwd{s, 0, c}, right{c, 0, -s};
  // Starts inside out, so the first corner sets all four sides.
  Rect out{1e9f, 1e9f, -1e9f, -1e9f};
  for (float a : {-0.5f, 0.5f})
    for (float b : {0.0f, 1.0f}) {
      const Vec3 p = r.position + right * (a * r.width) + fwd * (b * r.length);
      out = {std::min(out.min_x, p.x), std::min(out.min_z, p.z), std::max(out.max_x, p.x), std::max(out.max_z, p.z)};
    }
  return out;
}

// Distance from q to the edge of the nearest lane strip, negative when q is on a lane. 3 m from
// the centre of a lane 3.5 m wide gives 1.25. Without lanes it returns 1e9, which would pass the
// checks below.
float nearestLane(const CityPlan& p, const Vec3& q) {
  float best = 1e9f;
  for (const Lane& l : p.lanes) best = std::min(best, groundDistance(q, l.centre.front(), l.centre.back()) - l.width * 0.5f);
  return best;
}

TEST(CityPlan, CarsRampsAndWalkersKeepOutOfEachOthersWay) {
  const CityPlan& p = shippedPlan();
  // A parked-vehicle marker puts its car on its spot or 5 m to its left:
  // both clear of the lanes (a car is 1 m either side of its centre) and on
  // raised ground.
  int parked = 0;
  for (const Place& pl : p.places) {
    if (pl.kind != PlaceKind::ParkedVehicle) continue;
    ++parked;
    const float s = std::sin(glm::radians(pl.yaw)), c = std::cos(glm::radians(pl.yaw));
    // Left is the negated right-hand direction: yaw 0 gives (-1, 0, 0).
    const Vec3 left = -Vec3{c, 0, -s};
    for (const Vec3& spot : {pl.position, pl.position + left * 5.0f}) {
      EXPECT_GT(nearestLane(p, spot), 1.2f) << spot.x << ", " << spot.z;
      // Raised ground is a waterfront promenade or a block. Both are shrunk by 1 m first, so the
      // spot has to lie well inside and not on the kerb.
      bool raised = false;
      for (const Waterfront& w : p.waterfronts) raised = raised || w.promenade.grown(-1).contains(spot.x, spot.z);
      for (const Block& b : p.blocks) raised = raised || b.area.grown(-1).contains(spot.x, spot.z);
      EXPECT_TRUE(raised) << spot.x << ", " << spot.z;
    }
  }
  EXPECT_GE(parked, 6);
  // The player's car waits in the parking strip beside the lanes.
  for (const Place& pl : p.places) {
    if (pl.kind == PlaceKind::VehicleCreator) {
      EXPECT_GT(nearestLane(p, pl.position), 0.9f);
    }
  }
  for (const ParkedCar& car : p.parked_cars) ASSERT_GT(nearestLane(p, car.position), 0.9f);
  // Ramps stand off the lanes and no walking loop runs over one.
  for (const Ramp& r : p.ramps) {
    const Rect f = rampFootprint(r);
    EXPECT_GT(nearestLane(p, f.centre()), 0.0f);
    for (const WalkLoop& w : p.walk_loops)
      for (size_t i = 0; i < w.points.size(); ++i)
        for (int k = 0; k < 8; ++k) {
          // k stops at 7, since the end of one leg is the start of the next and gets tested there.
          const Vec3 q = glm::mix(w.points[i], w.points[(i + 1) % w.points.size()], float(k) / 8.0f);
          ASSERT_FALSE(f.contains(q.x, q.z)) << "walking loop over the ramp at " << r.position.x << ", " << r.position.z;
        }
  }
}

TEST(CityDescription, RefusesBadFieldsNamingFileAndField) {
  const nlohmann::json good = nlohmann::json::parse(readText(kCityFile));
  struct Case {
    const char* pointer;  // JSON pointer of the value to change or remove
    nlohmann::json value;  // null: remove it
    const char* field;     // what the error must name
  };
  // Covers a field removed, one of the wrong type, and values of the right type but out of range.
  // 1e300 is a valid JSON number that does not fit a float. For entries in a list the error has to
  // give the index too, as in 'districts[1].district'.
  const Case cases[] = {
      {"/columns", nullptr, "'columns'"},
      {"/columns", 4, "'columns'"},
      {"/block_width", "wide", "'block_width'"},
      {"/block_width", 1e300, "'block_width'"},
      {"/street_width", 5, "'street_width'"},
      {"/park", {99, 0}, "'park'"},
      {"/plaza", nlohmann::json::array({2, 6}), "'plaza'"},
      {"/districts/1/district", "suburb", "'districts[1].district'"},
      {"/districts/0/max_height", 2, "'districts[0].max_height'"},
      {"/landmarks/0/height", nullptr, "'landmarks[0].height'"},
      {"/overrides/1/kind", "lake", "'overrides[1].kind'"},
      {"/districts", "none", "'districts'"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy of the shipped file, so just one field is wrong and the
    // error can only be about that one.
    nlohmann::json bad = good;
    const nlohmann::json::json_pointer ptr(c.pointer);
    if (c.value.is_null()) {
      // Erasing goes through the parent object: for /landmarks/0/height the key `height` is
      // removed from the first landmark.
      bad[ptr.parent_pointer()].erase(ptr.back());
    } else {
      bad[ptr] = c.value;
    }
    CityDescription d;
    d.columns = 11;  // must survive a refusal
    std::string error;
    EXPECT_FALSE(readCityDescription(bad.dump(), "assets/city/city.json", d, error)) << c.pointer;
    EXPECT_EQ(d.columns, 11) << c.pointer;
    // The message has to stay on one line, even when it carries a parser's own text.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_NE(error.find("assets/city/city.json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.field), std::string::npos) << c.pointer << ": " << error;
  }
  std::string error;
  CityDescription d;
  // Text that is not whole JSON has no field to name, so only the file is asked for. The second
  // case, 500 open brackets, must also come back as an ordinary error.
  EXPECT_FALSE(readCityDescription("{\"seed\": ", "x.json", d, error));
  EXPECT_NE(error.find("x.json"), std::string::npos) << error;
  EXPECT_FALSE(readCityDescription(std::string(500, '[') , "deep.json", d, error));
  EXPECT_NE(error.find("deep.json"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine::city
