#pragma once
// Plain data of the navigation module: area kinds, bake settings and the input
// geometry of a bake. No Recast or Detour type appears here.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// What a polygon of the navigation mesh is for. Obstacle geometry blocks but
// never becomes walkable itself (roofs of buildings, walls).
enum class NavArea : uint8_t {
  Obstacle = 0,
  Walkable = 1,  // pavements, squares, parks: people
  Drivable = 2,  // roads: cars, and people may cross them
};

// A set of areas for queries and agents: bit (1 << area).
struct NavAreaMask {
  uint16_t bits = 0xffff;

  static constexpr NavAreaMask all() { return {0xffff}; }
  static constexpr NavAreaMask of(NavArea a) { return {uint16_t(1u << uint8_t(a))}; }
  constexpr NavAreaMask operator|(NavAreaMask o) const { return {uint16_t(bits | o.bits)}; }
  constexpr bool has(NavArea a) const { return (bits >> uint8_t(a)) & 1u; }
  bool operator==(const NavAreaMask&) const = default;
};

// How a navigation mesh is baked. Distances in world units (metres), angles
// in degrees. Every field goes into the cache key.
struct NavBakeSettings {
  float cell_size = 0.3f;       // horizontal voxel size; smaller is finer and slower
  float cell_height = 0.2f;     // vertical voxel size
  float agent_radius = 0.5f;    // the mesh keeps this far from walls
  float agent_height = 2.0f;    // clearance needed under overhangs
  float agent_max_climb = 0.4f; // kerbs and steps up to this height are crossed
  float agent_max_slope = 45.0f;// steeper ground is not walkable
  int tile_size = 128;          // cells along a tile's side
  float region_min_size = 8.0f; // cells^(1/2): smaller islands are dropped
  float region_merge_size = 20.0f;
  float edge_max_length = 12.0f;   // world units; 0 keeps edges as long as they come
  float edge_max_error = 1.3f;     // cells: how far the outline may leave the voxels
  float detail_sample_distance = 6.0f;  // cells; 0 builds no height detail
  float detail_sample_max_error = 1.0f; // cell heights
  // Watershed gives the best polygons on open ground; monotone bakes faster.
  enum class Partition : uint8_t { Watershed, Monotone } partition = Partition::Watershed;
  int threads = 0;  // worker threads for a bake; 0: hardware threads - 1 (at least 1)
};

// A solid convex obstacle: everything between min_y and max_y above its
// footprint is blocked. Triangles alone only block at their surfaces, so the
// inside of a closed building would count as open ground under its roof.
struct NavVolume {
  std::vector<Vec2> footprint;  // convex outline on the ground plane (x, z), counter-clockwise
  float min_y = 0.0f, max_y = 0.0f;
};

// World-space triangles to bake, each with the area it becomes when its slope
// allows (steeper triangles of a surface become obstacles), and solid
// obstacle volumes. Where two surfaces meet within the climb height, the
// higher area id wins: a road laid on the ground stays a road, and so would a
// kerb-high pavement slab laid on top of a road (lay pavements beside roads).
struct NavGeometry {
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;  // three per triangle
  std::vector<NavArea> areas;     // one per triangle
  std::vector<NavVolume> volumes;

  size_t triangleCount() const { return areas.size(); }
  bool empty() const { return areas.empty(); }
  void clear();

  // A box of full size `size` centred on `center`, turned by `rotation`: its
  // twelve triangles, wound so the outside faces are front faces.
  // An obstacle box is also a solid volume.
  void addBox(const Vec3& center, const Vec3& size, const Quat& rotation, NavArea area);
  // A solid obstacle: the convex hull of the points seen from above, from
  // their lowest to their highest point.
  void addVolume(const std::vector<Vec3>& points);
  // Triangles of a mesh given in local space, carried into the world by `to_world`.
  void addMesh(const std::vector<Vec3>& local_vertices, const std::vector<uint32_t>& indices,
               const Mat4& to_world, NavArea area);
  // A flat rectangle facing up, from min.xz to max.xz at height y.
  void addQuad(float min_x, float min_z, float max_x, float max_z, float y, NavArea area);

  void bounds(Vec3& min, Vec3& max) const;
  // FNV-1a over vertices, indices and areas; equal geometry gives equal keys.
  uint64_t hash() const;
};

// Key of a bake result on disk: geometry and every setting (threads aside,
// which do not change the result).
uint64_t navBakeKey(const NavGeometry& geometry, const NavBakeSettings& settings);

}  // namespace engine
