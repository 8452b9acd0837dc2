#pragma once
// A smooth path through placed nodes: the lanes traffic runs along and the
// loops pedestrians walk. The curve is a centripetal Catmull-Rom spline
// through the nodes' world positions: it passes through every node and makes
// no cusp or overshoot loop where nodes are unevenly spaced.
//
// The parameter t runs from 0 (the first node) to 1 (the last node, or back
// round to the first on a closed path) BY ARC LENGTH: equal steps of t are
// equal distances, so a follower that moves t at a constant rate moves at a
// constant speed. Out of 0..1 a closed path wraps (1.25 is 0.25, -0.1 is 0.9)
// and an open path clamps (its ends).
//
// Nodes are the objects listed in `nodes`, in that order (dead references are
// skipped); with an empty list, this object's direct children in order
// (inactive ones too). Positions are read in world space. The curve and its
// arc-length table are rebuilt on the first query after a node moved (or the
// node list, or `closed`, changed): queries compare the nodes' transform
// versions, nothing runs per frame.
//
// Orientation: forward along the tangent in the direction of growing t, up as
// close to world up as the tangent allows. Where there is no tangent (no node,
// one node) the position is this object's (no node) or the node's, and the
// rotation this object's. Nodes at the same place as the one before count
// once. Queries never give NaN, whatever the input (NaN counts as 0).
//
// Queries are for the game thread (they may rebuild the cached curve).
//
// Scene data:
//   {"type": "SplinePath", "closed": true}                          children as nodes
//   {"type": "SplinePath", "nodes": ["Lane/A", "Lane/B", "Lane/C"]}  listed objects
#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace engine {

struct PathPoint {
  Vec3 position{0.0f};
  Vec3 forward{0.0f, 0.0f, 1.0f};  // unit
  Quat rotation{1, 0, 0, 0};
};

class SplinePath : public Behaviour {
 public:
  std::vector<ObjectRef> nodes;  // in order; empty = this object's children
  bool closed = false;           // the last node joins back to the first

  // The path's rule for parameters outside 0..1: wrap when closed, clamp when open.
  float wrapParameter(float t) const;

  Vec3 positionAt(float t) const;
  Quat rotationAt(float t) const;
  Vec3 forwardAt(float t) const;
  PathPoint pointAt(float t) const;  // all three with one table lookup

  float length() const;  // m, along the curve (a closed path includes the way back)
  // Parameter of the point of the curve nearest to `world` (0..1; on a closed
  // path 0..1 excluded).
  float nearestParameter(const Vec3& world) const;
  // Distinct node positions the curve runs through.
  int nodeCount() const;

  // Arc-length samples per curve segment between two nodes.
  static constexpr int kSamplesPerSegment = 16;

 private:
  struct NodeKey {
    HandleTable::Id id;
    uint64_t version = 0;
  };
  // Cubic of one segment in its own parameter u in 0..1: ((a u + b) u + c) u + d.
  struct Segment {
    Vec3 a, b, c, d;
    Vec3 at(float u) const { return ((a * u + b) * u + c) * u + d; }
    Vec3 tangent(float u) const { return (3.0f * a * u + 2.0f * b) * u + c; }
  };
  struct Place {
    int segment = -1;  // -1: no segment (0 or 1 distinct node)
    float u = 0.0f;
  };

  void refresh() const;  // rebuilds when the nodes changed
  bool upToDate() const;
  void rebuild() const;
  Place placeAt(float t) const;
  PathPoint pointAtPlace(const Place& p) const;
  float distanceAt(int segment, float u) const;

  mutable std::vector<NodeKey> keys_;
  mutable bool built_ = false;
  mutable bool built_closed_ = false;
  mutable std::vector<Vec3> points_;     // distinct node positions, world
  mutable std::vector<Segment> segments_;
  // Per segment kSamplesPerSegment + 1 entries (u = k / kSamplesPerSegment):
  // distance from the path start (m), curve speed |dp/du| (m per unit u), and
  // the position.
  mutable std::vector<float> distance_;
  mutable std::vector<float> speed_;
  mutable std::vector<Vec3> samples_;
  // Bounding sphere of each segment's samples, to skip far segments in nearest queries.
  mutable std::vector<Vec4> segment_spheres_;
  mutable float length_ = 0.0f;
};

}  // namespace engine
