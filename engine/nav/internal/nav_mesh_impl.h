#pragma once
// Detour objects behind NavMesh (inside the nav module only).
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "engine/nav/nav_mesh.h"

namespace engine {

struct NavMesh::Impl {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  ~Impl() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
  }
};

namespace nav_detail {
// Max search nodes of one query; long city paths cross thousands of polygons.
inline constexpr int kQueryNodes = 8192;

inline dtQueryFilter filterFor(NavAreaMask mask) {
  dtQueryFilter f;
  f.setIncludeFlags(mask.bits);
  f.setExcludeFlags(0);
  return f;
}
}  // namespace nav_detail

}  // namespace engine
