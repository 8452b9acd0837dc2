/*
 * Computes mesh bounds, hands out mesh ids and cuts submesh ranges to what the index list really
 * holds.
 */
#include "engine/render/mesh.h"

#include <algorithm>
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

Submesh Mesh::submesh(size_t i) const {
  const uint32_t total = uint32_t(indices.size() / 3 * 3);
  if (submeshes.empty()) return i == 0 ? Submesh{0, total} : Submesh{};
  if (i >= submeshes.size()) return {};
  const Submesh& s = submeshes[i];
  // With 10 indices total is 9, so a range starting at 6 with count 6 is cut to 3.
  const uint32_t first = std::min(s.first_index, total);
  return {first, std::min(s.index_count / 3 * 3, (total - first) / 3 * 3)};
}

uint32_t Mesh::nextId() {
  // Starts at 1, leaving the default id 0 unused.
  static std::atomic<uint32_t> next{1};
  return next.fetch_add(1);
}

}  // namespace engine
