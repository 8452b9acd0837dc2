/*
 * Answers path, nearest-point and ray queries on a Detour mesh, and turns its polygons into debug
 * lines. Each query builds a filter from the area mask and snaps its starting position to a
 * polygon before doing anything else; a polygon reference of 0 means nothing was in reach. The
 * queries share one dtNavMeshQuery, which holds working state even though the methods are const,
 * so they must not run at the same time. Counting and drawing read the mesh's tile slots directly.
 */
#include "engine/nav/nav_mesh.h"

#include <cfloat>

#include <DetourCommon.h>

#include "engine/nav/internal/nav_mesh_impl.h"

namespace engine {

namespace {

constexpr int kMaxPathPolys = 4096;
const Vec3 kPathExtents(2.0f, 4.0f, 2.0f);

}  // namespace

float NavPath::length() const {
  float sum = 0.0f;
  // Starting at 1 makes an empty path or a lone corner 0 long. Corners (0,0,0), (3,0,4), (3,0,10)
  // give 5 + 6 = 11.
  for (size_t i = 1; i < corners.size(); ++i) sum += glm::distance(corners[i - 1], corners[i]);
  return sum;
}

NavMesh::NavMesh(std::unique_ptr<Impl> impl, uint64_t key) : impl_(std::move(impl)), key_(key) {}
// Defined here because the header only declares Impl, and unique_ptr needs the complete type to
// delete it.
NavMesh::~NavMesh() = default;

NavPath NavMesh::findPath(const Vec3& from, const Vec3& to, NavAreaMask mask, int max_corners) const {
  NavPath out;
  dtNavMeshQuery& q = *impl_->query;
  const dtQueryFilter filter = nav_detail::filterFor(mask);
  // Both references start at 0, so a search that finds nothing leaves the path Invalid. Passing
  // &from.x relies on Vec3 being three floats in a row.
  dtPolyRef start = 0, end = 0;
  float start_pos[3], end_pos[3];
  q.findNearestPoly(&from.x, &kPathExtents.x, &filter, &start, start_pos);
  q.findNearestPoly(&to.x, &kPathExtents.x, &filter, &end, end_pos);
  if (!start || !end) return out;

  std::vector<dtPolyRef> polys(kMaxPathPolys);
  int count = 0;
  const dtStatus s = q.findPath(start, end, start_pos, end_pos, &filter, polys.data(), &count,
                                kMaxPathPolys);
  if (dtStatusFailed(s) || count == 0) return out;
  // When the goal cannot be reached, Detour still succeeds and returns the way to the closest
  // polygon it found, so the last polygon has to be compared with the goal's.
  const bool partial = polys[count - 1] != end || dtStatusDetail(s, DT_PARTIAL_RESULT);
  if (polys[count - 1] != end) {
    // Head for the point of the last reached polygon nearest the destination.
    q.closestPointOnPoly(polys[count - 1], end_pos, end_pos, nullptr);
  }

  // At least two corners, to leave room for the start and the end.
  max_corners = std::max(2, max_corners);
  std::vector<float> corners(size_t(max_corners) * 3);
  int ncorners = 0;
  q.findStraightPath(start_pos, end_pos, polys.data(), count, corners.data(), nullptr, nullptr,
                     &ncorners, max_corners);
  out.corners.reserve(size_t(ncorners));
  for (int i = 0; i < ncorners; ++i)
    out.corners.emplace_back(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
  out.status = out.corners.empty() ? NavPathStatus::Invalid
               : partial           ? NavPathStatus::Partial
                                   : NavPathStatus::Complete;
  return out;
}

bool NavMesh::nearestPoint(const Vec3& p, Vec3& out, NavAreaMask mask, const Vec3& extents) const {
  const dtQueryFilter filter = nav_detail::filterFor(mask);
  dtPolyRef ref = 0;
  float nearest[3];
  // A search with nothing in the box still counts as success, so the reference is tested too.
  // `out` is left alone on failure.
  if (dtStatusFailed(impl_->query->findNearestPoly(&p.x, &extents.x, &filter, &ref, nearest)) || !ref)
    return false;
  out = Vec3(nearest[0], nearest[1], nearest[2]);
  return true;
}

NavRaycastHit NavMesh::raycast(const Vec3& from, const Vec3& to, NavAreaMask mask) const {
  NavRaycastHit hit;
  hit.point = to;
  dtNavMeshQuery& q = *impl_->query;
  const dtQueryFilter filter = nav_detail::filterFor(mask);
  dtPolyRef start = 0;
  float start_pos[3];
  q.findNearestPoly(&from.x, &kPathExtents.x, &filter, &start, start_pos);
  if (!start) {
    // Not on the mesh: blocked where it stands.
    hit.hit = true;
    hit.point = from;
    hit.fraction = 0.0f;
    return hit;
  }
  float t = 0.0f, normal[3] = {0, 0, 0};
  dtPolyRef path[kMaxPathPolys];
  int count = 0;
  q.raycast(start, start_pos, &to.x, &filter, &t, normal, path, &count, kMaxPathPolys);
  const Vec3 s(start_pos[0], start_pos[1], start_pos[2]);
  // Detour sets t to a huge value when the ray gets to its end, so only t below 1 is a hit;
  // otherwise the defaults and `to` stand.
  if (t < 1.0f) {
    hit.hit = true;
    hit.fraction = t;
    // Measured from the snapped start, not from `from`: with s at x = 0, `to` at x = 10 and t =
    // 0.25, the point is at x = 2.5.
    hit.point = s + (to - s) * t;
    hit.normal = Vec3(normal[0], normal[1], normal[2]);
  }
  // Put the point on the surface of the polygon it ended in.
  if (count > 0) {
    float h = 0.0f;
    // The ray is traced in x and z only, so the height has to be looked up; if that fails, the
    // interpolated y stays.
    if (dtStatusSucceed(q.getPolyHeight(path[count - 1], &hit.point.x, &h))) hit.point.y = h;
  }
  return hit;
}

int NavMesh::tileCount() const {
  int n = 0;
  const dtNavMesh& m = *impl_->mesh;
  for (int i = 0; i < m.getMaxTiles(); ++i) {
    const dtMeshTile* t = m.getTile(i);
    // The mesh has a fixed number of slots, and an unused one has no header.
    if (t && t->header) ++n;
  }
  return n;
}

int NavMesh::polygonCount() const {
  int n = 0;
  const dtNavMesh& m = *impl_->mesh;
  for (int i = 0; i < m.getMaxTiles(); ++i) {
    const dtMeshTile* t = m.getTile(i);
    // Includes off-mesh connections, which Detour stores as polygons and appendDebugLines leaves
    // out.
    if (t && t->header) n += t->header->polyCount;
  }
  return n;
}

void NavMesh::appendDebugLines(std::vector<DebugLine>& out) const {
  constexpr float kLift = 0.05f;  // above the surface, so the ground does not hide the lines
  const dtNavMesh& m = *impl_->mesh;
  for (int ti = 0; ti < m.getMaxTiles(); ++ti) {
    const dtMeshTile* tile = m.getTile(ti);
    if (!tile || !tile->header) continue;
    for (int pi = 0; pi < tile->header->polyCount; ++pi) {
      const dtPoly& p = tile->polys[pi];
      if (p.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      const bool drivable = p.getArea() == uint8_t(NavArea::Drivable);
      for (int j = 0; j < p.vertCount; ++j) {
        // 0 means no neighbour, DT_EXT_LINK marks an edge on the tile border, and other values are
        // the neighbour's index plus one. Polygon 3 with value 2 borders polygon 1, which has
        // already drawn the edge.
        const unsigned short nei = p.neis[j];
        const bool boundary = nei == 0;
        // Inner edges between two polygons of the tile are drawn once.
        if (!boundary && !(nei & DT_EXT_LINK) && int(nei - 1) < pi) continue;
        const float* a = &tile->verts[p.verts[j] * 3];
        // The modulo joins the last vertex back to the first to close the outline.
        const float* b = &tile->verts[p.verts[(j + 1) % p.vertCount] * 3];
        const Color c = boundary ? (drivable ? nav_debug_colors::kDrivableEdge : nav_debug_colors::kBoundary)
                                 : nav_debug_colors::kInnerEdge;
        out.push_back(DebugLine{Vec3(a[0], a[1] + kLift, a[2]), Vec3(b[0], b[1] + kLift, b[2]), c});
      }
    }
  }
}

}  // namespace engine
