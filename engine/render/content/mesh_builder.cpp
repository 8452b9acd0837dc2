/*
 * Collects triangles in one vertex list and one index list and turns them into a Mesh. Most shapes
 * break down into faces for polygon(), which picks the winding from an outward direction and
 * passes triangles to triangle(), where degenerate ones are dropped and missing normals worked
 * out. Smooth cylinder sides call triangle() directly, and append() copies finished vertices. The
 * transform and the paint are builder state that takes effect as vertices are added, so they must
 * be set before the shape they are meant for.
 */
#include "engine/render/content/mesh_builder.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Clamps and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and values above 1 give 255.
uint8_t toByte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Two unit vectors perpendicular to `axis` and to each other.
void basisAround(const Vec3& axis, Vec3& u, Vec3& v) {
  // The helper must not be near parallel to the axis, or the cross product shrinks to nothing and
  // cannot be normalised; a mostly vertical axis therefore takes x. The axis must be a unit
  // vector, as v is not normalised.
  const Vec3 helper = std::abs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
  u = glm::normalize(glm::cross(helper, axis));
  v = glm::cross(axis, u);
}

// Shoelace sum: positive for a counter-clockwise outline, negative for a clockwise one. The unit
// square (0,0), (1,0), (1,1), (0,1) sums to 2 and gives 1.
float signedArea(std::span<const Vec2> p) {
  float a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Vec2& q = p[i];
    const Vec2& r = p[(i + 1) % p.size()];
    a += q.x * r.y - r.x * q.y;
  }
  return a * 0.5f;
}

}  // namespace

// Affects what is added from now on; vertices already stored keep their place. Normals need the
// inverse transpose to stay perpendicular to their surface under uneven scaling, so the matrix
// must be invertible.
MeshBuilder& MeshBuilder::setTransform(const Mat4& m) {
  transform_ = m;
  normal_matrix_ = glm::transpose(glm::inverse(glm::mat3(m)));
  return *this;
}

// Bakes the current transform and paint into the vertex. Changing the paint later does not touch
// it.
Vertex MeshBuilder::makeVertex(const Vec3& p, const Vec3& n, const Vec2& uv) const {
  Vertex v;
  v.position = Vec3(transform_ * Vec4(p, 1.0f));
  v.normal = glm::normalize(normal_matrix_ * n);
  v.uv = uv;
  v.color[0] = toByte(paint_.color.r);
  v.color[1] = toByte(paint_.color.g);
  v.color[2] = toByte(paint_.color.b);
  v.color[3] = toByte(paint_.tint);
  v.extra[0] = toByte(paint_.glow);
  v.extra[1] = toByte(paint_.texture);
  // A negative tile leaves the last two bytes at the vertex defaults. Otherwise the index is held
  // to 0..15, so 20 is stored as 15, and 255 marks it as set.
  if (paint_.tile >= 0) {
    v.extra[2] = uint8_t(std::clamp(paint_.tile, 0, 15));
    v.extra[3] = 255;
  }
  return v;
}

// Stores three vertices of its own for each triangle, so neighbours share none and faces without
// given normals look flat. The points are in local space and counter-clockwise seen from outside.
void MeshBuilder::triangle(Vec3 a, Vec3 b, Vec3 c, Vec2 ua, Vec2 ub, Vec2 uc, const Vec3* na,
                           const Vec3* nb, const Vec3* nc) {
  const Vec3 face = glm::cross(b - a, c - a);
  const float len = glm::length(face);
  if (len < 1e-10f) return;  // degenerate: skip rather than write a NaN normal
  const Vec3 n = face / len;
  const uint32_t base = uint32_t(vertices_.size());
  vertices_.push_back(makeVertex(a, na ? *na : n, ua));
  vertices_.push_back(makeVertex(b, nb ? *nb : n, ub));
  vertices_.push_back(makeVertex(c, nc ? *nc : n, uc));
  // A mirroring transform flips the winding; keep it counter-clockwise.
  if (glm::determinant(glm::mat3(transform_)) < 0) {
    indices_.insert(indices_.end(), {base, base + 2, base + 1});
  } else {
    indices_.insert(indices_.end(), {base, base + 1, base + 2});
  }
}

// Fans out from the first point, giving n - 2 triangles for n points, which is right for convex
// outlines; a concave one has to go through triangulatePolygon() first. The points may run either
// way round, as `outward` decides the side. Just its sign against the normal counts, so it need
// not be a unit vector.
MeshBuilder& MeshBuilder::polygon(std::span<const Vec3> pts, const Vec3& outward,
                                  std::span<const Vec2> uvs) {
  if (pts.size() < 3) return *this;
  Vec3 normal(0.0f);  // Newell's method: robust for any planar polygon
  for (size_t i = 0; i < pts.size(); ++i) {
    const Vec3& p = pts[i];
    const Vec3& q = pts[(i + 1) % pts.size()];
    normal += Vec3((p.y - q.y) * (p.z + q.z), (p.z - q.z) * (p.x + q.x), (p.x - q.x) * (p.y + q.y));
  }
  const bool flip = glm::dot(normal, outward) < 0;
  // Texture coordinates are used if there is one per point; otherwise the whole face gets (0, 0).
  auto uv = [&](size_t i) { return uvs.size() == pts.size() ? uvs[i] : Vec2(0.0f); };
  const size_t n = pts.size();
  for (size_t i = 1; i + 1 < n; ++i) {
    if (flip) {
      triangle(pts[0], pts[i + 1], pts[i], uv(0), uv(i + 1), uv(i));
    } else {
      triangle(pts[0], pts[i], pts[i + 1], uv(0), uv(i), uv(i + 1));
    }
  }
  return *this;
}

// The corners must go round the outline, not zigzag, since the fan splits the quad along a-c.
MeshBuilder& MeshBuilder::quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
                               const Vec3& outward) {
  const Vec3 pts[4] = {a, b, c, d};
  const Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  return polygon(pts, outward, uvs);
}

// `c` is the centre and `s` the full size along each axis.
MeshBuilder& MeshBuilder::box(const Vec3& c, const Vec3& s) {
  const Vec3 h = s * 0.5f;
  const Vec3 lo = c - h, hi = c + h;
  // Each face listed with uv (0,0) at its lower-left seen from outside.
  const Vec2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  // The corners need only go round the face in order; the normal passed along settles which way it
  // is wound.
  auto face = [&](Vec3 a, Vec3 b, Vec3 cc, Vec3 d, Vec3 n) {
    const Vec3 pts[4] = {a, b, cc, d};
    polygon(pts, n, uvs);
  };
  face({hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {1, 0, 0});
  face({lo.x, lo.y, hi.z}, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {-1, 0, 0});
  face({lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {0, 1, 0});
  face({lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}, {0, -1, 0});
  face({hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {0, 0, 1});
  face({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {0, 0, -1});
  return *this;
}

// `b` is the centre of the bottom face; the Vec2 sizes are width along x and depth along z. A top
// size of zero gives a pyramid, because triangle() drops the collapsed halves of the sides and the
// top.
MeshBuilder& MeshBuilder::taperedBox(const Vec3& b, const Vec2& bottom, const Vec2& top,
                                     float height, float top_offset_z) {
  const Vec2 hb = bottom * 0.5f, ht = top * 0.5f;
  const float y0 = b.y, y1 = b.y + height;
  const Vec3 p[8] = {
      {b.x - hb.x, y0, b.z - hb.y}, {b.x + hb.x, y0, b.z - hb.y},
      {b.x + hb.x, y0, b.z + hb.y}, {b.x - hb.x, y0, b.z + hb.y},
      {b.x - ht.x, y1, b.z + top_offset_z - ht.y}, {b.x + ht.x, y1, b.z + top_offset_z - ht.y},
      {b.x + ht.x, y1, b.z + top_offset_z + ht.y}, {b.x - ht.x, y1, b.z + top_offset_z + ht.y},
  };
  // Halfway between the centres of the two ends, so that the vector to a face's middle points
  // outwards even when the top is shifted. With depths 2 and 1 the back face gets (0, 0, -0.75)
  // for any offset.
  const Vec3 center = (b + Vec3(b.x, y1, b.z + top_offset_z)) * 0.5f;
  auto face = [&](int i0, int i1, int i2, int i3) {
    const Vec3 pts[4] = {p[i0], p[i1], p[i2], p[i3]};
    const Vec3 mid = (pts[0] + pts[1] + pts[2] + pts[3]) * 0.25f;
    const Vec2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    polygon(pts, mid - center, uvs);
  };
  face(0, 1, 2, 3);  // bottom
  face(4, 5, 6, 7);  // top
  face(0, 1, 5, 4);  // back (-z)
  face(2, 3, 7, 6);  // front (+z)
  face(1, 2, 6, 5);  // right
  face(3, 0, 4, 7);  // left
  return *this;
}

// Flat-shaded sides between radius r0 at the base and r1 at the far end. The axis may have any
// length but zero, and fewer than three segments are raised to three.
MeshBuilder& MeshBuilder::cone(const Vec3& base, const Vec3& axis_in, float r0, float r1,
                               float length, int segments, bool caps) {
  const Vec3 axis = glm::normalize(axis_in);
  Vec3 u, v;
  basisAround(axis, u, v);
  const Vec3 top = base + axis * length;
  const Vec3 mid = base + axis * (length * 0.5f);
  segments = std::max(segments, 3);
  std::vector<Vec3> ring0(segments), ring1(segments);
  for (int i = 0; i < segments; ++i) {
    const float a = float(i) / segments * glm::two_pi<float>();
    const Vec3 d = u * std::cos(a) + v * std::sin(a);
    ring0[i] = base + d * r0;
    ring1[i] = top + d * r1;
  }
  for (int i = 0; i < segments; ++i) {
    const int j = (i + 1) % segments;
    const Vec3 face_mid = (ring0[i] + ring0[j] + ring1[i] + ring1[j]) * 0.25f;
    // Taking away the nearest point on the axis leaves the radial part, which points out of the
    // side wherever the cone stands.
    const Vec3 out = face_mid - (base + axis * glm::dot(face_mid - base, axis));
    // An end with almost no radius is a point, so its sides are single triangles and it gets no
    // cap below.
    if (r1 < 1e-5f) {
      const Vec3 pts[3] = {ring0[i], ring0[j], top};
      polygon(pts, out);
    } else if (r0 < 1e-5f) {
      const Vec3 pts[3] = {base, ring1[j], ring1[i]};
      polygon(pts, out);
    } else {
      quad(ring0[i], ring0[j], ring1[j], ring1[i], out);
    }
  }
  if (caps) {
    if (r0 >= 1e-5f) polygon(ring0, -axis);
    if (r1 >= 1e-5f) polygon(ring1, axis);
  }
  (void)mid;
  return *this;
}

// The smooth version gives each corner its radial direction as normal. Neighbouring faces then
// agree along their shared edge and the light runs over it without a crease; the caps stay flat.
MeshBuilder& MeshBuilder::cylinder(const Vec3& base, const Vec3& axis_in, float radius,
                                   float length, int segments, bool smooth_sides, bool caps) {
  if (!smooth_sides) return cone(base, axis_in, radius, radius, length, segments, caps);
  const Vec3 axis = glm::normalize(axis_in);
  Vec3 u, v;
  basisAround(axis, u, v);
  const Vec3 top = base + axis * length;
  segments = std::max(segments, 3);
  std::vector<Vec3> ring0(segments), ring1(segments), dirs(segments);
  for (int i = 0; i < segments; ++i) {
    const float a = float(i) / segments * glm::two_pi<float>();
    dirs[i] = u * std::cos(a) + v * std::sin(a);
    ring0[i] = base + dirs[i] * radius;
    ring1[i] = top + dirs[i] * radius;
  }
  for (int i = 0; i < segments; ++i) {
    const int j = (i + 1) % segments;
    // Winding chosen so the face normal points along the radial directions.
    Vec3 a = ring0[i], b = ring0[j], c = ring1[j], d = ring1[i];
    // Each normal belongs to a corner, so a swap of corners has to swap the normals with them.
    Vec3 na = dirs[i], nb = dirs[j], nc = dirs[j], nd = dirs[i];
    const Vec3 face = glm::cross(b - a, c - a);
    if (glm::dot(face, dirs[i] + dirs[j]) < 0) {
      std::swap(a, b);
      std::swap(c, d);
      std::swap(na, nb);
      std::swap(nc, nd);
    }
    // Uses i + 1 and not the wrapped j, so with 8 segments the last face runs from 0.875 to 1 and
    // not back to 0.
    const float u0 = float(i) / segments, u1 = float(i + 1) / segments;
    triangle(a, b, c, {u0, 0}, {u1, 0}, {u1, 1}, &na, &nb, &nc);
    triangle(a, c, d, {u0, 0}, {u1, 1}, {u0, 1}, &na, &nc, &nd);
  }
  if (caps) {
    polygon(ring0, -axis);
    polygon(ring1, axis);
  }
  return *this;
}

// Flat-shaded rings from the top pole to the bottom one, at least 3 segments by 2 rings. The body
// is convex around `c`, so the direction from there to a face's middle is outward.
MeshBuilder& MeshBuilder::ellipsoid(const Vec3& c, const Vec3& r, int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  auto point = [&](int ring, int seg) {
    const float theta = float(ring) / rings * glm::pi<float>();  // 0 at the top
    const float phi = float(seg) / segments * glm::two_pi<float>();
    return c + Vec3(std::sin(theta) * std::cos(phi) * r.x, std::cos(theta) * r.y,
                    std::sin(theta) * std::sin(phi) * r.z);
  };
  for (int ring = 0; ring < rings; ++ring) {
    for (int seg = 0; seg < segments; ++seg) {
      const Vec3 a = point(ring, seg), b = point(ring, seg + 1);
      const Vec3 d = point(ring + 1, seg), e = point(ring + 1, seg + 1);
      const Vec3 mid = (a + b + d + e) * 0.25f;
      // At a pole two of the four corners fall together, so the first and last rings are made of
      // triangles. With 2 rings and 8 segments there are 16 triangles and no quads.
      if (ring == 0) {
        const Vec3 pts[3] = {a, d, e};
        polygon(pts, mid - c);
      } else if (ring == rings - 1) {
        const Vec3 pts[3] = {a, b, d};
        polygon(pts, mid - c);
      } else {
        quad(a, b, e, d, mid - c);
      }
    }
  }
  return *this;
}

MeshBuilder& MeshBuilder::capsule(const Vec3& base, float radius, float height, int segments) {
  const float body = std::max(height - 2 * radius, 0.0f);
  const int half_rings = std::max(segments / 4, 2);
  const Vec3 bottom_center = base + Vec3(0, radius, 0);
  const Vec3 top_center = bottom_center + Vec3(0, body, 0);
  auto ringPoint = [&](const Vec3& center, float theta, int seg) {
    const float phi = float(seg) / segments * glm::two_pi<float>();
    return center + Vec3(std::sin(theta) * std::cos(phi), std::cos(theta),
                         std::sin(theta) * std::sin(phi)) * radius;
  };
  // Rings from the top pole to the bottom pole; the top hemisphere uses the
  // upper centre, the bottom one the lower, the band between is the body.
  std::vector<std::pair<Vec3, float>> rings;
  // Both halves include their equator, so the two middle entries span the straight body. With 8
  // segments that is 6 rings: two bands above, the body, two bands below.
  for (int i = 0; i <= half_rings; ++i)
    rings.push_back({top_center, float(i) / half_rings * glm::half_pi<float>()});
  for (int i = 0; i <= half_rings; ++i)
    rings.push_back({bottom_center, glm::half_pi<float>() + float(i) / half_rings * glm::half_pi<float>()});
  const Vec3 mid_all = (top_center + bottom_center) * 0.5f;
  for (size_t r = 0; r + 1 < rings.size(); ++r) {
    for (int seg = 0; seg < segments; ++seg) {
      const Vec3 a = ringPoint(rings[r].first, rings[r].second, seg);
      const Vec3 b = ringPoint(rings[r].first, rings[r].second, seg + 1);
      const Vec3 d = ringPoint(rings[r + 1].first, rings[r + 1].second, seg);
      const Vec3 e = ringPoint(rings[r + 1].first, rings[r + 1].second, seg + 1);
      const Vec3 mid = (a + b + d + e) * 0.25f;
      // The nearest point on the line between the two centres serves as the inside, which suits
      // the round ends and the straight body alike.
      const Vec3 axis_point = Vec3(mid_all.x, std::clamp(mid.y, bottom_center.y, top_center.y), mid_all.z);
      // The poles are found by distance with a tolerance, since the sine of a float pi is not
      // exactly zero.
      if (glm::distance(a, b) < 1e-6f) {
        const Vec3 pts[3] = {a, d, e};
        polygon(pts, mid - axis_point);
      } else if (glm::distance(d, e) < 1e-6f) {
        const Vec3 pts[3] = {a, b, d};
        polygon(pts, mid - axis_point);
      } else if (glm::distance(a, d) > 1e-6f) {
        // With no straight body the two equators coincide, and that empty band is skipped.
        quad(a, b, e, d, mid - axis_point);
      }
    }
  }
  return *this;
}

// Ear clipping: cuts off a convex corner whose triangle holds no other point, then starts again on
// the smaller outline. The result is triples of indices into `pts`, counter-clockwise whichever
// way the input runs, at most n - 2 triangles. A counter-clockwise square gives (3, 0, 1) and then
// (1, 2, 3).
std::vector<uint32_t> triangulatePolygon(std::span<const Vec2> pts) {
  std::vector<uint32_t> out;
  const size_t n = pts.size();
  if (n < 3) return out;
  std::vector<uint32_t> idx(n);
  for (size_t i = 0; i < n; ++i) idx[i] = uint32_t(i);
  if (signedArea(pts) < 0) std::reverse(idx.begin(), idx.end());  // work counter-clockwise
  auto cross = [](Vec2 a, Vec2 b, Vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
  // Points on an ear's edges block it too: clipping such an ear would leave
  // a polygon that touches itself.
  auto inside = [&](Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return cross(a, b, p) >= -1e-9f && cross(b, c, p) >= -1e-9f && cross(c, a, p) >= -1e-9f;
  };
  size_t guard = 0;
  while (idx.size() > 3 && guard++ < n * n) {
    bool clipped = false;
    for (size_t i = 0; i < idx.size(); ++i) {
      const uint32_t ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i],
                     ic = idx[(i + 1) % idx.size()];
      const Vec2 a = pts[ia], b = pts[ib], c = pts[ic];
      if (cross(a, b, c) <= 1e-9f) continue;  // reflex or flat corner
      bool empty = true;
      // Points in the same place as a corner of the ear are passed over; they would count as lying
      // on its edge and block it.
      for (uint32_t k : idx)
        if (k != ia && k != ib && k != ic && pts[k] != a && pts[k] != b && pts[k] != c &&
            inside(pts[k], a, b, c)) {
          empty = false;
          break;
        }
      if (!empty) continue;
      out.insert(out.end(), {ia, ib, ic});
      idx.erase(idx.begin() + long(i));
      clipped = true;
      break;
    }
    if (!clipped) break;  // not simple: keep what we have
  }
  if (idx.size() == 3) out.insert(out.end(), {idx[0], idx[1], idx[2]});
  return out;
}

// A profile point holds z in x and height in y. The outline may be concave and run either way
// round. One quad per edge joins the two sides, and the sides close the ends; `cx` moves the whole
// solid along x.
MeshBuilder& MeshBuilder::extrudeProfile(std::span<const Vec2> prof, float hw_bottom,
                                         float hw_top, std::span<const Paint> edge_paints,
                                         const Paint* side_paint, float cx) {
  const size_t n = prof.size();
  if (n < 3) return *this;
  float ymin = prof[0].y, ymax = prof[0].y;
  for (const Vec2& p : prof) {
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
  }
  auto halfWidth = [&](float y) {
    // Half width changes evenly with height: from 0.9 at y 0.2 to 0.7 at y 1.4, the point at 0.8
    // gets 0.8. A profile without height uses the bottom width and avoids dividing by zero.
    const float t = ymax > ymin ? (y - ymin) / (ymax - ymin) : 0.0f;
    return hw_bottom + (hw_top - hw_bottom) * t;
  };
  // Profile point i on the right (+x) and left (-x) side.
  auto right = [&](size_t i) { return Vec3(cx + halfWidth(prof[i].y), prof[i].y, prof[i].x); };
  auto left = [&](size_t i) { return Vec3(cx - halfWidth(prof[i].y), prof[i].y, prof[i].x); };
  const float orient = signedArea(prof) >= 0 ? 1.0f : -1.0f;
  const Paint saved = paint_;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    if (i < edge_paints.size()) paint_ = edge_paints[i];
    const Vec2 e = prof[j] - prof[i];
    // Outward in the (z, y) plane is to the right of a counter-clockwise edge.
    const Vec3 out(0.0f, -e.x * orient, e.y * orient);
    quad(right(i), right(j), left(j), left(i), out);
    // Put back after each edge, so edges beyond the end of `edge_paints` take the caller's paint
    // and not the previous edge's.
    paint_ = saved;
  }
  if (side_paint) paint_ = *side_paint;
  const std::vector<uint32_t> tris = triangulatePolygon(prof);
  for (size_t t = 0; t + 2 < tris.size(); t += 3) {
    // The sides go out one triangle at a time because polygon() could not fan a concave outline.
    // Both use the profile coordinates as texture coordinates.
    const Vec3 r[3] = {right(tris[t]), right(tris[t + 1]), right(tris[t + 2])};
    const Vec3 l[3] = {left(tris[t]), left(tris[t + 1]), left(tris[t + 2])};
    const Vec2 ur[3] = {{prof[tris[t]].x, prof[tris[t]].y},
                        {prof[tris[t + 1]].x, prof[tris[t + 1]].y},
                        {prof[tris[t + 2]].x, prof[tris[t + 2]].y}};
    polygon(r, {1, 0, 0}, ur);
    polygon(l, {-1, 0, 0}, ur);
  }
  paint_ = saved;
  return *this;
}

// Places the mesh with the current transform but keeps its own colours and texture coordinates;
// the current paint is not applied. Indices move up by the vertices already present: at base 24
// the triangle 0, 1, 2 becomes 24, 25, 26, or 24, 26, 25 under a mirroring transform.
MeshBuilder& MeshBuilder::append(const Mesh& mesh) {
  const uint32_t base = uint32_t(vertices_.size());
  for (const Vertex& v : mesh.vertices) {
    Vertex w = v;
    w.position = Vec3(transform_ * Vec4(v.position, 1.0f));
    w.normal = glm::normalize(normal_matrix_ * v.normal);
    vertices_.push_back(w);
  }
  const bool mirror = glm::determinant(glm::mat3(transform_)) < 0;
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    if (mirror) {
      indices_.insert(indices_.end(), {base + mesh.indices[i], base + mesh.indices[i + 2],
                                       base + mesh.indices[i + 1]});
    } else {
      indices_.insert(indices_.end(), {base + mesh.indices[i], base + mesh.indices[i + 1],
                                       base + mesh.indices[i + 2]});
    }
  }
  return *this;
}

// Copies the lists, so the builder can go on and be built again. The bounds are computed after the
// vertices are in place, and the mesh takes its id from Mesh::nextId().
Mesh MeshBuilder::buildValue(std::string name) const {
  Mesh m;
  m.name = std::move(name);
  m.vertices = vertices_;
  m.indices = indices_;
  m.computeBounds();
  m.id = Mesh::nextId();
  return m;
}

MeshPtr MeshBuilder::build(std::string name) const {
  return std::make_shared<const Mesh>(buildValue(std::move(name)));
}

}  // namespace engine
