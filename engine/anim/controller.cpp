#include "engine/anim/controller.h"

#include <algorithm>
#include <cmath>

namespace engine::anim {

int LayerDef::findState(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

int Controller::findParam(std::string_view name) const {
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i].name == name) return static_cast<int>(i);
  return -1;
}

void blendWeights(const Motion& motion, float x, float y, std::vector<float>& weights) {
  const size_t n = motion.points.size();
  weights.assign(n, 0.0f);
  if (n == 0) return;
  if (n == 1 || motion.kind == MotionKind::Clip) {
    weights[0] = 1.0f;
    return;
  }
  if (motion.kind == MotionKind::Blend1D) {
    // Points are sorted by x: clamp to the ends, else split between neighbours.
    if (!(x > motion.points.front().position.x)) {
      weights.front() = 1.0f;
      return;
    }
    if (!(x < motion.points.back().position.x)) {
      weights.back() = 1.0f;
      return;
    }
    for (size_t i = 0; i + 1 < n; ++i) {
      const float a = motion.points[i].position.x;
      const float b = motion.points[i + 1].position.x;
      if (x >= a && x <= b) {
        const float t = b - a > 1e-6f ? (x - a) / (b - a) : 0.0f;
        weights[i] = 1.0f - t;
        weights[i + 1] = t;
        return;
      }
    }
    weights.front() = 1.0f;
    return;
  }
  // Gradient band interpolation: point i's weight is the least of
  // 1 - ((p - pi) . (pj - pi)) / |pj - pi|^2 over the other points j.
  const Vec2 p(std::isfinite(x) ? x : 0.0f, std::isfinite(y) ? y : 0.0f);
  float total = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    const Vec2 pi = motion.points[i].position;
    float w = 1.0f;
    for (size_t j = 0; j < n && w > 0.0f; ++j) {
      if (j == i) continue;
      const Vec2 d = motion.points[j].position - pi;
      const float len2 = glm::dot(d, d);
      if (len2 < 1e-12f) continue;
      w = std::min(w, 1.0f - glm::dot(p - pi, d) / len2);
    }
    weights[i] = std::max(w, 0.0f);
    total += weights[i];
  }
  if (total > 1e-6f) {
    for (float& w : weights) w /= total;
    return;
  }
  // Outside every band (cannot happen with a sane layout): the nearest point.
  size_t nearest = 0;
  float best = INFINITY;
  for (size_t i = 0; i < n; ++i) {
    const float d = glm::distance(p, motion.points[i].position);
    if (d < best) best = d, nearest = i;
  }
  weights[nearest] = 1.0f;
}

}  // namespace engine::anim
