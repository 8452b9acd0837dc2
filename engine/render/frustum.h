#pragma once
// View frustum planes for culling on the CPU (also headless), and the
// visibility rule of mesh renderers (see "Visibility" in mesh_renderer.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/core/application.h"
#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine {

class World;
class Camera;

// A box in world space: a mesh's bounds under its object's transform.
struct WorldBox {
  Vec3 center{0.0f};
  Vec3 axes[3] = {Vec3(0.0f), Vec3(0.0f), Vec3(0.0f)};  // half extents along the box's own axes (m)

  static WorldBox of(const Mat4& model, const Bounds& local) {
    const Vec3 h = local.size() * 0.5f;
    return {Vec3(model * Vec4(local.center(), 1.0f)),
            {Vec3(model[0]) * h.x, Vec3(model[1]) * h.y, Vec3(model[2]) * h.z}};
  }
};

struct Frustum {
  std::array<Vec4, 6> planes;  // xyz: inward unit normal, w: distance; inside when dot >= 0

  // Planes of a GL view-projection matrix (clip z in -w..w).
  static Frustum fromMatrix(const Mat4& view_projection);
  bool intersectsSphere(const Vec3& center, float radius) const {
    for (const Vec4& p : planes)
      if (glm::dot(Vec3(p), center) + p.w < -radius) return false;
    return true;
  }
  // Sphere against the planes: wholly outside one of them, or the set of
  // planes it straddles (bit i for plane i; none when wholly inside).
  struct SphereTest {
    bool outside = false;
    uint32_t straddled = 0;
  };
  SphereTest testSphere(const Vec3& center, float radius) const {
    // The common answers (wholly out, wholly in) cost one pass; the planes
    // straddled are only worked out for the few spheres that straddle.
    float nearest = radius;
    for (const Vec4& p : planes) {
      const float d = glm::dot(Vec3(p), center) + p.w;
      if (d < -radius) return {true, 0};
      nearest = std::min(nearest, d);
    }
    SphereTest t;
    if (nearest >= radius) return t;
    for (uint32_t i = 0; i < 6; ++i)
      if (glm::dot(Vec3(planes[i]), center) + planes[i].w < radius) t.straddled |= 1u << i;
    return t;
  }
  // Whether the box reaches inside the planes in `plane_bits` (all by
  // default). Conservative: a box near a corner of the frustum may pass while
  // wholly outside, never the other way round.
  bool intersectsBox(const WorldBox& b, uint32_t plane_bits = 0x3f) const {
    const Vec3 c(b.center);
    for (uint32_t i = 0; i < 6; ++i) {
      if (!(plane_bits & (1u << i))) continue;
      const Vec3 n(planes[i]);
      // Half the box's extent along the plane normal.
      const float r = std::abs(glm::dot(n, b.axes[0])) + std::abs(glm::dot(n, b.axes[1])) +
                      std::abs(glm::dot(n, b.axes[2]));
      if (glm::dot(n, c) + planes[i].w < -r) return false;
    }
    return true;
  }
  // The visibility test of renderers: their world sphere first (most things
  // are wholly in or out of it), then their box against the planes the
  // sphere straddles (the box is inside the sphere: no other plane can cut it).
  bool intersectsBounds(const Vec4& world_sphere, const WorldBox& box) const {
    const SphereTest t = testSphere(Vec3(world_sphere), world_sphere.w);
    return !t.outside && (t.straddled == 0 || intersectsBox(box, t.straddled));
  }
};

// Pixel size of the picture the cameras of `world` draw into: the 3D
// resolution of its renderer, or 1344 x 756 when it has none.
Resolution viewTargetSize(const World& world);
// The frustum `camera` draws its world with.
Frustum cameraFrustum(const Camera& camera, Resolution target);

// Whether bounds on that layer are in view of any enabled camera of the world.
bool visibleToAnyCamera(const World& world, const Vec4& world_sphere, const WorldBox& box, int layer);

}  // namespace engine
