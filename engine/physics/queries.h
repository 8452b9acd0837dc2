#pragma once
// Scene queries and the Physics facade that behaviours call:
//
//   RaycastHit hit;
//   if (Physics::raycast(pos, -up, hit, 5.0f, WhatIsGround)) { ... hit.collider ... }
//   auto touching = Physics::overlapBox(centre, half_extents, rotation, WhatIsGround);
//   Physics::ignoreLayerCollision(8, 17);
//
// Queries see colliders as of the last physics step or sync (the first query
// of a frame syncs objects moved by code). They never report a ray's own
// starting collider when the ray starts inside a convex shape, and mesh
// triangles are hit from their front side only.
#include <limits>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/layers.h"

namespace engine {

class Collider;
class RigidBody;
class Object;
class World;

// Whether trigger volumes count for a query.
enum class QueryTriggers {
  UseGlobal,  // Physics::queriesHitTriggers()
  Ignore,
  Collide,
};

struct RaycastHit {
  Vec3 point{0.0f};      // world
  Vec3 normal{0.0f};     // world, facing the ray
  float distance = 0.0f; // units from the ray origin
  Collider* collider = nullptr;
  RigidBody* rigidbody = nullptr;  // body owning the collider, or null
  int triangle_index = -1;         // mesh colliders
  Object* object() const;          // the collider's object
};

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

class Physics {
 public:
  // On the world whose frame or load is running (World::current()); false /
  // empty with an error line when there is none or it has no physics.
  static bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                      float max_distance = kInfinity,
                      LayerMask mask = LayerMask::defaultRaycast(),
                      QueryTriggers triggers = QueryTriggers::UseGlobal);
  static bool raycast(const Vec3& origin, const Vec3& direction, float max_distance = kInfinity,
                      LayerMask mask = LayerMask::defaultRaycast(),
                      QueryTriggers triggers = QueryTriggers::UseGlobal);
  // Every hit along the ray, nearest first.
  static std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction,
                                            float max_distance = kInfinity,
                                            LayerMask mask = LayerMask::defaultRaycast(),
                                            QueryTriggers triggers = QueryTriggers::UseGlobal);
  static bool linecast(const Vec3& start, const Vec3& end, RaycastHit& hit,
                       LayerMask mask = LayerMask::defaultRaycast(),
                       QueryTriggers triggers = QueryTriggers::UseGlobal);
  static bool linecast(const Vec3& start, const Vec3& end,
                       LayerMask mask = LayerMask::defaultRaycast(),
                       QueryTriggers triggers = QueryTriggers::UseGlobal);
  // Colliders touching an oriented box (half extents along its own axes).
  static std::vector<Collider*> overlapBox(const Vec3& center, const Vec3& half_extents,
                                           const Quat& orientation = Quat(1, 0, 0, 0),
                                           LayerMask mask = LayerMask::all(),
                                           QueryTriggers triggers = QueryTriggers::UseGlobal);
  static bool checkBox(const Vec3& center, const Vec3& half_extents,
                       const Quat& orientation = Quat(1, 0, 0, 0),
                       LayerMask mask = LayerMask::defaultRaycast(),
                       QueryTriggers triggers = QueryTriggers::UseGlobal);
  static std::vector<Collider*> overlapSphere(const Vec3& center, float radius,
                                              LayerMask mask = LayerMask::all(),
                                              QueryTriggers triggers = QueryTriggers::UseGlobal);

  // Layer pairs (process-wide, for the rest of the process).
  static void ignoreLayerCollision(int layer_a, int layer_b, bool ignore = true) {
    LayerCollision::ignore(layer_a, layer_b, ignore);
  }
  static bool getIgnoreLayerCollision(int layer_a, int layer_b) {
    return LayerCollision::ignored(layer_a, layer_b);
  }

  // Default for QueryTriggers::UseGlobal: true (triggers are hit).
  static bool queriesHitTriggers();
  static void setQueriesHitTriggers(bool hit);

  // Gravity of the current world, units/s^2.
  static Vec3 gravity();
  static void setGravity(const Vec3& g);
};

}  // namespace engine
