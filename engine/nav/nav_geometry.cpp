/*
 * Collects world-space triangles for the navigation bake and reduces them, together with the bake
 * settings, to a 64-bit key. The add methods append to shared arrays, keeping one area per three
 * indices and offsetting new indices by the vertex count found on entry. Obstacle boxes also leave
 * a volume: a convex footprint in x and z with a height range. The hash runs over raw bytes in
 * sequence, so the same shapes added in another order give another key.
 */
#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/nav/nav_types.h"

namespace engine {

namespace {

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

struct Fnv {
  uint64_t h = kFnvOffset;
  void bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
  }
  // Hashes the object's memory as it lies, so T should have no padding, whose bytes are not
  // defined.
  template <class T>
  void value(const T& v) {
    bytes(&v, sizeof v);
  }
};

// Appends triangle (a, b, c) turned so its normal points away from `inside`.
void addOutward(NavGeometry& g, uint32_t a, uint32_t b, uint32_t c, const Vec3& inside, NavArea area) {
  const Vec3& pa = g.vertices[a];
  const Vec3 n = glm::cross(g.vertices[b] - pa, g.vertices[c] - pa);
  const Vec3 centroid = (pa + g.vertices[b] + g.vertices[c]) / 3.0f;
  // For an unrotated box of half size 1, the first -x triangle has normal (4, 0, 0) and its
  // centroid at x = -1 from the centre. The dot product is -4, so b and c swap.
  if (glm::dot(n, centroid - inside) < 0.0f) std::swap(b, c);
  g.indices.insert(g.indices.end(), {a, b, c});
  g.areas.push_back(area);
}

}  // namespace

void NavGeometry::clear() {
  volumes.clear();
  vertices.clear();
  indices.clear();
  areas.clear();
}

void NavGeometry::addBox(const Vec3& center, const Vec3& size, const Quat& rotation, NavArea area) {
  const uint32_t base = uint32_t(vertices.size());
  const Vec3 h = size * 0.5f;
  for (int i = 0; i < 8; ++i) {
    // Bit 0 of i picks the side in x, bit 1 in y, bit 2 in z: corner 5 is (+x, -y, +z). The face
    // table depends on this numbering.
    const Vec3 local((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    vertices.push_back(center + rotation * local);
  }
  // Faces as corner bits: each face fixes one axis bit.
  static constexpr uint32_t kFaces[6][4] = {
      {0, 2, 6, 4}, {1, 3, 7, 5},  // -x, +x
      {0, 1, 5, 4}, {2, 3, 7, 6},  // -y, +y
      {0, 1, 3, 2}, {4, 5, 7, 6},  // -z, +z
  };
  for (const auto& f : kFaces) {
    addOutward(*this, base + f[0], base + f[1], base + f[2], center, area);
    addOutward(*this, base + f[0], base + f[2], base + f[3], center, area);
  }
  if (area == NavArea::Obstacle) addVolume(std::vector<Vec3>(vertices.begin() + base, vertices.end()));
}

void NavGeometry::addVolume(const std::vector<Vec3>& points) {
  if (points.size() < 3) return;
  NavVolume v;
  v.min_y = v.max_y = points[0].y;
  std::vector<Vec2> p;
  for (const Vec3& q : points) {
    // The footprint lies in the ground plane, so the y of a Vec2 holds world z.
    p.emplace_back(q.x, q.z);
    v.min_y = std::min(v.min_y, q.y);
    v.max_y = std::max(v.max_y, q.y);
  }
  // Andrew's monotone chain: lower then upper hull, counter-clockwise.
  std::sort(p.begin(), p.end(), [](const Vec2& a, const Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](const Vec2& o, const Vec2& a, const Vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  std::vector<Vec2> hull(2 * p.size());
  size_t k = 0;
  // Popping on <= 0 also drops repeated points and points along a straight edge, so an upright
  // box, whose 8 corners fall on 4 spots, keeps 4.
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0.0f) --k;
    hull[k++] = p[i];
  }
  // The bound t stops the upper chain from popping points of the finished lower one.
  for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0.0f) --k;
    hull[k++] = p[i - 1];
  }
  // The upper chain ends on the starting point again, so the last entry is dropped: k = 5 leaves 4
  // corners.
  hull.resize(k > 0 ? k - 1 : 0);
  if (hull.size() < 3) return;  // flat from above: nothing to fill
  v.footprint = std::move(hull);
  volumes.push_back(std::move(v));
}

void NavGeometry::addMesh(const std::vector<Vec3>& local_vertices, const std::vector<uint32_t>& idx,
                          const Mat4& to_world, NavArea area) {
  const uint32_t base = uint32_t(vertices.size());
  for (const Vec3& v : local_vertices) vertices.push_back(Vec3(to_world * Vec4(v, 1.0f)));
  // A mirroring transform turns the winding over; keep normals pointing the
  // same way as in the mesh.
  const bool mirrored = glm::determinant(Mat4(to_world)) < 0.0f;
  // A triangle with an index out of range is skipped along with its area, which keeps the two
  // arrays in step. One or two spare indices at the end are ignored.
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    if (idx[t] >= local_vertices.size() || idx[t + 1] >= local_vertices.size() ||
        idx[t + 2] >= local_vertices.size())
      continue;
    if (mirrored)
      indices.insert(indices.end(), {base + idx[t], base + idx[t + 2], base + idx[t + 1]});
    else
      indices.insert(indices.end(), {base + idx[t], base + idx[t + 1], base + idx[t + 2]});
    areas.push_back(area);
  }
}

// Expects min below max on both axes: the normal is (0, dx * dz, 0), which points down if just one
// pair is reversed.
void NavGeometry::addQuad(float min_x, float min_z, float max_x, float max_z, float y, NavArea area) {
  const uint32_t base = uint32_t(vertices.size());
  vertices.insert(vertices.end(), {Vec3(min_x, y, min_z), Vec3(min_x, y, max_z),
                                   Vec3(max_x, y, max_z), Vec3(max_x, y, min_z)});
  // Normal (v1 - v0) x (v2 - v0) points up.
  indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  areas.insert(areas.end(), {area, area});
}

void NavGeometry::bounds(Vec3& min, Vec3& max) const {
  min = Vec3(std::numeric_limits<float>::max());
  max = Vec3(-std::numeric_limits<float>::max());
  for (uint32_t i : indices) {
    min = glm::min(min, vertices[i]);
    max = glm::max(max, vertices[i]);
  }
  if (indices.empty()) min = max = Vec3(0.0f);
  // Volumes widen the height range only; x and z come from the triangles alone.
  for (const NavVolume& v : volumes) {
    min.y = std::min(min.y, v.min_y);
    max.y = std::max(max.y, v.max_y);
  }
}

uint64_t NavGeometry::hash() const {
  Fnv f;
  // Counts go in ahead of their arrays, so bytes moving from one array to the next change the
  // hash. Areas need no count, being one per triangle.
  f.value(uint64_t(vertices.size()));
  f.bytes(vertices.data(), vertices.size() * sizeof(Vec3));
  f.value(uint64_t(indices.size()));
  f.bytes(indices.data(), indices.size() * sizeof(uint32_t));
  f.bytes(areas.data(), areas.size() * sizeof(NavArea));
  f.value(uint64_t(volumes.size()));
  for (const NavVolume& v : volumes) {
    f.value(uint64_t(v.footprint.size()));
    f.bytes(v.footprint.data(), v.footprint.size() * sizeof(Vec2));
    f.value(v.min_y);
    f.value(v.max_y);
  }
  return f.h;
}

// Fields are hashed one by one, so padding in the settings struct cannot alter the key. A new
// setting that affects the mesh must be added here, or a mesh cached under another value would be
// reused. The thread count stays out because the result does not depend on it.
uint64_t navBakeKey(const NavGeometry& geometry, const NavBakeSettings& s) {
  Fnv f;
  // Bumped whenever the bake itself changes what it makes from the same input.
  constexpr uint32_t kBakeVersion = 1;
  f.value(kBakeVersion);
  f.value(geometry.hash());
  for (float v : {s.cell_size, s.cell_height, s.agent_radius, s.agent_height, s.agent_max_climb,
                  s.agent_max_slope, s.region_min_size, s.region_merge_size, s.edge_max_length,
                  s.edge_max_error, s.detail_sample_distance, s.detail_sample_max_error})
    f.value(v);
  f.value(s.tile_size);
  f.value(s.partition);
  return f.h;
}

}  // namespace engine
