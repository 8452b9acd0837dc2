#include "engine/kits/spline_path.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/registry.h"

namespace engine {

ENGINE_REGISTER(SplinePath) {
  t.field("nodes", &SplinePath::nodes);
  t.field("closed", &SplinePath::closed);
}

namespace {

constexpr int kS = SplinePath::kSamplesPerSegment;
constexpr float kSamePlace = 1e-4f;  // m: nodes closer than this to the one before count once

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// 5-point Gauss-Legendre on [-1, 1]: exact for the degree-9 polynomials, so
// the arc length of one sample interval of a cubic is good to far below a mm.
constexpr float kGaussX[5] = {0.0f, -0.5384693101f, 0.5384693101f, -0.9061798459f, 0.9061798459f};
constexpr float kGaussW[5] = {0.5688888889f, 0.4786286705f, 0.4786286705f, 0.2369268851f,
                              0.2369268851f};

template <class Speed>
float arcLength(const Speed& speed, float u0, float u1) {
  const float half = 0.5f * (u1 - u0), mid = 0.5f * (u0 + u1);
  float sum = 0.0f;
  for (int i = 0; i < 5; ++i) sum += kGaussW[i] * speed(mid + half * kGaussX[i]);
  return sum * half;
}

}  // namespace

float SplinePath::wrapParameter(float t) const {
  if (!std::isfinite(t)) t = 0.0f;
  if (!closed) return std::clamp(t, 0.0f, 1.0f);
  t -= std::floor(t);
  return t < 1.0f ? t : 0.0f;  // a tiny negative t rounds to 1 here: the start again
}

bool SplinePath::upToDate() const {
  if (!built_ || built_closed_ != closed) return false;
  size_t j = 0;
  auto same = [&](const Object* o) {
    if (j >= keys_.size()) return false;
    const NodeKey& k = keys_[j++];
    return k.id == o->handleId() && k.version == o->transformVersion();
  };
  if (nodes.empty()) {
    for (const Object* c : object().children())
      if (!same(c)) return false;
  } else {
    for (const ObjectRef& ref : nodes) {
      const Object* o = ref.get();
      if (o && !same(o)) return false;
    }
  }
  return j == keys_.size();
}

void SplinePath::refresh() const {
  if (!upToDate()) rebuild();
}

void SplinePath::rebuild() const {
  keys_.clear();
  points_.clear();
  auto take = [&](const Object* o) {
    keys_.push_back({o->handleId(), o->transformVersion()});
    const Vec3 p = o->position();
    if (!finite(p)) return;
    if (points_.empty() || glm::distance(points_.back(), p) > kSamePlace) points_.push_back(p);
  };
  if (nodes.empty()) {
    for (const Object* c : object().children()) take(c);
  } else {
    for (const ObjectRef& ref : nodes)
      if (const Object* o = ref.get()) take(o);
  }
  if (closed && points_.size() > 1 && glm::distance(points_.back(), points_.front()) <= kSamePlace)
    points_.pop_back();
  built_ = true;
  built_closed_ = closed;

  const size_t n = points_.size();
  const size_t count = n < 2 ? 0 : closed ? n : n - 1;
  segments_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const Vec3 p1 = points_[i], p2 = points_[(i + 1) % n];
    // Open ends continue straight past the end nodes (mirrored neighbours).
    const Vec3 p0 = closed ? points_[(i + n - 1) % n] : i == 0 ? 2.0f * p1 - p2 : points_[i - 1];
    const Vec3 p3 = closed ? points_[(i + 2) % n] : i + 2 < n ? points_[i + 2] : 2.0f * p2 - p1;
    // Centripetal knots: intervals are the square roots of the chord lengths.
    auto knot = [](const Vec3& a, const Vec3& b) {
      return std::max(std::sqrt(glm::distance(a, b)), 1e-3f);
    };
    const float t01 = knot(p0, p1), t12 = knot(p1, p2), t23 = knot(p2, p3);
    // Tangents at p1 and p2 in the segment's own parameter (scaled by t12).
    const Vec3 m1 = (p2 - p1) + t12 * ((p1 - p0) / t01 - (p2 - p0) / (t01 + t12));
    const Vec3 m2 = (p2 - p1) + t12 * ((p3 - p2) / t23 - (p3 - p1) / (t12 + t23));
    Segment& s = segments_[i];
    s.a = 2.0f * (p1 - p2) + m1 + m2;
    s.b = -3.0f * (p1 - p2) - 2.0f * m1 - m2;
    s.c = m1;
    s.d = p1;
  }

  const size_t entries = count * (kS + 1);
  distance_.resize(entries);
  speed_.resize(entries);
  samples_.resize(entries);
  segment_spheres_.resize(count);
  float total = 0.0f;
  for (size_t i = 0; i < count; ++i) {
    const Segment& s = segments_[i];
    auto speed = [&s](float u) { return glm::length(s.tangent(u)); };
    Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (int k = 0; k <= kS; ++k) {
      const size_t e = i * (kS + 1) + size_t(k);
      const float u = float(k) / kS;
      if (k > 0) total += arcLength(speed, float(k - 1) / kS, u);
      distance_[e] = total;
      speed_[e] = speed(u);
      samples_[e] = s.at(u);
      lo = glm::min(lo, samples_[e]);
      hi = glm::max(hi, samples_[e]);
    }
    const Vec3 c = 0.5f * (lo + hi);
    float r = 0.0f;
    for (int k = 0; k <= kS; ++k) r = std::max(r, glm::distance(c, samples_[i * (kS + 1) + size_t(k)]));
    segment_spheres_[i] = Vec4(c, r);
  }
  length_ = total;
}

SplinePath::Place SplinePath::placeAt(float t) const {
  refresh();
  if (segments_.empty() || length_ <= 0.0f) return {};
  const float s = wrapParameter(t) * length_;
  // Last table entry at or before s (of two equal entries at a segment joint,
  // the one starting the next segment).
  size_t e = size_t(std::upper_bound(distance_.begin(), distance_.end(), s) - distance_.begin());
  e = std::clamp<size_t>(e, 1, distance_.size() - 1) - 1;
  const int seg = int(e / (kS + 1));
  const int k = int(e % (kS + 1));
  if (k == kS) return {seg, 1.0f};  // the very end
  const float s0 = distance_[e], h = distance_[e + 1] - s0;
  const float u0 = float(k) / kS, du = 1.0f / kS;
  if (h <= 1e-9f) return {seg, u0};
  // u(s) inside the sample interval as a cubic Hermite with slopes du/ds =
  // 1 / speed at both ends: equal steps of s stay equal distances even where
  // the curve's own parameter speeds up or slows down within the interval.
  // Slopes are capped at 3x the secant (Fritsch-Carlson), so u stays monotone.
  const float x = std::clamp((s - s0) / h, 0.0f, 1.0f);
  const float secant = du / h;
  auto slope = [&](float speed) {
    return speed > 1e-6f ? std::min(1.0f / speed, 3.0f * secant) : 3.0f * secant;
  };
  const float m0 = slope(speed_[e]) * h, m1 = slope(speed_[e + 1]) * h;
  const float x2 = x * x, x3 = x2 * x;
  const float u = u0 + du * (-2 * x3 + 3 * x2) + m0 * (x3 - 2 * x2 + x) + m1 * (x3 - x2);
  return {seg, std::clamp(u, u0, u0 + du)};
}

PathPoint SplinePath::pointAtPlace(const Place& p) const {
  PathPoint out;
  if (p.segment < 0) {
    out.position = points_.empty() ? object().position() : points_.front();
    out.rotation = object().rotation();
    out.forward = out.rotation * kForward;
    return out;
  }
  const Segment& s = segments_[size_t(p.segment)];
  out.position = s.at(p.u);
  Vec3 tangent = s.tangent(p.u);
  // A tangent vanishes only where the curve stops to turn back (a closed path
  // of two nodes); the chord of the segment gives the way it goes.
  if (glm::dot(tangent, tangent) < 1e-12f) tangent = s.at(1.0f) - s.at(0.0f);
  if (glm::dot(tangent, tangent) < 1e-12f) tangent = object().forward();
  out.forward = glm::normalize(tangent);
  out.rotation = lookRotation(out.forward, kUp);
  return out;
}

PathPoint SplinePath::pointAt(float t) const { return pointAtPlace(placeAt(t)); }
Vec3 SplinePath::positionAt(float t) const { return pointAt(t).position; }
Quat SplinePath::rotationAt(float t) const { return pointAt(t).rotation; }
Vec3 SplinePath::forwardAt(float t) const { return pointAt(t).forward; }

float SplinePath::length() const {
  refresh();
  return length_;
}

int SplinePath::nodeCount() const {
  refresh();
  return int(points_.size());
}

float SplinePath::distanceAt(int segment, float u) const {
  const Segment& s = segments_[size_t(segment)];
  const int k = std::clamp(int(u * kS), 0, kS - 1);
  auto speed = [&s](float x) { return glm::length(s.tangent(x)); };
  return distance_[size_t(segment) * (kS + 1) + size_t(k)] + arcLength(speed, float(k) / kS, u);
}

float SplinePath::nearestParameter(const Vec3& q) const {
  refresh();
  if (segments_.empty() || length_ <= 0.0f || !finite(q)) return 0.0f;
  // Coarse: the nearest point of the sample polyline, skipping segments whose
  // bounding sphere is farther than the best so far.
  float best = std::numeric_limits<float>::max();
  int best_seg = 0, best_k = 0;
  float best_x = 0.0f;
  for (size_t i = 0; i < segments_.size(); ++i) {
    const Vec4& sphere = segment_spheres_[i];
    const float gap = glm::distance(Vec3(sphere), q) - sphere.w;
    if (gap > 0.0f && gap * gap >= best) continue;
    const Vec3* p = &samples_[i * (kS + 1)];
    for (int k = 0; k < kS; ++k) {
      const Vec3 ab = p[k + 1] - p[k];
      const float len2 = glm::dot(ab, ab);
      const float x = len2 > 0.0f ? std::clamp(glm::dot(q - p[k], ab) / len2, 0.0f, 1.0f) : 0.0f;
      const Vec3 d = p[k] + x * ab - q;
      const float d2 = glm::dot(d, d);
      if (d2 < best) best = d2, best_seg = int(i), best_k = k, best_x = x;
    }
  }
  // Refine on the curve: Newton steps on (p(u) - q) . p'(u) = 0 around the
  // coarse answer, kept when they bring the point closer.
  const Segment& s = segments_[size_t(best_seg)];
  const float lo = std::max(0.0f, float(best_k - 1) / kS);
  const float hi = std::min(1.0f, float(best_k + 2) / kS);
  float u = (float(best_k) + best_x) / kS;
  auto dist2 = [&](float x) {
    const Vec3 d = s.at(x) - q;
    return glm::dot(d, d);
  };
  float u_best = u, d_best = dist2(u);
  for (int iter = 0; iter < 5; ++iter) {
    const Vec3 d = s.at(u) - q, d1 = s.tangent(u), d2v = 6.0f * s.a * u + 2.0f * s.b;
    const float f = glm::dot(d, d1), df = glm::dot(d1, d1) + glm::dot(d, d2v);
    if (df <= 1e-12f) break;
    u = std::clamp(u - f / df, lo, hi);
    const float e = dist2(u);
    if (e < d_best) d_best = e, u_best = u;
  }
  const float t = distanceAt(best_seg, u_best) / length_;
  return wrapParameter(t);
}

}  // namespace engine
