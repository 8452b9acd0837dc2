#pragma once
// Signed distances of 2D shapes (negative inside), for the procedural icon
// set. Distances are exact for each primitive; unions and cuts are the usual
// min/max combinations, exact outside the shape and close enough inside for
// drawing an outline at distance 0.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/core/math.h"

namespace engine::ui::sdf {

inline float circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }

// Box with centre c, half size `half` and corner radius r.
inline float box(Vec2 p, Vec2 c, Vec2 half, float r = 0.0f) {
  const Vec2 q = glm::abs(p - c) - half + Vec2(r);
  return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// Capsule around the segment a-b with radius r (a thick stroke).
inline float segment(Vec2 p, Vec2 a, Vec2 b, float r) {
  const Vec2 pa = p - a, ba = b - a;
  const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - r;
}

// Ring of radius r and the given thickness around c.
inline float ring(Vec2 p, Vec2 c, float r, float thickness) {
  return std::abs(glm::length(p - c) - r) - thickness * 0.5f;
}

// Any simple polygon (convex or not), vertices in order.
inline float polygon(Vec2 p, std::initializer_list<Vec2> vertices) {
  const Vec2* v = vertices.begin();
  const size_t n = vertices.size();
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1.0f;
  for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    const Vec2 e = v[j] - v[i];
    const Vec2 w = p - v[i];
    const Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

// The point p seen from a frame turned by `radians` (turns a shape by +radians).
inline Vec2 rotate(Vec2 p, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return {c * p.x + s * p.y, -s * p.x + c * p.y};
}

inline float unite(float a, float b) { return std::min(a, b); }
inline float cut(float a, float b) { return std::max(a, -b); }  // a without b
inline float intersect(float a, float b) { return std::max(a, b); }

}  // namespace engine::ui::sdf
