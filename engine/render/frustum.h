#pragma once
// View frustum planes for culling on the CPU (also headless).
#include <array>

#include "engine/core/math.h"

namespace engine {

class World;

struct Frustum {
  std::array<Vec4, 6> planes;  // xyz: inward normal, w: distance; inside when dot >= 0

  // Planes of a GL view-projection matrix (clip z in -w..w).
  static Frustum fromMatrix(const Mat4& view_projection);
  bool intersectsSphere(const Vec3& center, float radius) const {
    for (const Vec4& p : planes)
      if (glm::dot(Vec3(p), center) + p.w < -radius) return false;
    return true;
  }
};

// Whether a world sphere (xyz, radius) on that layer is in view of any
// enabled camera of the world. Cameras take their aspect from the last
// target size the renderer saw (1344 x 756 before any frame).
bool visibleToAnyCamera(const World& world, const Vec4& sphere, int layer);
void setCullingTargetSize(int width, int height);

}  // namespace engine
