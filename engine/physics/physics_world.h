#pragma once
// The physics system of a world, on Bullet. installPhysics() adds it; every
// collider, rigid body and wheel collider registers itself with it when it is
// enabled in an active object and leaves it when disabled, deactivated or
// destroyed (without leave events).
//
// One physics step (World::frame calls physicsStep once per fixed step):
//   1. sync: objects moved by code (kinematic bodies, static colliders,
//      teleported bodies), changed collider and body fields, re-parenting.
//      Colliders are looked at only when told of a change (their fields,
//      their object's pose, parent or layer); bodies every step;
//   2. wheels: suspension and tyre forces on their bodies;
//   3. Bullet steps exactly once by dt (no sub-steps, so the result depends
//      only on the inputs: deterministic);
//   4. dynamic bodies' poses are written back to their objects;
//   5. contacts and trigger overlaps are gathered into a buffer and compared
//      with the last step's; enter / stay / leave are then delivered, outside
//      any Bullet callback, to the behaviours of each collider's object and of
//      the object of the body that owns it (also to disabled behaviours, so a
//      contact can enable one).
//
// Pair rules: two static colliders never meet; two solid colliders report a
// collision only when at least one is on a dynamic body; a trigger reports
// when either side has a body (dynamic or kinematic). Layer pairs switched off
// in LayerCollision neither collide nor trigger.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/system.h"
#include "engine/physics/debug_draw.h"
#include "engine/physics/queries.h"

namespace engine {

class World;
class Collider;
class RigidBody;
class WheelCollider;
class Joint;

class PhysicsWorld : public System {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;

  void physicsStep(World& world, float dt) override;

  // --- settings -------------------------------------------------------------
  Vec3 gravity() const;
  void setGravity(const Vec3& g);  // units/s^2, default (0, -9.81, 0)
  // Solver iterations per step (Bullet's default 10).
  void setSolverIterations(int iterations);

  // --- queries (see queries.h) ----------------------------------------------
  bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
               float max_distance = kInfinity, LayerMask mask = LayerMask::defaultRaycast(),
               QueryTriggers triggers = QueryTriggers::UseGlobal);
  std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction,
                                     float max_distance = kInfinity,
                                     LayerMask mask = LayerMask::defaultRaycast(),
                                     QueryTriggers triggers = QueryTriggers::UseGlobal);
  bool linecast(const Vec3& start, const Vec3& end, RaycastHit& hit,
                LayerMask mask = LayerMask::defaultRaycast(),
                QueryTriggers triggers = QueryTriggers::UseGlobal);
  // Appends to `out` the colliders touching the oriented box; returns how many.
  int overlapBox(const Vec3& center, const Vec3& half_extents, const Quat& orientation,
                 std::vector<Collider*>& out, LayerMask mask = LayerMask::all(),
                 QueryTriggers triggers = QueryTriggers::UseGlobal);
  bool checkBox(const Vec3& center, const Vec3& half_extents, const Quat& orientation,
                LayerMask mask = LayerMask::defaultRaycast(),
                QueryTriggers triggers = QueryTriggers::UseGlobal);
  int overlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out,
                    LayerMask mask = LayerMask::all(),
                    QueryTriggers triggers = QueryTriggers::UseGlobal);
  // Brings Bullet up to date with objects moved by code since the last step.
  // Queries do this themselves once per frame.
  void syncTransforms();

  // --- debug view -------------------------------------------------------------
  void setDebugDraw(bool enabled);
  bool debugDraw() const;
  // Outlines of every collider (and wheel), rebuilt at most once per frame;
  // empty while the debug view is off.
  const std::vector<DebugLine>& debugLines();

  // --- numbers ----------------------------------------------------------------
  struct Stats {
    int static_colliders = 0;
    int bodies = 0;
    int body_colliders = 0;
    int triggers = 0;
    int wheels = 0;
    int joints = 0;           // constraints in the simulation now
    int touching_pairs = 0;   // collisions and trigger overlaps after the last step
    int bullet_objects = 0;   // collision objects in the simulation (bodies, triggers)
    uint64_t steps = 0;
    // Time spent in the steps so far, summed: bringing Bullet up to date
    // with what changed, Bullet's own step, and writing poses back and
    // gathering contacts (delivering them is the behaviours' time).
    double seconds_sync = 0;
    double seconds_bullet = 0;
    double seconds_contacts = 0;
  };
  Stats stats() const;

  // --- registration (called by the components) --------------------------------
  void addCollider(Collider* c);
  void removeCollider(Collider* c);
  void addBody(RigidBody* b);
  void removeBody(RigidBody* b);
  void addJoint(Joint* j);
  void removeJoint(Joint* j);

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Adds the physics system to the world (once; later calls do nothing). Find
// it afterwards with world.system<PhysicsWorld>().
void installPhysics(World& world);

}  // namespace engine
