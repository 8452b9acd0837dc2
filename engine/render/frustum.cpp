#include "engine/render/frustum.h"

#include "engine/render/camera.h"

namespace engine {

Frustum Frustum::fromMatrix(const Mat4& m) {
  // Gribb & Hartmann: rows of the matrix combined; glm is column-major.
  auto row = [&](int r) { return Vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  Frustum f;
  f.planes = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
              row(3) - row(1), row(3) + row(2), row(3) - row(2)};
  for (Vec4& p : f.planes) p /= glm::length(Vec3(p));
  return f;
}

namespace {
int g_target_w = 1344, g_target_h = 756;
}

void setCullingTargetSize(int w, int h) {
  if (w > 0 && h > 0) {
    g_target_w = w;
    g_target_h = h;
  }
}

bool visibleToAnyCamera(const World& world, const Vec4& sphere, int layer) {
  for (Camera* cam : Camera::all(world)) {
    if (!(cam->culling_mask & (1 << (layer & 31)))) continue;
    const Frustum f =
        Frustum::fromMatrix(cam->viewProjection(cam->aspectFor(g_target_w, g_target_h)));
    if (f.intersectsSphere(Vec3(sphere), sphere.w)) return true;
  }
  return false;
}

}  // namespace engine
