#pragma once
// A baked navigation mesh and the queries drivers and agents run on it. Made
// by NavBaker (see nav_bake.h); read on the game thread only (the query state
// inside is not shared between threads).
//
// Every query takes an area mask: polygons whose area is not in it are
// neither entered nor snapped to. Points off the mesh are first moved to the
// nearest polygon within the search extents (half sizes, world units).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/nav/nav_types.h"
#include "engine/physics/debug_draw.h"

namespace engine {

enum class NavPathStatus : uint8_t {
  Complete,  // the corners end at the destination
  Partial,   // the destination cannot be reached; the corners end as near as the mesh goes
  Invalid,   // start or end is not near the mesh
};

struct NavPath {
  NavPathStatus status = NavPathStatus::Invalid;
  // Start, every turn, and the end, on the mesh surface: a corridor of straight
  // segments a driver can follow.
  std::vector<Vec3> corners;
  // Sum of the segment lengths, world units.
  float length() const;
};

struct NavRaycastHit {
  bool hit = false;       // a mesh edge stopped the ray before its end
  Vec3 point{0.0f};       // where it stopped (the end when nothing was hit)
  Vec3 normal{0.0f};      // of the edge that stopped it, horizontal
  float fraction = 1.0f;  // 0..1 along from -> to
};

class NavMesh {
 public:
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  // Straight path from `from` to `to`. At most `max_corners` corners.
  NavPath findPath(const Vec3& from, const Vec3& to, NavAreaMask mask = NavAreaMask::all(),
                   int max_corners = 512) const;
  // The nearest point of the mesh to `p` inside the box p +/- extents; false
  // when there is none.
  bool nearestPoint(const Vec3& p, Vec3& out, NavAreaMask mask = NavAreaMask::all(),
                    const Vec3& extents = Vec3(2.0f, 4.0f, 2.0f)) const;
  // Walks a straight line over the mesh surface from `from` (snapped to the
  // mesh) toward `to`, as a car or person would move: it stops at the first
  // edge it cannot cross.
  NavRaycastHit raycast(const Vec3& from, const Vec3& to, NavAreaMask mask = NavAreaMask::all()) const;

  int tileCount() const;
  int polygonCount() const;
  // Key of the geometry and settings it was baked from.
  uint64_t key() const { return key_; }

  // Polygon outlines: boundary edges (bright) and inner edges (dim), lifted a
  // little above the surface so they are not hidden by it.
  void appendDebugLines(std::vector<DebugLine>& out) const;

  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  friend class NavBaker;
  NavMesh(std::unique_ptr<Impl> impl, uint64_t key);
  std::unique_ptr<Impl> impl_;
  uint64_t key_ = 0;
};

namespace nav_debug_colors {
inline constexpr Color kBoundary{0.1f, 0.8f, 0.9f};
inline constexpr Color kInnerEdge{0.1f, 0.4f, 0.45f};
inline constexpr Color kDrivableEdge{0.9f, 0.6f, 0.1f};
inline constexpr Color kAgentPath{1.0f, 1.0f, 0.2f};
inline constexpr Color kAgent{1.0f, 0.3f, 0.3f};
}  // namespace nav_debug_colors

}  // namespace engine
