#pragma once
// Builds low-poly meshes from primitives. Every primitive writes flat-shaded
// faces (hard edges, the stylised look) unless asked for smooth sides, and
// orients each face outward from a hint, so winding and normals are always
// consistent (counter-clockwise seen from outside, normal outward).
//
//   MeshBuilder b;
//   b.paint(kGlass).box({0, 1, 0}, {2, 1, 4});
//   MeshPtr m = b.build("crate");
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine {

// How the next faces are painted.
struct Paint {
  Color color{1, 1, 1, 1};
  float tint = 1.0f;     // 1: multiplied by the material colour; 0: own colour
  float glow = 0.0f;     // 0..1 self-lit (lamps), scaled by the material's `lamps`
  float texture = 1.0f;  // 0..1 weight of the material texture on these faces
  int tile = -1;         // 0..15: repeat uv inside this tile of a 4 x 4 atlas (-1: plain texture)

  static Paint body(Color c = {1, 1, 1, 1}) { return {c, 1.0f, 0.0f, 1.0f}; }
  static Paint fixed(Color c) { return {c, 0.0f, 0.0f, 0.0f}; }
  static Paint lamp(Color c, float glow = 1.0f) { return {c, 0.0f, glow, 0.0f}; }
  // Own colour times atlas tile `t` (uv in tile repeats).
  static Paint tiled(Color c, int t, float glow = 0.0f) { return {c, 0.0f, glow, 1.0f, t}; }
};

class MeshBuilder {
 public:
  MeshBuilder& paint(const Paint& p) {
    paint_ = p;
    return *this;
  }
  const Paint& currentPaint() const { return paint_; }
  // Applied to every later primitive (positions and normals).
  MeshBuilder& setTransform(const Mat4& m);
  MeshBuilder& resetTransform() { return setTransform(Mat4(1.0f)); }

  // --- faces ------------------------------------------------------------------
  // A flat convex polygon, fan-triangulated; turned to face `outward`.
  MeshBuilder& polygon(std::span<const Vec3> points, const Vec3& outward,
                       std::span<const Vec2> uvs = {});
  MeshBuilder& quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
                    const Vec3& outward);

  // --- solids -----------------------------------------------------------------
  // Axis-aligned box; each face has uv 0..1.
  MeshBuilder& box(const Vec3& center, const Vec3& size);
  // Box whose bottom (y = y0) is bottom_xz wide and top (y = y0 + height) is
  // top_xz wide, both centred on (cx, cz): torsos, limbs, cabins, lamps.
  MeshBuilder& taperedBox(const Vec3& bottom_center, const Vec2& bottom_xz, const Vec2& top_xz,
                          float height, float top_offset_z = 0.0f);
  // Cylinder from `base` along `axis` (unit) with `length`, `segments` sides.
  MeshBuilder& cylinder(const Vec3& base, const Vec3& axis, float radius, float length,
                        int segments, bool smooth_sides = false, bool caps = true);
  // Cone frustum: radius r0 at base, r1 at the other end.
  MeshBuilder& cone(const Vec3& base, const Vec3& axis, float r0, float r1, float length,
                    int segments, bool caps = true);
  // Faceted ellipsoid (UV sphere with `segments` around and `rings` down).
  MeshBuilder& ellipsoid(const Vec3& center, const Vec3& radii, int segments, int rings);
  // Capsule along Y: total height, radius, standing on y = base.y.
  MeshBuilder& capsule(const Vec3& base, float radius, float height, int segments);
  // A side profile in the (z, y) plane (any simple polygon) extruded across x.
  // The half width goes from half_width_bottom at the lowest profile point to
  // half_width_top at the highest, so car cabins lean in. `edge_paints`, when
  // given, paints the band over each profile edge i (from point i to i+1).
  MeshBuilder& extrudeProfile(std::span<const Vec2> profile_zy, float half_width_bottom,
                              float half_width_top, std::span<const Paint> edge_paints = {},
                              const Paint* side_paint = nullptr, float center_x = 0.0f);

  // Appends another builder's faces (with this builder's transform).
  MeshBuilder& append(const Mesh& mesh);

  size_t vertexCount() const { return vertices_.size(); }
  // A finished mesh (bounds computed, fresh id).
  MeshPtr build(std::string name) const;
  Mesh buildValue(std::string name) const;

 private:
  void triangle(Vec3 a, Vec3 b, Vec3 c, Vec2 ua, Vec2 ub, Vec2 uc, const Vec3* na = nullptr,
                const Vec3* nb = nullptr, const Vec3* nc = nullptr);
  Vertex makeVertex(const Vec3& p, const Vec3& n, const Vec2& uv) const;

  Paint paint_;
  Mat4 transform_{1.0f};
  glm::mat3 normal_matrix_{1.0f};
  std::vector<Vertex> vertices_;
  std::vector<uint32_t> indices_;
};

// Triangulates a simple polygon (either winding) by ear clipping; returns
// index triples into `points`.
std::vector<uint32_t> triangulatePolygon(std::span<const Vec2> points);

}  // namespace engine
