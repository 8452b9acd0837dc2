#include "engine/city/city_generator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace engine::city {
namespace {

// SplitMix64: small, fast, and the same numbers everywhere.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  float unit() { return float(next() >> 40) / float(1u << 24); }  // 0..1 (1 excluded)
  float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
  int below(int n) { return n <= 0 ? 0 : int(next() % uint64_t(n)); }
  bool chance(float p) { return unit() < p; }

 private:
  uint64_t state_;
};

// Driving direction to its right-hand side (+Z forward, +X right).
Vec3 rightOf(const Vec3& d) { return {d.z, 0.0f, -d.x}; }
float yawOf(const Vec3& d) { return glm::degrees(std::atan2(d.x, d.z)); }

// Lane layout across one road: offsets of lane centres from the centre line.
struct RoadProfile {
  float width = 12;
  int lanes_each_way = 1;
  float median = 0;   // m between the two directions
  float parking = 2.5f;  // m, strip along each kerb
  float lane = 3.5f;
  // Right of the centre line (in driving direction), lane k (0 = kerb side).
  float laneOffset(int k) const { return median * 0.5f + (float(lanes_each_way - k) - 0.5f) * lane; }
  float parkingOffset() const { return width * 0.5f - parking * 0.5f; }
};

class Builder {
 public:
  Builder(const CityDescription& d, uint64_t seed) : d_(d), rng_(seed) {
    plan_.seed = seed;
    plan_.kerb_height = d.kerb_height;
    plan_.columns = d.columns;
    plan_.rows = d.rows;
  }

  CityPlan build() {
    layOutGrid();
    makeIntersections();
    makeRoads();
    makeBlocks();
    makeWaterfront();
    makeLanePaths();
    makeCrossingsAndMarkings();
    makeLots();
    makeParkAndPlaza();
    makeStreetFurniture();
    makeParkedCars();
    makeWalkLoops();
    makeRamps();
    makePlaces();
    makeUtilities();
    makeSectors();
    return std::move(plan_);
  }

 private:
  // ---- grid ---------------------------------------------------------------
  void layOutGrid() {
    const int C = d_.columns, R = d_.rows;
    street_.width = d_.street_width;
    street_.lane = d_.lane_width;
    street_.lanes_each_way = 1;
    street_.median = 0;
    street_.parking = (street_.width - 2 * street_.lane) * 0.5f;
    avenue_ = street_;
    avenue_.width = d_.avenue_width;
    avenue_.lanes_each_way = 2;
    avenue_.median = std::min(2.0f, d_.avenue_width - 4 * d_.lane_width - 4.4f);
    avenue_.parking = (avenue_.width - avenue_.median - 4 * avenue_.lane) * 0.5f;

    float grid_w = float(C) * d_.block_width, grid_d = float(R) * d_.block_depth;
    for (int i = 0; i <= C; ++i) grid_w += lineProfile(i).width;
    for (int j = 0; j <= R; ++j) grid_d += street_.width;
    const float need_x = grid_w + 2 * d_.edge_margin;
    const float need_z = grid_d + d_.edge_margin + d_.promenade_depth + d_.water_depth;
    plan_.size = std::ceil(std::max({need_x, need_z, 1000.0f}) / 10.0f) * 10.0f;
    const float half = plan_.size * 0.5f;

    // Centred east-west; north margin at the top, the water at the bottom.
    float x = -grid_w * 0.5f;
    for (int i = 0; i <= C; ++i) {
      const float w = lineProfile(i).width;
      line_x_.push_back(x + w * 0.5f);
      x += w + d_.block_width;
    }
    float z = half - d_.edge_margin - grid_d;
    for (int j = 0; j <= R; ++j) {
      row_z_.push_back(z + street_.width * 0.5f);
      z += street_.width + d_.block_depth;
    }
  }

  const RoadProfile& lineProfile(int i) const { return i == d_.avenue_line ? avenue_ : street_; }
  const RoadProfile& rowProfile(int) const { return street_; }
  int node(int i, int j) const { return j * (d_.columns + 1) + i; }

  void makeIntersections() {
    for (int j = 0; j <= d_.rows; ++j) {
      for (int i = 0; i <= d_.columns; ++i) {
        Intersection in;
        in.centre = {line_x_[i], 0, row_z_[j]};
        const float hw = lineProfile(i).width * 0.5f, hd = rowProfile(j).width * 0.5f;
        in.area = {line_x_[i] - hw, row_z_[j] - hd, line_x_[i] + hw, row_z_[j] + hd};
        plan_.intersections.push_back(in);
      }
    }
  }

  // Roads: north-south segments of each line, then east-west of each row.
  void makeRoads() {
    const int C = d_.columns, R = d_.rows;
    for (int i = 0; i <= C; ++i) {
      for (int j = 0; j < R; ++j) {
        const RoadProfile& p = lineProfile(i);
        Road r;
        r.kind = i == d_.avenue_line ? RoadKind::Avenue : RoadKind::Street;
        r.width = p.width;
        r.sidewalk_width = d_.sidewalk_width;
        r.lanes_each_way = p.lanes_each_way;
        r.from_intersection = node(i, j);
        r.to_intersection = node(i, j + 1);
        r.start = {line_x_[i], 0, plan_.intersections[r.from_intersection].area.max_z};
        r.end = {line_x_[i], 0, plan_.intersections[r.to_intersection].area.min_z};
        r.name = (r.kind == RoadKind::Avenue ? "Avenue_" : "Street_N") + std::to_string(i) + "_" +
                 std::to_string(j);
        vertical_[{i, j}] = addRoad(std::move(r), p, 2, 0);
      }
    }
    for (int j = 0; j <= R; ++j) {
      for (int i = 0; i < C; ++i) {
        const RoadProfile& p = rowProfile(j);
        Road r;
        r.kind = RoadKind::Street;
        r.width = p.width;
        r.sidewalk_width = d_.sidewalk_width;
        r.lanes_each_way = p.lanes_each_way;
        r.from_intersection = node(i, j);
        r.to_intersection = node(i + 1, j);
        r.start = {plan_.intersections[r.from_intersection].area.max_x, 0, row_z_[j]};
        r.end = {plan_.intersections[r.to_intersection].area.min_x, 0, row_z_[j]};
        r.name = "Street_E" + std::to_string(j) + "_" + std::to_string(i);
        horizontal_[{i, j}] = addRoad(std::move(r), p, 1, 3);
      }
    }
    for (const Road& r : plan_.roads) {
      const int ri = int(&r - plan_.roads.data());
      // Sides: a north-south road leaves its start junction northwards.
      const bool ns = r.start.x == r.end.x;
      plan_.intersections[r.from_intersection].roads[ns ? 0 : 1] = ri;
      plan_.intersections[r.to_intersection].roads[ns ? 2 : 3] = ri;
    }
    for (Intersection& in : plan_.intersections) {
      int n = 0;
      for (int s : in.roads) n += s >= 0;
      in.traffic_lights = n >= 3;
    }
    // Lanes feed the lanes leaving their exit junction, except back the way
    // they came; the avenue's inner lanes turn round where the avenue meets
    // the ring road (the ring junctions at its two ends).
    const int first_row = node(0, 0), last_row = node(0, R);
    for (Lane& l : plan_.lanes) {
      const bool at_ring_end = l.to_intersection < first_row + C + 1 || l.to_intersection >= last_row;
      for (const Lane& o : plan_.lanes) {
        if (o.from_intersection != l.to_intersection) continue;
        const bool u_turn = o.road == l.road;
        if (!u_turn || (at_ring_end && l.index_from_kerb == 1 && o.index_from_kerb == 1))
          l.next.push_back(int(&o - plan_.lanes.data()));
      }
    }
  }

  int addRoad(Road r, const RoadProfile& p, int, int) {
    const int ri = int(plan_.roads.size());
    const Vec3 along = glm::normalize(r.end - r.start);
    for (int dir : {1, -1}) {
      for (int k = 0; k < p.lanes_each_way; ++k) {
        Lane l;
        l.road = ri;
        l.width = p.lane;
        l.direction = dir;
        l.index_from_kerb = k;
        const Vec3 d = along * float(dir);
        const Vec3 off = rightOf(d) * p.laneOffset(k);
        const Vec3 a = (dir > 0 ? r.start : r.end) + off, b = (dir > 0 ? r.end : r.start) + off;
        l.centre = {a, b};
        l.from_intersection = dir > 0 ? r.from_intersection : r.to_intersection;
        l.to_intersection = dir > 0 ? r.to_intersection : r.from_intersection;
        l.speed_limit = r.kind == RoadKind::Avenue ? 16.7f : 13.9f;
        r.lanes.push_back(int(plan_.lanes.size()));
        plan_.lanes.push_back(std::move(l));
      }
    }
    plan_.roads.push_back(std::move(r));
    return ri;
  }

  // The lane of road `road` driving from junction `from`, `k` from the kerb.
  int laneOf(int road, int from, int k) const {
    int best = -1;
    for (int li : plan_.roads[road].lanes) {
      const Lane& l = plan_.lanes[li];
      if (l.from_intersection != from) continue;
      if (l.index_from_kerb == k) return li;
      if (l.index_from_kerb == 0) best = li;
    }
    return best;
  }

  // ---- blocks ---------------------------------------------------------------
  BlockKind kindOf(int c, int r) const {
    for (const BlockOverride& o : d_.overrides)
      if (o.column == c && o.row == r) return o.kind;
    if (c == d_.park_column && r == d_.park_row) return BlockKind::Park;
    if (c == d_.plaza_column && r == d_.plaza_row) return BlockKind::Plaza;
    return BlockKind::Buildings;
  }

  const DistrictArea* districtOf(int c, int r) const {
    const DistrictArea* found = nullptr;
    for (const DistrictArea& a : d_.districts)  // later entries win
      if (c >= a.min_column && c <= a.max_column && r >= a.min_row && r <= a.max_row) found = &a;
    return found;
  }

  void makeBlocks() {
    const float sw = d_.sidewalk_width, kh = d_.kerb_height;
    for (int r = 0; r < d_.rows; ++r) {
      for (int c = 0; c < d_.columns; ++c) {
        Block b;
        b.column = c;
        b.row = r;
        b.kind = kindOf(c, r);
        const DistrictArea* da = districtOf(c, r);
        b.district = da ? da->district : District::Residential;
        b.area = {plan_.intersections[node(c, r)].area.max_x, plan_.intersections[node(c, r)].area.max_z,
                  plan_.intersections[node(c + 1, r + 1)].area.min_x,
                  plan_.intersections[node(c + 1, r + 1)].area.min_z};
        b.inner = b.area.grown(-sw);
        const int bi = int(plan_.blocks.size());
        plan_.blocks.push_back(b);
        Sidewalk s;
        s.area = b.area;
        s.inner = b.inner;
        s.block = bi;
        plan_.sidewalks.push_back(s);
        addKerbs(b.area, kh);
      }
    }
    // The outer sidewalks beyond the ring road: west, east and north strips
    // (the south one is the waterfront quay).
    const Rect ring = {plan_.intersections[node(0, 0)].area.min_x, plan_.intersections[node(0, 0)].area.min_z,
                       plan_.intersections[node(d_.columns, d_.rows)].area.max_x,
                       plan_.intersections[node(d_.columns, d_.rows)].area.max_z};
    ring_ = ring;
    const Rect strips[3] = {
        {ring.min_x - sw, ring.min_z, ring.min_x, ring.max_z + sw},
        {ring.max_x, ring.min_z, ring.max_x + sw, ring.max_z + sw},
        {ring.min_x, ring.max_z, ring.max_x, ring.max_z + sw},
    };
    for (const Rect& s : strips) {
      plan_.sidewalks.push_back(Sidewalk{s, s, -1});
    }
    const float half = plan_.size * 0.5f;
    plan_.verges = {
        {-half, ring.min_z, ring.min_x - sw, half},
        {ring.max_x + sw, ring.min_z, half, half},
        {ring.min_x - sw, ring.max_z + sw, ring.max_x + sw, half},
    };
    plan_.kerbs.push_back(Kerb{{ring.min_x, 0, ring.min_z}, {ring.min_x, 0, ring.max_z}, 0.3f, kh});
    plan_.kerbs.push_back(Kerb{{ring.max_x, 0, ring.min_z}, {ring.max_x, 0, ring.max_z}, 0.3f, kh});
    plan_.kerbs.push_back(Kerb{{ring.min_x, 0, ring.max_z}, {ring.max_x, 0, ring.max_z}, 0.3f, kh});
    plan_.kerbs.push_back(Kerb{{ring.min_x, 0, ring.min_z}, {ring.max_x, 0, ring.min_z}, 0.3f, kh});
  }

  void addKerbs(const Rect& a, float kh) {
    const Vec3 p[4] = {{a.min_x, 0, a.min_z}, {a.max_x, 0, a.min_z}, {a.max_x, 0, a.max_z}, {a.min_x, 0, a.max_z}};
    for (int i = 0; i < 4; ++i) plan_.kerbs.push_back(Kerb{p[i], p[(i + 1) % 4], 0.3f, kh});
  }

  void makeWaterfront() {
    Waterfront w;
    const float half = plan_.size * 0.5f;
    w.quay_height = d_.kerb_height;
    w.promenade = {-half, ring_.min_z - d_.promenade_depth, half, ring_.min_z};
    // The water reaches past the map edge so nothing can drive round it.
    w.water = {-half - 100, -half - 100, half + 100, w.promenade.min_z};
    w.water_level = -1.5f;
    // Railings along the quay edge, with gaps where the ramps face the water.
    const float gap = 12;
    const int ramps = std::min(d_.ramps, 2);
    std::vector<float> gaps;
    for (int i = 0; i < ramps; ++i) gaps.push_back(-half * 0.5f + float(i) * half);
    float x = -half;
    for (float g : gaps) {
      w.railings.push_back(Marking{MarkingKind::Edge, {x, d_.kerb_height, w.promenade.min_z + 0.3f},
                                   {g - gap * 0.5f, d_.kerb_height, w.promenade.min_z + 0.3f}, 0.1f});
      x = g + gap * 0.5f;
    }
    w.railings.push_back(Marking{MarkingKind::Edge, {x, d_.kerb_height, w.promenade.min_z + 0.3f},
                                 {half, d_.kerb_height, w.promenade.min_z + 0.3f}, 0.1f});
    waterfront_gaps_ = gaps;
    plan_.waterfronts.push_back(w);
    Block b;
    b.kind = BlockKind::Waterfront;
    b.district = District::Waterfront;
    b.area = w.promenade;
    b.inner = w.promenade;
    b.column = -1;
    b.row = -1;
    plan_.blocks.push_back(b);
    plan_.sidewalks.push_back(Sidewalk{w.promenade, w.promenade, int(plan_.blocks.size()) - 1});
  }

  // ---- traffic paths ---------------------------------------------------------
  // One step of a loop: drive along `road` leaving junction `from`, lane `k`.
  struct Step {
    int road, from, k;
  };

  void addLoop(const std::vector<Step>& steps, const std::string& name) {
    LanePath path;
    path.name = name;
    const size_t n = steps.size();
    for (size_t s = 0; s < n; ++s) {
      const int li = laneOf(steps[s].road, steps[s].from, steps[s].k);
      const Lane& l = plan_.lanes[li];
      path.lanes.push_back(li);
      // Points a few metres in from both ends and every 30 m between keep
      // the spline straight along the lane: it bends only in the junctions.
      const Vec3 f = l.centre.front(), e = l.centre.back();
      const float len = glm::length(e - f);
      const Vec3 dir = (e - f) / std::max(len, 1e-3f);
      path.points.push_back(f);
      if (len > 12.0f) {
        const int inner = std::max(1, int((len - 8.0f) / 30.0f));
        for (int k = 0; k <= inner; ++k) path.points.push_back(f + dir * (4.0f + (len - 8.0f) * float(k) / float(inner)));
      }
      path.points.push_back(e);
      // Through the exit junction into the next step's lane.
      const Lane& next = plan_.lanes[laneOf(steps[(s + 1) % n].road, steps[(s + 1) % n].from,
                                            steps[(s + 1) % n].k)];
      path.junctions.push_back(int(path.points.size()) - 1);
      const Vec3 a = l.centre.back(), b = next.centre.front();
      const Vec3 da = glm::normalize(l.centre.back() - l.centre.front());
      const Vec3 db = glm::normalize(next.centre.back() - next.centre.front());
      const float turn = da.x * db.z - da.z * db.x;
      if (std::fabs(turn) > 0.5f) {
        // A quarter turn: a point on the arc between the two lane lines, where
        // a circle touching both would pass (0.414 of the way from the chord's
        // middle to the corner of the lines).
        const Vec3 corner = std::fabs(da.x) > 0.5f ? Vec3{b.x, 0, a.z} : Vec3{a.x, 0, b.z};
        const Vec3 mid = (a + b) * 0.5f;
        path.points.push_back(mid + (corner - mid) * 0.414f);
      } else if (glm::dot(da, db) < -0.5f) {
        // A U-turn inside the junction: out to the side, round, and back.
        const Vec3 side = b - a;
        const Vec3 c = (a + b) * 0.5f + da * (glm::length(side) * 0.5f + 1.0f);
        path.points.push_back(a + da * (glm::length(side) * 0.5f));
        path.points.push_back(c);
        path.points.push_back(b + da * (glm::length(side) * 0.5f));
      }
    }
    path.speed = 11.0f;
    plan_.lane_paths.push_back(std::move(path));
  }

  void makeLanePaths() {
    const int C = d_.columns, R = d_.rows;
    // Round each block clockwise: north on its west side, east on its north
    // side, south on its east side, west on its south side. Kerb-side lanes.
    for (int r = 0; r < R; ++r) {
      for (int c = 0; c < C; ++c) {
        addLoop({{vertical_[{c, r}], node(c, r), 0},
                 {horizontal_[{c, r + 1}], node(c, r + 1), 0},
                 {vertical_[{c + 1, r}], node(c + 1, r + 1), 0},
                 {horizontal_[{c, r}], node(c + 1, r), 0}},
                "Lane_Block_" + std::to_string(c) + "_" + std::to_string(r));
      }
    }
    // Round the whole grid anticlockwise on the ring's outer lanes.
    std::vector<Step> ring;
    for (int j = 0; j < R; ++j) ring.push_back({vertical_[{C, j}], node(C, j), 0});
    for (int i = C; i > 0; --i) ring.push_back({horizontal_[{i - 1, R}], node(i, R), 0});
    for (int j = R; j > 0; --j) ring.push_back({vertical_[{0, j - 1}], node(0, j), 0});
    for (int i = 0; i < C; ++i) ring.push_back({horizontal_[{i, 0}], node(i, 0), 0});
    addLoop(ring, "Lane_Ring");
    // Up and down the avenue's inner lanes, turning round at both ends.
    std::vector<Step> avenue;
    const int a = d_.avenue_line;
    for (int j = 0; j < R; ++j) avenue.push_back({vertical_[{a, j}], node(a, j), 1});
    for (int j = R; j > 0; --j) avenue.push_back({vertical_[{a, j - 1}], node(a, j), 1});
    addLoop(avenue, "Lane_Avenue");
  }

  // ---- markings and crossings -------------------------------------------------
  void makeCrossingsAndMarkings() {
    for (size_t ri = 0; ri < plan_.roads.size(); ++ri) {
      const Road& r = plan_.roads[ri];
      const Vec3 along = glm::normalize(r.end - r.start);
      const Vec3 across = rightOf(along);
      // Centre line, stopping short of the crossings.
      const Vec3 a = r.start + along * 6.0f, b = r.end - along * 6.0f;
      if (r.kind == RoadKind::Avenue) {
        plan_.markings.push_back(Marking{MarkingKind::CentreDouble, a + across * 0.2f, b + across * 0.2f, 0.12f});
        plan_.markings.push_back(Marking{MarkingKind::CentreDouble, a - across * 0.2f, b - across * 0.2f, 0.12f});
        for (float side : {1.0f, -1.0f}) {
          const Vec3 o = across * side * (avenue_.median * 0.5f + avenue_.lane);
          plan_.markings.push_back(Marking{MarkingKind::LaneDivider, a + o, b + o, 0.12f});
        }
      } else {
        plan_.markings.push_back(Marking{MarkingKind::CentreDashed, a, b, 0.15f});
      }
      const RoadProfile& p = r.kind == RoadKind::Avenue ? avenue_ : street_;
      const float edge = p.width * 0.5f - p.parking;
      for (float side : {1.0f, -1.0f})
        plan_.markings.push_back(Marking{MarkingKind::Edge, a + across * side * edge, b + across * side * edge, 0.12f});
      // Crossings and stop lines at both ends; the crossing lies on the road
      // just outside the junction square.
      for (int end = 0; end < 2; ++end) {
        const Vec3 at = end == 0 ? r.start + along * 2.5f : r.end - along * 2.5f;
        const int junction = end == 0 ? r.from_intersection : r.to_intersection;
        Crossing x;
        x.centre = at;
        x.yaw = yawOf(across);
        x.length = p.width;
        x.width = 4;
        x.intersection = junction;
        x.road = int(ri);
        plan_.intersections[junction].crossings.push_back(int(plan_.crossings.size()));
        plan_.crossings.push_back(x);
        // The stop line across the lanes that enter the junction at this end.
        const float side = end == 0 ? -1.0f : 1.0f;  // lanes entering at start drive -along
        const Vec3 stop = end == 0 ? r.start + along * 5.0f : r.end - along * 5.0f;
        const Vec3 s0 = stop + across * side * (p.median * 0.5f);
        const Vec3 s1 = stop + across * side * (p.median * 0.5f + p.lane * float(p.lanes_each_way));
        plan_.markings.push_back(Marking{MarkingKind::StopLine, s0, s1, 0.4f});
      }
    }
  }

  // ---- buildings ---------------------------------------------------------------
  void makeLots() {
    for (size_t bi = 0; bi < plan_.blocks.size(); ++bi) {
      Block& b = plan_.blocks[bi];
      if (b.kind != BlockKind::Buildings) continue;
      const DistrictArea* da = districtOf(b.column, b.row);
      const float lo = da ? da->min_height : 8.0f, hi = da ? da->max_height : 24.0f;
      const float shop = da ? da->shop_chance : 0.3f;
      bool alley = rng_.chance(d_.alley_chance);
      for (const BlockOverride& o : d_.overrides)
        if (o.column == b.column && o.row == b.row && o.alley) alley = true;
      const Rect in = b.inner;
      // Two rows of lots, facing north and south; an alley (east-west)
      // between them when there is one, otherwise a back yard.
      const float mid = (in.min_z + in.max_z) * 0.5f;
      const float half_gap = alley ? d_.alley_width * 0.5f : 1.0f;
      if (alley) {
        Alley a;
        a.a = {in.min_x, 0, mid};
        a.b = {in.max_x, 0, mid};
        a.width = d_.alley_width;
        a.block = int(bi);
        plan_.alleys.push_back(a);
      }
      for (int side = 0; side < 2; ++side) {
        const float z0 = side == 0 ? in.min_z : mid + half_gap;
        const float z1 = side == 0 ? mid - half_gap : in.max_z;
        const float yaw = side == 0 ? 180.0f : 0.0f;  // facing the street
        float x = in.min_x;
        while (x < in.max_x - 1.0f) {
          float w = rng_.range(14, 28);
          if (in.max_x - (x + w) < 12) w = in.max_x - x;  // no sliver at the end
          Lot lot;
          const float depth = std::min(z1 - z0, rng_.range(16, 30));
          lot.footprint = side == 0 ? Rect{x + 0.4f, z0, x + w - 0.4f, z0 + depth}
                                    : Rect{x + 0.4f, z1 - depth, x + w - 0.4f, z1};
          lot.yaw = yaw;
          lot.district = b.district;
          lot.block = int(bi);
          lot.style = styleFor(b.district);
          const float floor_h = 3.2f;
          lot.floors = std::max(1, int(std::round(rng_.range(lo, hi) / floor_h)));
          lot.height = float(lot.floors) * floor_h + 0.6f;
          lot.roof = RoofKind(rng_.below(lot.floors > 6 ? 3 : 4));
          lot.shop_front = rng_.chance(shop);
          if (lot.shop_front && lot.style == BuildingStyle::Apartment) lot.style = BuildingStyle::Shop;
          lot.variant = uint32_t(rng_.next());
          b.lots.push_back(int(plan_.lots.size()));
          plan_.lots.push_back(lot);
          x += w;
        }
      }
      for (const Landmark& l : d_.landmarks) {
        if (l.column != b.column || l.row != b.row || b.lots.empty()) continue;
        // The landmark takes the block's middle lot facing the nicer (north) street.
        Lot& lot = plan_.lots[b.lots[b.lots.size() - 1 - (b.lots.size() / 4)]];
        lot.style = l.style;
        lot.floors = std::max(1, int(l.height / 3.2f));
        lot.height = l.height;
        lot.roof = RoofKind::Stepped;
      }
    }
  }

  BuildingStyle styleFor(District d) {
    switch (d) {
      case District::Downtown: return rng_.chance(0.5f) ? BuildingStyle::Office : BuildingStyle::Tower;
      case District::Commercial: return rng_.chance(0.6f) ? BuildingStyle::Shop : BuildingStyle::Office;
      case District::Industrial: return rng_.chance(0.7f) ? BuildingStyle::Warehouse : BuildingStyle::Brick;
      case District::Waterfront: return rng_.chance(0.5f) ? BuildingStyle::Brick : BuildingStyle::Apartment;
      case District::Residential: break;
    }
    return rng_.chance(0.6f) ? BuildingStyle::Apartment : BuildingStyle::Brick;
  }

  void makeParkAndPlaza() {
    for (size_t bi = 0; bi < plan_.blocks.size(); ++bi) {
      const Block& b = plan_.blocks[bi];
      const float y = d_.kerb_height;
      if (b.kind == BlockKind::Park) {
        Park p;
        p.area = b.inner;
        p.block = int(bi);
        // A loop path 10 m inside the park's edge, with its corners cut.
        const Rect r = b.inner.grown(-10);
        const float cut = 8;
        p.path = {{r.min_x + cut, y, r.min_z}, {r.max_x - cut, y, r.min_z}, {r.max_x, y, r.min_z + cut},
                  {r.max_x, y, r.max_z - cut}, {r.max_x - cut, y, r.max_z}, {r.min_x + cut, y, r.max_z},
                  {r.min_x, y, r.max_z - cut}, {r.min_x, y, r.min_z + cut}};
        const Vec3 c = r.centre();
        p.pond = {c.x - 8, c.z - 6, c.x + 10, c.z + 7};
        for (int t = 0; t < 40; ++t) {
          const float tx = rng_.range(b.inner.min_x + 3, b.inner.max_x - 3);
          const float tz = rng_.range(b.inner.min_z + 3, b.inner.max_z - 3);
          if (p.pond.grown(3).contains(tx, tz) || nearPath(p.path, tx, tz, 3)) continue;
          plan_.furniture.push_back(Furniture{FurnitureKind::Tree, {tx, y, tz}, rng_.range(0, 360)});
        }
        for (size_t i = 0; i < p.path.size(); ++i) {
          const Vec3 a = p.path[i], bb = p.path[(i + 1) % p.path.size()];
          const Vec3 m = (a + bb) * 0.5f;
          const Vec3 dir = glm::normalize(bb - a);
          const Vec3 out = rightOf(dir) * -2.2f;  // the loop runs anticlockwise: left is outside
          plan_.furniture.push_back(Furniture{FurnitureKind::Bench, m + out, yawOf(-out)});
          plan_.furniture.push_back(Furniture{FurnitureKind::Bin, m + out + dir * 2.0f, 0});
          plan_.furniture.push_back(Furniture{FurnitureKind::Lamp, a + out, yawOf(-out)});
        }
        plan_.parks.push_back(std::move(p));
      } else if (b.kind == BlockKind::Plaza) {
        Plaza p;
        p.area = b.inner;
        p.block = int(bi);
        p.fountain = b.inner.centre(y);
        p.fountain_radius = 5;
        for (int k = 0; k < 8; ++k) {
          const float ang = glm::radians(45.0f * float(k));
          const Vec3 dir{std::sin(ang), 0, std::cos(ang)};
          plan_.furniture.push_back(Furniture{FurnitureKind::Bench, p.fountain + dir * 10.0f, yawOf(-dir)});
          plan_.furniture.push_back(Furniture{FurnitureKind::Tree, p.fountain + dir * 22.0f, float(k) * 40});
          if (k % 2 == 0) plan_.furniture.push_back(Furniture{FurnitureKind::Lamp, p.fountain + dir * 16.0f, 0});
        }
        plan_.plazas.push_back(p);
      }
    }
  }

  static bool nearPath(const std::vector<Vec3>& loop, float x, float z, float r) {
    for (size_t i = 0; i < loop.size(); ++i) {
      const Vec3 a = loop[i], b = loop[(i + 1) % loop.size()];
      const Vec3 ab = b - a, p{x, a.y, z};
      const float t = std::clamp(glm::dot(p - a, ab) / std::max(1e-6f, glm::dot(ab, ab)), 0.0f, 1.0f);
      if (glm::length(p - (a + ab * t)) < r) return true;
    }
    return false;
  }

  // ---- street furniture ------------------------------------------------------------
  void makeStreetFurniture() {
    const float y = d_.kerb_height;
    // Along each road, both sides: lamps at the kerb facing the road, trees
    // between them, now and then a bench, a bin or a hydrant.
    for (const Road& r : plan_.roads) {
      const Vec3 along = glm::normalize(r.end - r.start);
      const Vec3 across = rightOf(along);
      const float len = glm::length(r.end - r.start);
      const int n = std::max(1, int(len / d_.lamp_spacing));
      for (float side : {1.0f, -1.0f}) {
        const Vec3 kerb = across * side * (r.width * 0.5f + 0.6f);
        const Vec3 inner = across * side * (r.width * 0.5f + d_.sidewalk_width - 0.8f);
        const bool water_side = (across * side).z < 0 && isSouthRing(r);
        for (int k = 0; k <= n; ++k) {
          const float t = 8.0f + (len - 16.0f) * float(k) / float(n);
          const Vec3 at = r.start + along * t;
          const Vec3 base{at.x, y, at.z};
          if (k % 2 == 0 || water_side) {
            plan_.furniture.push_back(Furniture{FurnitureKind::Lamp, base + kerb, yawOf(-across * side)});
          } else {
            plan_.furniture.push_back(Furniture{FurnitureKind::Tree, base + kerb, rng_.range(0, 360)});
          }
          if (k < n && !water_side) {
            const Vec3 half = base + along * (0.5f * (len - 16.0f) / float(n));
            const int roll = rng_.below(6);
            if (roll == 0) plan_.furniture.push_back(Furniture{FurnitureKind::Bench, half + inner, yawOf(-across * side)});
            if (roll == 1) plan_.furniture.push_back(Furniture{FurnitureKind::Bin, half + inner, 0});
            if (roll == 2) plan_.furniture.push_back(Furniture{FurnitureKind::Hydrant, half + kerb, 0});
          }
        }
      }
    }
    // Traffic lights on the corners of the junctions where three or four roads meet.
    for (const Intersection& in : plan_.intersections) {
      if (!in.traffic_lights) continue;
      const Rect a = in.area.grown(0.8f);
      const Vec3 corners[4] = {{a.min_x, y, a.min_z}, {a.max_x, y, a.min_z}, {a.max_x, y, a.max_z}, {a.min_x, y, a.max_z}};
      // Each light faces the traffic arriving on the road to its right.
      const float yaws[4] = {180, 270, 0, 90};
      for (int k = 0; k < 4; ++k) {
        if (!ring_.grown(-0.5f).contains(corners[k].x, corners[k].z) && !onSidewalk(corners[k].x, corners[k].z)) continue;
        plan_.furniture.push_back(Furniture{FurnitureKind::TrafficLight, corners[k], yaws[k]});
      }
    }
    // Barriers at the alley mouths (kept open in the middle) and along the quay.
    for (const Alley& al : plan_.alleys) {
      for (const Vec3& end : {al.a, al.b}) {
        const Vec3 out = glm::normalize(end - (al.a + al.b) * 0.5f);
        const Vec3 side = rightOf(out) * (al.width * 0.5f - 0.4f);
        plan_.furniture.push_back(Furniture{FurnitureKind::Barrier, end + side, yawOf(out) + 90});
        plan_.furniture.push_back(Furniture{FurnitureKind::Barrier, end - side, yawOf(out) + 90});
      }
    }
    for (const Waterfront& w : plan_.waterfronts) {
      for (float x = w.promenade.min_x + 20; x < w.promenade.max_x - 20; x += 40) {
        plan_.furniture.push_back(Furniture{FurnitureKind::Lamp, {x, y, w.promenade.min_z + 1.2f}, 0});
        plan_.furniture.push_back(Furniture{FurnitureKind::Bench, {x + 20, y, w.promenade.min_z + 2.5f}, 180});
      }
    }
  }

  bool isSouthRing(const Road& r) const {
    return r.start.z == r.end.z && std::fabs(r.start.z - row_z_[0]) < 0.01f;
  }

  bool onSidewalk(float x, float z) const {
    for (const Sidewalk& s : plan_.sidewalks)
      if (s.area.contains(x, z)) return true;
    return false;
  }

  // ---- parked cars --------------------------------------------------------------------
  void makeParkedCars() {
    for (const Road& r : plan_.roads) {
      const Vec3 along = glm::normalize(r.end - r.start);
      const Vec3 across = rightOf(along);
      const float len = glm::length(r.end - r.start);
      const RoadProfile& p = r.kind == RoadKind::Avenue ? avenue_ : street_;
      for (float side : {1.0f, -1.0f}) {
        // Cars park facing the way the lane beside them drives.
        const Vec3 dir = along * side;
        float t = 10.0f + rng_.range(0, d_.parked_car_spacing);
        while (t < len - 10.0f) {
          const Vec3 at = r.start + along * t + across * side * p.parkingOffset();
          plan_.parked_cars.push_back(ParkedCar{at, yawOf(dir), uint32_t(rng_.next())});
          t += rng_.range(0.5f, 1.5f) * d_.parked_car_spacing;
        }
      }
    }
  }

  // ---- walking loops ----------------------------------------------------------------------
  // A closed polyline with extra points 1.5 m either side of every corner and
  // every 15 m along the sides, so the spline through them hugs the corners
  // instead of bulging out into the road.
  static std::vector<Vec3> densify(const std::vector<Vec3>& pts) {
    std::vector<Vec3> out;
    for (size_t i = 0; i < pts.size(); ++i) {
      const Vec3 a = pts[i], b = pts[(i + 1) % pts.size()];
      const float len = glm::length(b - a);
      out.push_back(a);
      if (len < 4.0f) continue;
      const Vec3 dir = (b - a) / len;
      const int inner = std::max(1, int((len - 3.0f) / 15.0f));
      for (int k = 0; k <= inner; ++k) out.push_back(a + dir * (1.5f + (len - 3.0f) * float(k) / float(inner)));
    }
    return out;
  }

  void makeWalkLoops() {
    const float y = d_.kerb_height;
    for (const Block& b : plan_.blocks) {
      if (b.column < 0) continue;
      // Round the block in the middle of its sidewalk.
      const Rect r = b.area.grown(-d_.sidewalk_width * 0.5f);
      WalkLoop w;
      w.points = densify({{r.min_x, y, r.min_z}, {r.max_x, y, r.min_z}, {r.max_x, y, r.max_z}, {r.min_x, y, r.max_z}});
      plan_.walk_loops.push_back(std::move(w));
    }
    for (const Park& p : plan_.parks) plan_.walk_loops.push_back(WalkLoop{densify(p.path), true});
    for (const Plaza& p : plan_.plazas) {
      WalkLoop w;
      for (int k = 0; k < 12; ++k) {
        const float ang = glm::radians(30.0f * float(k));
        w.points.push_back(p.fountain + Vec3{std::sin(ang), 0, std::cos(ang)} * 13.0f);
      }
      plan_.walk_loops.push_back(std::move(w));
    }
    for (const Waterfront& wf : plan_.waterfronts) {
      // Along the water's edge, between the railing and the parked cars.
      const Rect r = {wf.promenade.min_x + 30, wf.promenade.min_z + 3.5f, wf.promenade.max_x - 30, wf.promenade.min_z + 7};
      WalkLoop w;
      w.points = densify({{r.min_x, y, r.min_z}, {r.max_x, y, r.min_z}, {r.max_x, y, r.max_z}, {r.min_x, y, r.max_z}});
      plan_.walk_loops.push_back(std::move(w));
    }
  }

  // ---- ramps -----------------------------------------------------------------------------------
  void makeRamps() {
    // Two on the quay facing the water through the railing gaps, the rest in
    // the plaza and the park-side alleys: none on a traffic lane.
    int left = d_.ramps;
    for (float g : waterfront_gaps_) {
      if (left-- <= 0) break;
      const Waterfront& w = plan_.waterfronts.front();
      plan_.ramps.push_back(Ramp{{g, d_.kerb_height, w.promenade.max_z - 1}, 180, 9, 4.5f, 1.4f});
    }
    for (const Plaza& p : plan_.plazas) {
      if (left-- <= 0) break;
      plan_.ramps.push_back(Ramp{{p.area.min_x + 6, d_.kerb_height, p.fountain.z}, 90, 8, 4, 1.2f});
    }
    for (const Alley& a : plan_.alleys) {
      if (left-- <= 0) break;
      const Vec3 m = (a.a + a.b) * 0.5f;
      plan_.ramps.push_back(Ramp{{m.x - 10, d_.kerb_height, m.z}, 90, 7, 3.2f, 1.0f});
    }
  }

  // ---- places ------------------------------------------------------------------------------------
  void makePlaces() {
    const float y = d_.kerb_height;
    // The player starts on the sidewalk beside the avenue near the city
    // centre; the chosen vehicle waits in the parking strip next to it.
    const int a = d_.avenue_line, mid_row = d_.rows / 2;
    const Road& av = plan_.roads[vertical_[{a, mid_row}]];
    const Vec3 along = glm::normalize(av.end - av.start);
    const Vec3 across = rightOf(along);
    const Vec3 spot = av.start + along * (glm::length(av.end - av.start) * 0.5f);
    const Vec3 creator = spot + across * avenue_.parkingOffset();
    // Parked cars too close to it go: the player's car needs the space.
    std::erase_if(plan_.parked_cars, [&](const ParkedCar& c) { return glm::length(c.position - creator) < 9; });
    plan_.places.push_back(Place{PlaceKind::VehicleCreator, creator, yawOf(along)});
    const Vec3 start = spot + across * (avenue_.width * 0.5f + d_.sidewalk_width * 0.5f);
    plan_.places.push_back(Place{PlaceKind::PlayerStart, {start.x, y, start.z - 4}, yawOf(-across)});
    // The motorbike on the plaza's edge.
    for (const Plaza& p : plan_.plazas) {
      plan_.places.push_back(Place{PlaceKind::Motorbike, {p.area.max_x - 4, y, p.area.min_z + 6}, 0});
      break;
    }
    // Takeable parked cars stand in a row on the quay, facing west, 3.5 m
    // from the ring road's kerb: a vehicle creator may put its car on its
    // own spot or 5 m to its left (south), and both are on the quay, clear
    // of the traffic lanes, the ramps and the walkers by the water.
    for (const Waterfront& w : plan_.waterfronts) {
      for (float x = w.promenade.min_x + 60; x < w.promenade.max_x - 60; x += 70) {
        bool near_ramp = false;
        for (float g : waterfront_gaps_) near_ramp = near_ramp || std::fabs(x - g) < 12;
        if (near_ramp) continue;
        plan_.places.push_back(Place{PlaceKind::ParkedVehicle, {x, y, w.promenade.max_z - 3.5f}, -90});
      }
    }
    // Police spawn on three corners of the ring road, well apart.
    const int C = d_.columns, R = d_.rows;
    const int corners[3][2] = {{0, R}, {C, R}, {C, 0}};
    for (const auto& c : corners) {
      const Intersection& in = plan_.intersections[node(c[0], c[1])];
      plan_.places.push_back(Place{PlaceKind::PoliceSpawn, in.centre, 0});
    }
    // Weapons, ammunition and breakable props on sidewalks, the park and the plaza.
    for (size_t bi = 0; bi < plan_.blocks.size(); ++bi) {
      const Block& b = plan_.blocks[bi];
      if (b.column < 0) continue;
      const Rect s = b.area.grown(-d_.sidewalk_width * 0.5f);
      const int roll = rng_.below(4);
      const Vec3 p{rng_.range(s.min_x + 6, s.max_x - 6), y, s.max_z};
      if (roll == 0) plan_.places.push_back(Place{PlaceKind::GroundWeapon, p, 0});
      if (roll == 1) plan_.places.push_back(Place{PlaceKind::AmmoBox, p, 0});
      const Vec3 q{s.min_x, y, rng_.range(s.min_z + 8, s.max_z - 8)};
      plan_.places.push_back(Place{PlaceKind::Breakable, q, rng_.range(0, 360)});
    }
    plan_.places.push_back(Place{PlaceKind::GroundWeapon, start + Vec3{0, 0, 3}, 0});
    plan_.places.push_back(Place{PlaceKind::AmmoBox, start + Vec3{0, 0, 5}, 0});
    // Waypoint loop vehicles: the avenue loop's spawn points, spread along it.
    const LanePath& loop = plan_.lane_paths.back();
    plan_.vehicle_loop = resampleLoop(loop.points, 40);
    for (int k = 0; k < 40; k += 10) {
      const Vec3 p = plan_.vehicle_loop[size_t(k)];
      const Vec3 q = plan_.vehicle_loop[size_t(k + 1)];
      plan_.places.push_back(Place{PlaceKind::VehicleSpawn, p, yawOf(glm::normalize(q - p))});
    }
  }

  // ---- props with behaviours ---------------------------------------------------------------
  // Doors, a fan and a turning sign near where the player starts, and a
  // shooting range in the park. Chosen by distance, not drawn: they leave
  // the random sequence (and so everything else in the city) as it was.
  void makeUtilities() {
    const float y = d_.kerb_height;
    Vec3 start{0.0f};
    for (const Place& p : plan_.places)
      if (p.kind == PlaceKind::PlayerStart) start = p.position;

    // Shop facades nearest the start: a door in the gap between the first
    // two shops' awnings (see the building kit: a shop is length / round(
    // length / 7.5) wide, its awning spans 5 % to 68 % of it from the
    // facade's start corner), the fan on the first one's upper floor.
    struct Facade {
      Vec3 door;
      Vec3 out;  // unit, towards the street
      Vec3 fan;
      float distance;
    };
    std::vector<Facade> facades;
    for (const Lot& lot : plan_.lots) {
      if (!lot.shop_front) continue;
      const float a = glm::radians(lot.yaw);
      const Vec3 out = glm::round(Vec3{std::sin(a), 0.0f, std::cos(a)});
      if (glm::length(out) < 0.5f) continue;  // not facing along an axis
      const float half_depth = out.x != 0.0f ? lot.footprint.width() * 0.5f : lot.footprint.depth() * 0.5f;
      const float length = out.x != 0.0f ? lot.footprint.depth() : lot.footprint.width();
      const float shops = std::max(1.0f, std::round(length / 7.5f));
      const float shop = length / shops;
      if (shops < 2.0f || shop < 7.0f) continue;  // the gap is 37 % of a shop: room for a 2.3 m door
      const Vec3 centre = lot.footprint.centre(y) + out * (half_depth + 0.02f);
      const Vec3 along = -rightOf(out);                         // from the facade's start corner
      const Vec3 corner = centre - along * (length * 0.5f);
      const Vec3 door = corner + along * (shop * 0.865f);       // middle of the first gap
      const Vec3 fan = corner + along * (shop * 1.4f) + Vec3{0, 5.6f, 0};
      facades.push_back({door, out, fan, glm::length(door - start)});
    }
    std::sort(facades.begin(), facades.end(), [](const Facade& a, const Facade& b) { return a.distance < b.distance; });
    for (size_t i = 0; i < facades.size() && i < 3; ++i)
      plan_.places.push_back(Place{PlaceKind::Door, facades[i].door, yawOf(facades[i].out)});
    if (!facades.empty())
      plan_.places.push_back(Place{PlaceKind::Fan, facades.front().fan, yawOf(facades.front().out)});

    // The sign stands on the start's sidewalk a few steps south of it (the
    // pick-ups lie to the north), where no tree crown or lamp meets its
    // turning board: the first spot along the sidewalk that is clear.
    for (const Place& p : plan_.places) {
      if (p.kind != PlaceKind::PlayerStart) continue;
      const float a = glm::radians(p.yaw);
      const Vec3 inward = -Vec3{std::sin(a), 0.0f, std::cos(a)};  // away from the avenue
      auto clear = [&](const Vec3& q) {
        for (const Furniture& f : plan_.furniture) {
          const float d = glm::length(Vec2(f.position.x - q.x, f.position.z - q.z));
          if (d < (f.kind == FurnitureKind::Tree ? kSignClearOfTrees : kSignClearOfFurniture)) return false;
        }
        return true;
      };
      Vec3 spot = p.position + Vec3{0, 0, -7};
      for (float step = 7.0f; step < 40.0f; step += 1.0f) {
        const Vec3 q = p.position + Vec3{0, 0, -step} + inward * (d_.sidewalk_width * 0.2f);
        if (clear(q)) {
          spot = q;
          break;
        }
      }
      plan_.places.push_back(Place{PlaceKind::Sign, spot, 0});
      break;
    }

    // The range: along the park's north side between its path and its pond,
    // facing south; trees in its way go.
    for (const Park& park : plan_.parks) {
      const float path_z = park.area.max_z - 10.0f;
      // The shooter stands 9 m in front of the targets, on dry ground.
      const float z = std::max(park.pond.max_z + 11.0f, path_z - 6.0f);
      const Vec3 centre{park.pond.centre().x, y, z};
      const Rect clear{centre.x - kRangeHalfLength - 3, centre.z - 12, centre.x + kRangeHalfLength + 3, centre.z + 3};
      std::erase_if(plan_.furniture, [&](const Furniture& f) {
        return f.kind == FurnitureKind::Tree && clear.contains(f.position.x, f.position.z);
      });
      plan_.places.push_back(Place{PlaceKind::TargetRange, centre, 180});
      break;
    }
  }
  static constexpr float kRangeHalfLength = 5.0f;  // m from the centre to each end post
  // m from the sign's pole: a street tree's crown is 1.7 m round, the board 1 m.
  static constexpr float kSignClearOfTrees = 3.2f, kSignClearOfFurniture = 1.5f;

  // `n` points along a closed polyline, evenly spaced by length, keeping its
  // corners sharp enough for a waypoint follower.
  static std::vector<Vec3> resampleLoop(const std::vector<Vec3>& pts, int n) {
    std::vector<float> cum{0};
    for (size_t i = 0; i < pts.size(); ++i) cum.push_back(cum.back() + glm::length(pts[(i + 1) % pts.size()] - pts[i]));
    const float total = cum.back();
    std::vector<Vec3> out;
    size_t seg = 0;
    for (int k = 0; k < n; ++k) {
      const float s = total * float(k) / float(n);
      while (seg + 1 < cum.size() - 1 && cum[seg + 1] < s) ++seg;
      const float f = (s - cum[seg]) / std::max(1e-6f, cum[seg + 1] - cum[seg]);
      out.push_back(glm::mix(pts[seg], pts[(seg + 1) % pts.size()], f));
    }
    return out;
  }

  void makeSectors() {
    const float s = plan_.sector_size;
    const int n = int(std::ceil(plan_.size / s));
    const float origin = -float(n) * s * 0.5f;
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c)
        plan_.sectors.push_back(Sector{c, r, {origin + float(c) * s, origin + float(r) * s,
                                              origin + float(c + 1) * s, origin + float(r + 1) * s}});
  }

  struct PairLess {
    bool operator()(const std::pair<int, int>& a, const std::pair<int, int>& b) const { return a < b; }
  };

  const CityDescription& d_;
  Rng rng_;
  CityPlan plan_;
  RoadProfile street_, avenue_;
  std::vector<float> line_x_, row_z_;
  std::map<std::pair<int, int>, int, PairLess> vertical_, horizontal_;  // (line, row) -> road
  Rect ring_;
  std::vector<float> waterfront_gaps_;
};

}  // namespace

int CityPlan::sectorAt(float x, float z) const {
  if (sectors.empty()) return -1;
  const int n = int(std::lround(std::sqrt(double(sectors.size()))));
  const float origin = -float(n) * sector_size * 0.5f;
  const int c = std::clamp(int(std::floor((x - origin) / sector_size)), 0, n - 1);
  const int r = std::clamp(int(std::floor((z - origin) / sector_size)), 0, n - 1);
  return r * n + c;
}

CityPlan generateCity(const CityDescription& description, uint64_t seed) {
  return Builder(description, seed).build();
}

CityDescription defaultCityDescription() {
  CityDescription d;
  d.districts = {
      {District::Downtown, 3, 3, 6, 6, 24, 70, 0.5f},
      {District::Commercial, 2, 1, 7, 2, 12, 30, 0.7f},
      {District::Industrial, 0, 0, 1, 3, 8, 16, 0.05f},
      {District::Waterfront, 2, 0, 8, 0, 9, 22, 0.5f},
  };
  d.landmarks = {{"Tower", 4, 5, 140, BuildingStyle::Tower}, {"Offices", 6, 6, 95, BuildingStyle::Office}};
  d.overrides = {{1, 7, BlockKind::Buildings, true}, {7, 4, BlockKind::Buildings, true}};
  return d;
}

}  // namespace engine::city
