/*
 * Checks how blendWeights shares weight among a motion's points, first along a line and then in a
 * plane. Both tests build their motion with space() and read back one weight per point, in the
 * order the points were given. The expected values follow from the positions alone, since space()
 * gives the points no other difference.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "engine/anim/controller.h"

namespace {
using namespace engine;
using namespace engine::anim;

Motion space(MotionKind kind, std::vector<Vec2> at) {
  Motion m;
  m.kind = kind;
  for (const Vec2& p : at) m.points.push_back(BlendPoint{nullptr, p, 1.0f});
  return m;
}

TEST(BlendSpace, OneDimensionSplitsBetweenNeighboursAndClampsAtTheEnds) {
  const Motion m = space(MotionKind::Blend1D, {{0, 0}, {1, 0}, {3, 0}});
  struct Case {
    float x;
    std::vector<float> weights;
  };
  // A weight follows the distance inside its own gap, not the index: 0.25 is a quarter of the way
  // from 0 to 1, giving 0.75 and 0.25, while 2 is halfway across the wider gap from 1 to 3, giving
  // 0.5 each.
  for (const Case& c : std::vector<Case>{{-1.0f, {1, 0, 0}},
                                         {0.0f, {1, 0, 0}},
                                         {0.25f, {0.75f, 0.25f, 0}},
                                         {1.0f, {0, 1, 0}},
                                         {2.0f, {0, 0.5f, 0.5f}},
                                         {9.0f, {0, 0, 1}}}) {
    std::vector<float> w;
    blendWeights(m, c.x, 0.0f, w);
    ASSERT_EQ(w.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(w[i], c.weights[i], 1e-5f) << "x " << c.x << " point " << i;
  }
}

TEST(BlendSpace, TwoDimensionsAreExactAtThePointsAndSumToOne) {
  // The strafing layout: idle in the middle, forward, back, left, right.
  const Motion m = space(MotionKind::Blend2D, {{0, 0}, {0, 1}, {0, -1}, {-1, 0}, {1, 0}});
  for (size_t i = 0; i < m.points.size(); ++i) {
    std::vector<float> w;
    blendWeights(m, m.points[i].position.x, m.points[i].position.y, w);
    for (size_t j = 0; j < w.size(); ++j) EXPECT_NEAR(w[j], i == j ? 1.0f : 0.0f, 1e-5f) << i << " " << j;
  }
  struct Case {
    Vec2 at;
    size_t heaviest;
  };
  // The last sample lies beyond the backward point, outside the layout, so the sum and sign checks
  // below also cover input past the edge.
  for (const Case c : {Case{{0.1f, 0.8f}, 1}, Case{{-0.7f, -0.1f}, 3}, Case{{0.05f, -0.02f}, 0},
                       Case{{0.9f, 0.3f}, 4}, Case{{0.0f, -3.0f}, 2}}) {
    std::vector<float> w;
    blendWeights(m, c.at.x, c.at.y, w);
    EXPECT_NEAR(std::accumulate(w.begin(), w.end(), 0.0f), 1.0f, 1e-5f);
    for (float v : w) EXPECT_GE(v, 0.0f);
    EXPECT_EQ(std::max_element(w.begin(), w.end()) - w.begin(), static_cast<long>(c.heaviest))
        << c.at.x << ", " << c.at.y;
  }
  // Halfway between idle and forward: an even split of the two.
  std::vector<float> w;
  blendWeights(m, 0.0f, 0.5f, w);
  EXPECT_NEAR(w[0], 0.5f, 1e-5f);
  EXPECT_NEAR(w[1], 0.5f, 1e-5f);
}

}  // namespace
