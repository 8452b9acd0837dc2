// Spline paths: the parameter's end rules, arc-length uniformity, the curve
// through its nodes, orientation along the tangent, nearest-parameter
// queries, rebuilds when nodes move, degenerate node sets and scene data.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_library.h"
#include "engine/core/world.h"
#include "engine/kits/spline_path.h"

namespace engine::test {
namespace {

// Builds spline paths from child objects, listed references or scene JSON, then samples them by a
// parameter from 0 to 1 and compares the samples with geometry worked out independently. Most
// tests go through childPath, which places one node per point in a world shared by the whole test,
// so several paths can exist side by side. The finite helpers guard the degenerate cases, where a
// zero-length curve could otherwise yield NaN that slips into later arithmetic.
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Distance between two parameters of a closed path, the short way round.
float loopGap(float a, float b) {
  // On a loop, 0 and 1 are the same place, so 0.98 and 0.01 are 0.03 apart, not 0.97. Both
  // arguments must lie in 0 to 1 for this to hold; the result is then at most 0.5.
  const float d = std::abs(a - b);
  return std::min(d, 1.0f - d);
}

// Unevenly spaced nodes: short hops next to long straights, with a climb.
const std::vector<Vec3> kUneven = {{0, 0, 0},   {1, 0, 0.5f}, {12, 0, 3},  {13, 1, 9},
                                   {30, 2, 10}, {31, 2, 0},   {20, 1, -6}, {5, 0, -4}};

// GoogleTest constructs a new fixture for each test, so nodes and paths made in one test cannot
// reach another.
class SplinePathTest : public ::testing::Test {
 protected:
  // Turning the echo off does not stop recording: the scene-data test still finds its error
  // through Log::contains.
  SplinePathTest() { Log::setEcho(false); }

  // A path object with one child node per position.
  SplinePath* childPath(const std::vector<Vec3>& points, bool closed) {
    // The parent is created at its default position and the children are added in the order of the
    // points, which is the order the curve visits them. Names such as Node0 repeat when a test
    // builds several paths, so the tests reach nodes through the path object and never by name.
    Object* o = world.createObject("Path");
    for (size_t i = 0; i < points.size(); ++i)
      world.createObject("Node" + std::to_string(i), o)->setPosition(points[i]);
    auto* path = o->addComponent<SplinePath>();
    // Set after the component has been attached, so the path must take the flag into account when
    // it is next queried.
    path->closed = closed;
    return path;
  }

  World world;
};

TEST_F(SplinePathTest, ClosedPathsWrapTheParameterAndOpenOnesClamp) {
  SplinePath* open = childPath(kUneven, false);
  SplinePath* loop = childPath(kUneven, true);
  // For an input t, the parameter expected from a closed path and from an open one.
  struct Case {
    float t, closed, open;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Closed paths keep the fractional part: -2.75 minus its floor of -3 gives 0.25, while the open
  // path clamps it to 0. The tiny -1e-9 is the trap: adding 1 to it in float rounds to exactly 1,
  // which has to come out as 0. NaN passes no ordinary comparison, so it needs its own route to 0.
  for (const Case c : {Case{0.5f, 0.5f, 0.5f}, Case{0.0f, 0.0f, 0.0f}, Case{1.0f, 0.0f, 1.0f},
                       Case{1.25f, 0.25f, 1.0f}, Case{-0.25f, 0.75f, 0.0f},
                       Case{-1.0f, 0.0f, 0.0f}, Case{3.5f, 0.5f, 1.0f}, Case{-2.75f, 0.25f, 0.0f},
                       Case{-1e-9f, 0.0f, 0.0f}, Case{nan, 0.0f, 0.0f}}) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(loop->wrapParameter(c.t), c.closed, 1e-6f);
    EXPECT_NEAR(open->wrapParameter(c.t), c.open, 1e-6f);
    // The rule is the one positions follow.
    const Vec3 lp = loop->positionAt(c.t), op = open->positionAt(c.t);
    // Out-of-range input goes straight to positionAt here, so a wrapParameter that is right but
    // not applied to positions would fail.
    EXPECT_LT(glm::distance(lp, loop->positionAt(c.closed)), 1e-3f);
    EXPECT_LT(glm::distance(op, open->positionAt(c.open)), 1e-3f);
  }
  EXPECT_LT(glm::distance(open->positionAt(-0.5f), kUneven.front()), 1e-4f);
  EXPECT_LT(glm::distance(open->positionAt(1.5f), kUneven.back()), 1e-4f);
  EXPECT_LT(glm::distance(loop->positionAt(1.0f), kUneven.front()), 1e-4f);
}

TEST_F(SplinePathTest, EqualParameterStepsAreEqualDistances) {
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    SplinePath* path = childPath(kUneven, closed);
    const float length = path->length();
    ASSERT_GT(length, 0.0f);
    constexpr int kSteps = 1000;  // steps of about 8 cm on this path
    float sum = 0.0f, worst = 0.0f;
    Vec3 prev = path->positionAt(0.0f);
    for (int i = 1; i <= kSteps; ++i) {
      const Vec3 p = path->positionAt(float(i) / kSteps);
      const float step = glm::distance(prev, p);
      sum += step;
      // Relative error of one step against the mean: on an 80 m path the mean is 0.08 m, so a step
      // of 0.0812 m counts as 0.015 and breaks the 1% limit. Keeping the worst value stops a few
      // bad steps near the tight corners from being averaged away.
      worst = std::max(worst, std::abs(step / (length / kSteps) - 1.0f));
      prev = p;
    }
    EXPECT_LT(worst, 0.01f) << "steps differ from the mean by up to " << worst * 100 << "%";
    // The sum is made of straight chords, which can only fall short of the true arc, so it gets a
    // tolerance of 0.1% of the length.
    EXPECT_NEAR(sum, length, length * 1e-3f);
  }
}

TEST_F(SplinePathTest, LengthMatchesKnownShapes) {
  // Collinear nodes: a straight line, whatever their spacing.
  SplinePath* line = childPath({{0, 0, 0}, {1, 0, 0}, {7, 0, 0}, {10, 0, 0}}, false);
  EXPECT_NEAR(line->length(), 10.0f, 1e-3f);
  // Tells arc length from node counting: 35% of 10 m is 3.5 m, whereas 0.35 of three equal-weight
  // segments would land 5% into the second one, at about 1.3 m.
  EXPECT_NEAR(line->positionAt(0.35f).x, 3.5f, 1e-3f);
  // Twelve nodes on a circle of 20 m close into (nearly) that circle.
  std::vector<Vec3> ring;
  for (int i = 0; i < 12; ++i) {
    const float a = float(i) * glm::two_pi<float>() / 12;
    ring.push_back({20 * std::cos(a), 0, 20 * std::sin(a)});
  }
  SplinePath* circle = childPath(ring, true);
  // The circumference is about 125.7 m, so the 1% tolerance allows roughly 1.26 m.
  EXPECT_NEAR(circle->length(), glm::two_pi<float>() * 20, 0.01f * glm::two_pi<float>() * 20);
  for (int i = 0; i < 100; ++i)
    EXPECT_NEAR(glm::length(circle->positionAt(float(i) / 100)), 20.0f, 0.1f);
}

TEST_F(SplinePathTest, TheCurvePassesThroughEveryNodeInOrder) {
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    SplinePath* path = childPath(kUneven, closed);
    EXPECT_EQ(path->nodeCount(), int(kUneven.size()));
    EXPECT_LT(glm::distance(path->positionAt(0.0f), kUneven.front()), 1e-4f);
    // Walk the curve densely; each node is met, one after another.
    constexpr int kSteps = 20000;
    // Samples lie one step apart along the curve, so the sample closest to a node is at most half
    // a step away. A threshold of a full step therefore cannot miss a node that the curve passes
    // through.
    const float step = path->length() / kSteps;
    // Index of the node being waited for. It only moves forward, so a curve that met the nodes in
    // another order would leave it short of the node count.
    size_t next = 0;
    for (int i = 0; i <= kSteps && next < kUneven.size(); ++i)
      if (glm::distance(path->positionAt(float(i) / kSteps), kUneven[next]) <= step) ++next;
    EXPECT_EQ(next, kUneven.size());
  }
  SplinePath* open = childPath(kUneven, false);
  EXPECT_LT(glm::distance(open->positionAt(1.0f), kUneven.back()), 1e-4f);
}

TEST_F(SplinePathTest, OrientationLooksAlongTheTangentWithWorldUp) {
  SplinePath* path = childPath(kUneven, true);
  // Half-width of the central difference below. The samples start at 0.5 / 200 = 0.0025, which is
  // more than h, so t - h and t + h stay inside 0 to 1 and never cross the seam of the loop.
  const float h = 1e-3f;
  for (int i = 0; i < 200; ++i) {
    const float t = (float(i) + 0.5f) / 200;
    SCOPED_TRACE(t);
    const PathPoint p = path->pointAt(t);
    const Vec3 ahead = glm::normalize(path->positionAt(t + h) - path->positionAt(t - h));
    EXPECT_GT(glm::dot(p.forward, ahead), 0.999f);
    EXPECT_NEAR(glm::length(p.forward), 1.0f, 1e-4f);
    // The rotation, the forward vector and the single-value accessors are separate ways to ask for
    // the same frame, and they have to agree.
    EXPECT_LT(glm::distance(p.rotation * kForward, p.forward), 1e-4f);
    EXPECT_LT(glm::distance(path->rotationAt(t) * kForward, p.forward), 1e-4f);
    EXPECT_LT(glm::distance(path->forwardAt(t), p.forward), 1e-4f);
    EXPECT_LT(glm::distance(path->positionAt(t), p.position), 1e-5f);
    // No roll: the right side stays level, the up side points up.
    EXPECT_NEAR((p.rotation * kRight).y, 0.0f, 1e-4f);
    EXPECT_GT((p.rotation * kUp).y, 0.0f);
  }
  // Climbing from (1, 0, 0.5) to (13, 1, 9) pitches the nose up.
  EXPECT_GT(path->forwardAt(path->nearestParameter({12, 0, 3})).y, 0.0f);
}

TEST_F(SplinePathTest, NearestParameterFindsThePointBack) {
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    SplinePath* path = childPath(kUneven, closed);
    for (int i = 0; i <= 200; ++i) {
      // On a loop, i = 200 would be t = 1, which is the same place as 0, so the modulo folds it
      // back.
      const float t = closed ? float(i % 200) / 200 : float(i) / 200;
      SCOPED_TRACE(t);
      const float on = path->nearestParameter(path->positionAt(t));
      EXPECT_LT(closed ? loopGap(on, t) : std::abs(on - t), 1e-4f);
    }
    // Beyond the ends of an open path: its ends.
    if (!closed) {
      // Both points extend the end legs in a straight line: (-3, 0, -1.5) lies behind the first
      // node, opposite the direction to the second, and (2, 0, -3.6) lies past the last node by a
      // fifth of the final leg.
      EXPECT_NEAR(path->nearestParameter({-3, 0, -1.5f}), 0.0f, 1e-4f);
      EXPECT_NEAR(path->nearestParameter({2, 0, -3.6f}), 1.0f, 1e-4f);
    }
  }
  // Points beside a gently curving loop (2 m inside or outside a 20 m ring)
  // belong to the place of the curve they stand beside.
  std::vector<Vec3> ring;
  for (int i = 0; i < 9; ++i) {
    // Shifting the odd nodes by 0.1 rad, 2 m on this radius, makes the spacing uneven while the
    // nodes stay on the circle.
    const float a = float(i) * glm::two_pi<float>() / 9 + 0.1f * float(i % 2);
    ring.push_back({20 * std::cos(a), 0, 20 * std::sin(a)});
  }
  SplinePath* loop = childPath(ring, true);
  for (int i = 0; i < 100; ++i) {
    const float t = float(i) / 100;
    SCOPED_TRACE(t);
    const PathPoint p = loop->pointAt(t);
    // A 2 m offset is far smaller than the 20 m radius of curvature, so the nearest place on the
    // curve is still the one the offset started from.
    for (float side : {-2.0f, 2.0f})
      EXPECT_LT(loopGap(loop->nearestParameter(p.position + side * (p.rotation * kRight)), t), 1e-3f);
  }
}

TEST_F(SplinePathTest, MovingANodeOrThePathRebuildsTheCurve) {
  SplinePath* path = childPath({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, false);
  // Asking for the length before the move matters: a curve kept from this query would still answer
  // 20 afterwards.
  EXPECT_NEAR(path->length(), 20.0f, 1e-3f);
  path->object().child(2)->setPosition({30, 0, 0});
  EXPECT_NEAR(path->length(), 30.0f, 1e-3f);
  EXPECT_NEAR(path->positionAt(1.0f).x, 30.0f, 1e-4f);
  // Moving the path object moves its child nodes with it.
  path->object().setPosition({0, 0, 5});
  EXPECT_NEAR(path->positionAt(0.5f).z, 5.0f, 1e-4f);
  // A new child joins the end.
  world.createObject("Extra", &path->object())->setPosition({30, 0, 15});
  EXPECT_EQ(path->nodeCount(), 4);
  EXPECT_LT(glm::distance(path->positionAt(1.0f), Vec3(30, 0, 15)), 1e-4f);
  // Closing it changes its length at once.
  const float open_length = path->length();
  path->closed = true;
  // The closing gap runs from (30, 0, 15) back to (0, 0, 5), about 31.6 m. Requiring only 20 m
  // more leaves room for the curve changing shape elsewhere.
  EXPECT_GT(path->length(), open_length + 20.0f);
}

TEST_F(SplinePathTest, ListedNodesAreUsedInListOrderAndDeadOnesSkipped) {
  Object* a = world.createObject("A");
  Object* b = world.createObject("B");
  Object* c = world.createObject("C");
  a->setPosition({0, 0, 0});
  b->setPosition({0, 0, 10});
  c->setPosition({0, 0, 4});
  auto* path = world.createObject("Lane")->addComponent<SplinePath>();
  // The order here is by z 0, 4, 10, giving 10 m. Creation order would go out to 10 and back to 4,
  // giving 16 m.
  path->nodes = {ObjectRef(a), ObjectRef(c), ObjectRef(b)};
  EXPECT_NEAR(path->length(), 10.0f, 1e-3f);
  EXPECT_NEAR(path->positionAt(0.4f).z, 4.0f, 1e-3f);
  path->nodes = {ObjectRef(b), ObjectRef(a)};  // reversed, c left out
  EXPECT_NEAR(path->positionAt(0.0f).z, 10.0f, 1e-4f);
  c->setPosition({0, 0, 50});  // not a node any more: no effect
  EXPECT_NEAR(path->length(), 10.0f, 1e-3f);
  path->nodes = {ObjectRef(a), ObjectRef(c), ObjectRef(b)};
  world.destroy(c);
  // The list still holds the reference to c. Counting it at z = 50 would make the path far longer
  // than 10 m.
  world.frame(1 / 60.f);  // destruction happens at the end of the frame
  EXPECT_EQ(path->nodeCount(), 2);
  EXPECT_NEAR(path->length(), 10.0f, 1e-3f);
}

TEST_F(SplinePathTest, DegenerateNodeSetsGiveSaneAnswers) {
  struct Case {
    const char* name;
    std::vector<Vec3> points;
    bool closed;
    // Expected nodeCount once consecutive repeats are merged and, on a closed path, a last point
    // equal to the first is dropped.
    int distinct;
    // A negative value means no fixed number is known; those cases are compared with a reference
    // path instead.
    float length;  // m
  };
  const Vec3 A{1, 0, 2}, B{5, 0, 2}, C{5, 0, 8};
  const Case cases[] = {
      {"none", {}, false, 0, 0.0f},
      {"none closed", {}, true, 0, 0.0f},
      {"one", {A}, false, 1, 0.0f},
      {"one closed", {A}, true, 1, 0.0f},
      {"one repeated", {A, A, A}, true, 1, 0.0f},
      {"two", {A, B}, false, 2, 4.0f},
      {"two closed", {A, B}, true, 2, 8.0f},
      {"repeats", {A, A, B, B, B, C}, false, 3, -1.0f},
      {"closed ending on its start", {A, B, C, A}, true, 3, -1.0f},
  };
  SplinePath* reference = childPath({A, B, C}, false);
  SplinePath* reference_loop = childPath({A, B, C}, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SplinePath* path = childPath(c.points, c.closed);
    // Moving and turning the object makes its position and forward differ from the defaults, so
    // the fallbacks for zero and one node are really tested. The children move along with it,
    // which is why they are put back afterwards.
    path->object().setPosition({-3, 1, 7});
    path->object().setEulerAngles({0, 90, 0});
    for (size_t i = 0; i < c.points.size(); ++i)  // nodes stay where they were placed
      path->object().child(i)->setPosition(c.points[i]);
    EXPECT_EQ(path->nodeCount(), c.distinct);
    if (c.length >= 0) {
      EXPECT_NEAR(path->length(), c.length, 1e-3f);
    }
    // Covers t from -0.5 to 1.5, so both ends are overrun as well.
    for (int i = -10; i <= 30; ++i) {
      const float t = float(i) / 20;
      const PathPoint p = path->pointAt(t);
      ASSERT_TRUE(finite(p.position) && finite(p.forward) && finite(p.rotation)) << t;
      EXPECT_NEAR(glm::length(p.forward), 1.0f, 1e-4f);
      EXPECT_TRUE(std::isfinite(path->nearestParameter(p.position + Vec3(0.3f, 0.2f, 0.1f))));
    }
    if (c.distinct == 0) {
      EXPECT_EQ(path->positionAt(0.3f), path->object().position());
      EXPECT_LT(glm::distance(path->forwardAt(0.3f), path->object().forward()), 1e-5f);
    }
    if (c.distinct == 1) {
      EXPECT_LT(glm::distance(path->positionAt(0.7f), A), 1e-5f);
      EXPECT_LT(glm::distance(path->forwardAt(0.7f), path->object().forward()), 1e-5f);
      EXPECT_EQ(path->nearestParameter({9, 9, 9}), 0.0f);
    }
    if (c.distinct == 2) {
      // Both parameters mean 2 m from A: a quarter of the 8 m round trip, or half of the 4 m
      // single trip.
      EXPECT_LT(glm::distance(path->positionAt(c.closed ? 0.25f : 0.5f), (A + B) * 0.5f), 1e-3f);
      EXPECT_LT(glm::distance(path->forwardAt(0.1f), Vec3(1, 0, 0)), 1e-3f);
    }
    if (c.distinct == 3) {
      // The references are built from A, B and C without repeats, so duplicates must change
      // neither the length nor the speed along the curve.
      SplinePath* same = c.closed ? reference_loop : reference;
      EXPECT_NEAR(path->length(), same->length(), 1e-4f);
      for (float t : {0.1f, 0.45f, 0.8f})
        EXPECT_LT(glm::distance(path->positionAt(t), same->positionAt(t)), 1e-4f);
    }
  }
}

TEST_F(SplinePathTest, PathsComeFromSceneData) {
  world.scenes().addScene("Lanes", nlohmann::json::parse(R"({"objects": [
    {"name": "Loop", "components": [{"type": "SplinePath", "closed": true}],
     "children": [{"name": "N0", "position": [0, 0, 0]}, {"name": "N1", "position": [10, 0, 0]},
                  {"name": "N2", "position": [10, 0, 10]}, {"name": "N3", "position": [0, 0, 10]}]},
    {"name": "Lane", "components": [{"type": "SplinePath",
                                     "nodes": ["Loop/N3", "Loop/N2", "Loop/N1"]}]}
  ]})"));
  ASSERT_TRUE(world.loadSceneNow("Lanes"));
  auto* loop = world.find("Loop")->getComponent<SplinePath>();
  // Its nodes are children of another object, listed backwards, so the lane starts at N3 and ends
  // at N1.
  auto* lane = world.find("Lane")->getComponent<SplinePath>();
  ASSERT_NE(loop, nullptr);
  ASSERT_NE(lane, nullptr);
  EXPECT_TRUE(loop->closed);
  EXPECT_EQ(loop->nodeCount(), 4);
  // Through the corners of a 10 m square: longer than its 40 m of sides,
  // shorter than the 44.4 m circle through its corners.
  EXPECT_GT(loop->length(), 40.0f);
  EXPECT_LT(loop->length(), 44.4f);
  EXPECT_FALSE(lane->closed);
  EXPECT_LT(glm::distance(lane->positionAt(0.0f), Vec3(0, 0, 10)), 1e-4f);
  EXPECT_LT(glm::distance(lane->positionAt(1.0f), Vec3(10, 0, 0)), 1e-4f);

  world.scenes().addScene("Bad", nlohmann::json::parse(R"({"objects": [
    {"name": "Lane", "components": [{"type": "SplinePath", "nodes": "N0"}]}]})"));
  // A string where a list is expected must fail the whole load, and the logged error has to name
  // the field.
  EXPECT_FALSE(world.loadSceneNow("Bad"));
  EXPECT_TRUE(Log::contains(LogLevel::Error, "nodes"));
}

}  // namespace
}  // namespace engine::test
