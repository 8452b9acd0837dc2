// The city's static collision geometry, merged per sector: the triangles of
// roads, walkable ground, buildings and props, each clipped or bucketed into
// the 100 m sector it lies in.
#include <algorithm>
#include <cmath>

#include "engine/city/city_objects.h"

namespace engine::city {
namespace {

void addQuad(CollisionMesh& m, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
  // a b c d counter-clockwise seen from the side the face looks to.
  const uint32_t base = uint32_t(m.vertices.size());
  m.vertices.insert(m.vertices.end(), {a, b, c, d});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// A flat top facing up at height y.
void addTop(CollisionMesh& m, const Rect& r, float y) {
  if (r.width() <= 0.001f || r.depth() <= 0.001f) return;
  addQuad(m, {r.min_x, y, r.min_z}, {r.min_x, y, r.max_z}, {r.max_x, y, r.max_z}, {r.max_x, y, r.min_z});
}

// A closed box from its eight corners: bottom 0..3 and top 4..7, in the
// order min x min z, min x max z, max x max z, max x min z. Every face is
// wound to face out of the box: rays hit mesh triangles from the front only,
// so a camera, a bullet or a wall probe outside a building meets its walls.
void addBoxCorners(CollisionMesh& m, const Vec3 c[8]) {
  addQuad(m, c[4], c[5], c[6], c[7]);  // top
  addQuad(m, c[0], c[3], c[2], c[1]);  // bottom
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    addQuad(m, c[i], c[j], c[j + 4], c[i + 4]);
  }
}

void addBox(CollisionMesh& m, const Vec3& lo, const Vec3& hi) {
  const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z},
                     {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}};
  addBoxCorners(m, c);
}

// A box of `size` standing on `foot`, turned by `yaw` degrees about +Y.
void addStandingBox(CollisionMesh& m, const Vec3& foot, const Vec3& size, float yaw) {
  const float s = std::sin(glm::radians(yaw)), co = std::cos(glm::radians(yaw));
  const Vec3 fwd{s, 0, co}, right{co, 0, -s};
  const Vec3 hx = right * (size.x * 0.5f), hz = fwd * (size.z * 0.5f), up{0, size.y, 0};
  const Vec3 b[4] = {foot - hx - hz, foot - hx + hz, foot + hx + hz, foot + hx - hz};
  const Vec3 c[8] = {b[0], b[1], b[2], b[3], b[0] + up, b[1] + up, b[2] + up, b[3] + up};
  addBoxCorners(m, c);
}

bool clip(const Rect& r, const Rect& by, Rect& out) {
  out = {std::max(r.min_x, by.min_x), std::max(r.min_z, by.min_z), std::min(r.max_x, by.max_x),
         std::min(r.max_z, by.max_z)};
  return out.width() > 0.001f && out.depth() > 0.001f;
}

// `area` minus the footprints, as rectangles: the grid of every footprint
// edge, cells inside no footprint, merged along x.
std::vector<Rect> openGround(const Rect& area, const std::vector<Rect>& holes) {
  if (holes.empty()) return {area};
  std::vector<float> xs{area.min_x, area.max_x}, zs{area.min_z, area.max_z};
  for (const Rect& h : holes) {
    xs.insert(xs.end(), {std::clamp(h.min_x, area.min_x, area.max_x), std::clamp(h.max_x, area.min_x, area.max_x)});
    zs.insert(zs.end(), {std::clamp(h.min_z, area.min_z, area.max_z), std::clamp(h.max_z, area.min_z, area.max_z)});
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(zs.begin(), zs.end());
  zs.erase(std::unique(zs.begin(), zs.end()), zs.end());
  std::vector<Rect> out;
  for (size_t j = 0; j + 1 < zs.size(); ++j) {
    const float cz = (zs[j] + zs[j + 1]) * 0.5f;
    size_t run = SIZE_MAX;
    for (size_t i = 0; i + 1 <= xs.size(); ++i) {
      bool open = false;
      if (i + 1 < xs.size()) {
        const float cx = (xs[i] + xs[i + 1]) * 0.5f;
        open = true;
        for (const Rect& h : holes)
          if (h.contains(cx, cz)) open = false;
      }
      if (open && run == SIZE_MAX) run = i;
      if (!open && run != SIZE_MAX) {
        out.push_back({xs[run], zs[j], xs[i], zs[j + 1]});
        run = SIZE_MAX;
      }
    }
  }
  return out;
}

Vec3 propSize(FurnitureKind k) {
  switch (k) {
    case FurnitureKind::Lamp: return {0.3f, 5.5f, 0.3f};
    case FurnitureKind::Tree: return {0.5f, 3.0f, 0.5f};  // the trunk; leaves do not block
    case FurnitureKind::Bench: return {1.8f, 0.9f, 0.6f};
    case FurnitureKind::Bin: return {0.6f, 1.0f, 0.6f};
    case FurnitureKind::Hydrant: return {0.4f, 0.8f, 0.4f};
    case FurnitureKind::Barrier: return {2.0f, 1.0f, 0.4f};
    case FurnitureKind::TrafficLight: return {0.3f, 4.2f, 0.3f};
  }
  return {0.5f, 1.0f, 0.5f};
}

}  // namespace

std::vector<SectorMeshes> sectorMeshes(const CityPlan& plan) {
  std::vector<SectorMeshes> out(plan.sectors.size());
  const float kh = plan.kerb_height;
  // Rectangles spread over the sectors they overlap.
  auto spread = [&](const Rect& r, auto&& emit) {
    for (size_t s = 0; s < plan.sectors.size(); ++s) {
      Rect c;
      if (clip(r, plan.sectors[s].bounds, c)) emit(out[s], c);
    }
  };
  auto road = [&](SectorMeshes& m, const Rect& c) { addTop(m.roads, c, 0.0f); };
  for (const Road& r : plan.roads) {
    const float hw = r.width * 0.5f;
    const Rect rect = r.start.x == r.end.x
                          ? Rect{r.start.x - hw, std::min(r.start.z, r.end.z), r.start.x + hw, std::max(r.start.z, r.end.z)}
                          : Rect{std::min(r.start.x, r.end.x), r.start.z - hw, std::max(r.start.x, r.end.x), r.start.z + hw};
    spread(rect, road);
  }
  for (const Intersection& in : plan.intersections) spread(in.area, road);

  // Blocks: the open ground at kerb height and the kerb faces round them.
  std::vector<std::vector<Rect>> holes(plan.blocks.size());
  for (const Lot& l : plan.lots)
    if (l.block >= 0) holes[size_t(l.block)].push_back(l.footprint);
  auto walk = [&](SectorMeshes& m, const Rect& c) { addTop(m.walkable, c, kh); };
  for (size_t bi = 0; bi < plan.blocks.size(); ++bi) {
    const Block& b = plan.blocks[bi];
    if (b.kind == BlockKind::Waterfront) continue;  // the quay below
    for (const Rect& g : openGround(b.area, holes[bi])) spread(g, walk);
  }
  for (const Sidewalk& s : plan.sidewalks)
    if (s.block < 0) spread(s.area, walk);
  for (const Waterfront& w : plan.waterfronts) spread(w.promenade, walk);
  for (const Rect& v : plan.verges) spread(v, walk);
  // Kerb faces, looking out to the road, bucketed by their middle.
  for (const Kerb& k : plan.kerbs) {
    const Vec3 mid = (k.a + k.b) * 0.5f;
    const int s = plan.sectorAt(mid.x, mid.z);
    if (s < 0) continue;
    CollisionMesh& m = out[size_t(s)].walkable;
    // Both faces: which side is the road depends on the run; a double face is cheap.
    const Vec3 a = k.a, b = k.b, up{0, k.height, 0};
    addQuad(m, a, a + up, b + up, b);
    addQuad(m, b, b + up, a + up, a);
  }
  // Ramps: a wedge rising from its foot.
  for (const Ramp& r : plan.ramps) {
    const int s = plan.sectorAt(r.position.x, r.position.z);
    if (s < 0) continue;
    CollisionMesh& m = out[size_t(s)].walkable;
    const float sy = std::sin(glm::radians(r.yaw)), cy = std::cos(glm::radians(r.yaw));
    const Vec3 fwd{sy, 0, cy}, right{cy, 0, -sy};
    const Vec3 hw = right * (r.width * 0.5f), top{0, r.height, 0};
    const Vec3 f0 = r.position - hw, f1 = r.position + hw;
    const Vec3 b0 = f0 + fwd * r.length, b1 = f1 + fwd * r.length;
    addQuad(m, f0, b0 + top, b1 + top, f1);  // slope
    addQuad(m, b0, b1, b1 + top, b0 + top);  // back wall
    const uint32_t base = uint32_t(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {f0, b0, b0 + top, f1, b1 + top, b1});
    m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base + 3, base + 5, base + 4});
  }
  // Buildings: one closed box per lot, from the road level up.
  for (const Lot& l : plan.lots) {
    const Vec3 c = l.footprint.centre();
    const int s = plan.sectorAt(c.x, c.z);
    if (s < 0) continue;
    addBox(out[size_t(s)].buildings, {l.footprint.min_x, 0, l.footprint.min_z},
           {l.footprint.max_x, l.height, l.footprint.max_z});
  }
  for (const Furniture& f : plan.furniture) {
    const int s = plan.sectorAt(f.position.x, f.position.z);
    if (s >= 0) addStandingBox(out[size_t(s)].props, f.position, propSize(f.kind), f.yaw);
  }
  for (const ParkedCar& c : plan.parked_cars) {
    const int s = plan.sectorAt(c.position.x, c.position.z);
    if (s >= 0) addStandingBox(out[size_t(s)].props, c.position + Vec3{0, 0.25f, 0}, {1.8f, 1.2f, 4.2f}, c.yaw);
  }
  return out;
}

}  // namespace engine::city
