/*
 * Derives culling planes from a camera's matrix and tells whether bounds show in some camera of a
 * world. The target size gives the aspect, the aspect the matrix and the matrix the planes that
 * the bounds are tested against.
 */
#include "engine/render/frustum.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace engine {

Frustum Frustum::fromMatrix(const Mat4& m) {
  // Gribb & Hartmann: rows of the matrix combined; glm is column-major.
  auto row = [&](int r) { return Vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  Frustum f;
  f.planes = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
              row(3) - row(1), row(3) + row(2), row(3) - row(2)};
  // Dividing by the normal's length turns w into a distance, which the sphere test can compare
  // with a radius.
  for (Vec4& p : f.planes) p /= glm::length(Vec3(p));
  return f;
}

Resolution viewTargetSize(const World& world) {
  if (const Renderer* r = world.system<Renderer>()) return r->sceneSize();
  return {1344, 756};
}

Frustum cameraFrustum(const Camera& cam, Resolution target) {
  return Frustum::fromMatrix(cam.viewProjection(cam.aspectFor(target.width, target.height)));
}

bool visibleToAnyCamera(const World& world, const Vec4& sphere, const WorldBox& box, int layer) {
  const std::vector<Camera*> cameras = Camera::all(world);
  if (cameras.empty()) return false;
  const Resolution target = viewTargetSize(world);
  for (const Camera* cam : cameras) {
    // The mask keeps the shift within 0..31; layer 33 tests bit 1.
    if (!(cam->culling_mask & (1 << (layer & 31)))) continue;
    if (cameraFrustum(*cam, target).intersectsBounds(sphere, box)) return true;
  }
  return false;
}

}  // namespace engine
