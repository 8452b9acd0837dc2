#include "engine/render/mesh.h"

#include <limits>

namespace engine {

void Mesh::computeBounds() {
  if (vertices.empty()) {
    bounds = {};
    return;
  }
  Vec3 lo(std::numeric_limits<float>::max());
  Vec3 hi(-std::numeric_limits<float>::max());
  for (const Vertex& v : vertices) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  bounds = {lo, hi};
}

uint32_t Mesh::nextId() {
  static std::atomic<uint32_t> next{1};
  return next.fetch_add(1);
}

}  // namespace engine
