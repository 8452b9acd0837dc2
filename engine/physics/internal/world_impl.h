#pragma once
// Inside the physics system: Bullet objects and the slots that tie them to
// colliders and bodies. Not for use outside engine/physics.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/debug_draw.h"
#include "engine/physics/internal/query_grid.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_world.h"

namespace engine {
class World;
class Object;
class WheelCollider;
class Joint;
}  // namespace engine

namespace engine::detail {

struct BodySlot;
struct ColliderSlot;

inline btVector3 bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion bt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Vec3 gl(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline Quat gl(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform bt(const Vec3& p, const Quat& q) { return btTransform(bt(q), bt(p)); }

// Bullet's view of a CollisionMesh, owned by the mesh.
struct MeshCache {
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
};

// What a Bullet collision object stands for (its user pointer).
struct ObjectInfo {
  BodySlot* body = nullptr;          // owning body, or null for a static collider
  ColliderSlot* collider = nullptr;  // the collider of a static or trigger object; null for a body
  bool trigger = false;
};

// Pose of a collider relative to its body's object (rotation frame of the
// body, world units).
struct LocalPose {
  Vec3 position{0.0f};
  Quat rotation{1, 0, 0, 0};
};

// The physics world's record of a registered collider. It listens to its
// object: a pose, parent or layer change queues it (and the other colliders
// of the same object, chained through next_on_object) for the next sync.
struct ColliderSlot final : Object::ChangeListener {
  void objectChanged(Object& o) override;

  PhysicsWorld::Impl* impl = nullptr;
  Collider* collider = nullptr;
  Object* owner_object = nullptr;         // the collider's object, which holds the chain's head
  ColliderSlot* next_on_object = nullptr;
  int dirty_index = -1;                   // in Impl::dirty, or -1 when not queued
  WheelCollider* wheel = nullptr;  // set for wheels (no Bullet object of their own)
  uint32_t serial = 0;             // registration order, for deterministic ordering
  size_t index = 0;                // in Impl::colliders

  BodySlot* body = nullptr;        // owner, or null (static)
  ObjectInfo info;
  std::unique_ptr<btCollisionObject> object;  // static colliders and triggers
  bool broadphase_only = false;               // static: in the broadphase, not the world's list
  std::unique_ptr<btCollisionShape> own_shape;
  btCollisionShape* shape = nullptr;          // own_shape or a shared mesh tree
  std::shared_ptr<const CollisionMesh> mesh;  // keeps a shared tree alive
  int child_index = -1;                       // in the body's compound
  bool excluded = false;                      // cannot be part of its body (reported once)
  bool warned = false;
  bool needs_build = true;                    // shape / object to be (re)made at the next sync

  // Values the Bullet side was built from, compared each sync.
  ShapeDesc desc;
  bool trigger = false;
  Vec3 scale{1.0f};
  Vec3 center{0.0f};
  int layer = 0;
  float friction = 0.6f;
  float bounciness = 0.0f;
  uint64_t version = ~0ull;
  LocalPose local;  // relative to the body's object (body colliders)
};

struct BodySlot {
  RigidBody* rb = nullptr;
  uint32_t serial = 0;
  size_t index = 0;  // in Impl::bodies
  ObjectInfo info;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderSlot*> colliders;  // everything attached: solids, triggers, wheels
  std::vector<ColliderSlot*> children;   // compound children in child-index order
  bool structure_dirty = true;
  bool in_bullet = false;

  // Field values the Bullet body was set up from.
  float mass = 1.0f;
  bool kinematic = false;
  bool use_gravity = true;
  int constraints = 0;
  int collision_detection = 0;
  bool auto_com = true;
  Vec3 manual_com{0.0f};
  int layer = 0;
  Vec3 com_offset{0.0f};  // object origin to centre of mass, body rotation frame, units
  uint64_t version = ~0ull;
  bool has_wheels = false;

  // Velocities before the last step (units/s, rad/s), for impact speeds.
  Vec3 pre_velocity{0.0f};
  Vec3 pre_angular{0.0f};
};

// A joint and its Bullet constraint, made while both sides are in Bullet.
struct JointSlot {
  Joint* joint = nullptr;
  size_t index = 0;  // in Impl::joints
  std::unique_ptr<btTypedConstraint> constraint;
  btJointFeedback feedback;
  BodySlot* a = nullptr;  // the joint's own body while connected
  BodySlot* b = nullptr;  // the connected body, or null for the world
  // The rest pose of the joint frame relative to each side's object
  // (object rotation frame, world units), or in the world for b; taken once.
  bool framed = false;
  LocalPose frame_a, frame_b;
  bool warned = false;
};

// One touching pair after a step.
struct TouchKey {
  uint32_t a = 0, b = 0;  // serials, a < b
  bool trigger = false;
  auto operator<=>(const TouchKey&) const = default;
};

struct Touch {
  TouchKey key;
  ColliderSlot* a = nullptr;
  ColliderSlot* b = nullptr;
  Vec3 point{0.0f};
  Vec3 normal_on_b{0.0f};  // world, from b towards a
  float impulse = 0.0f;
  float depth = 1e30f;
};

// Bullet's dynamics world with continuous collision for compound bodies: each
// fast body's motion is swept with its largest convex child and clamped at
// the first solid it would pass through.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  std::function<void(btRigidBody*, btTransform&)> clampMotion;

 protected:
  void integrateTransforms(btScalar dt) override;
};

// Pair rules and layer pairs (see physics_world.h).
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  static bool pairAllowed(const btCollisionObject* a, const btCollisionObject* b);
};

// What a ray or overlap may see.
struct QueryFilter {
  uint32_t mask = 0xffffffffu;       // layers
  bool triggers = true;              // trigger volumes count
  const BodySlot* ignore_body = nullptr;  // a body's own colliders are skipped (wheels)
};

}  // namespace engine::detail

namespace engine {

struct PhysicsWorld::Impl {
  explicit Impl(World& w);
  ~Impl();

  World& world;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  detail::PairFilter filter;
  std::unique_ptr<detail::DynamicsWorld> dynamics;
  detail::QueryGrid grid;  // every Bullet object, for ray casts
  Vec3 gravity{0.0f, -9.81f, 0.0f};

  std::vector<std::unique_ptr<detail::ColliderSlot>> colliders;
  std::vector<std::unique_ptr<detail::BodySlot>> bodies;
  // Colliders whose fields, pose, parent or layer changed since the last
  // sync; only these are looked at (bodies are few and looked at every sync).
  std::vector<detail::ColliderSlot*> dirty;
  std::vector<std::unique_ptr<detail::JointSlot>> joints;  // few: looked at every sync
  bool writing_back = false;  // our own pose writes to objects are not changes

  // Where the steps' time went (seconds, summed over every step).
  double time_sync = 0, time_bullet = 0, time_contacts = 0;
  uint32_t next_serial = 1;
  uint64_t layer_version = 0;
  uint64_t synced_frame = ~0ull;
  bool structure_changed = true;
  uint64_t steps = 0;
  float last_dt = 0.02f;

  std::vector<detail::Touch> touching;      // sorted by key
  std::vector<detail::Touch> gathered;      // scratch of the step

  bool debug_enabled = false;
  uint64_t debug_frame = ~0ull;
  std::vector<DebugLine> debug_lines;

  // --- registration ---------------------------------------------------------
  detail::ColliderSlot* addCollider(Collider* c);
  void removeCollider(Collider* c);
  detail::BodySlot* addBody(RigidBody* rb);
  void removeBody(RigidBody* rb);
  detail::BodySlot* findOwner(const Object& o, const detail::BodySlot* skip = nullptr) const;
  void attach(detail::ColliderSlot* s, detail::BodySlot* owner);
  void detach(detail::ColliderSlot* s);
  void forgetTouches(uint32_t serial);
  void markDirty(detail::ColliderSlot* s);
  void unmarkDirty(detail::ColliderSlot* s);
  void listen(detail::ColliderSlot* s);
  void stopListening(detail::ColliderSlot* s);

  // --- sync -----------------------------------------------------------------
  void sync(bool before_step);
  void ensureSynced();
  void syncCollider(detail::ColliderSlot* s, bool before_step);
  void syncBody(detail::BodySlot* b, bool before_step);
  void buildShape(detail::ColliderSlot* s);
  void buildStatic(detail::ColliderSlot* s);
  void removeFromBullet(detail::ColliderSlot* s);
  void addStaticObject(btCollisionObject* o, int group, int mask);
  void removeStaticObject(btCollisionObject* o);
  void rebuildBody(detail::BodySlot* b);
  void applySimpleFields(detail::BodySlot* b);
  void removeFromBullet(detail::BodySlot* b);
  void addToBullet(detail::BodySlot* b);
  void placeBodyFromObject(detail::BodySlot* b);
  void placeTriggers(detail::BodySlot* b);
  void onLayerMatrixChanged();
  detail::LocalPose localPose(const detail::BodySlot* b, const Collider& c) const;
  btTransform comTransform(const detail::BodySlot* b) const;

  // --- joints (joint.cpp) ---------------------------------------------------
  void addJoint(Joint* j);
  void removeJoint(Joint* j);
  void syncJoints();
  void connect(detail::JointSlot* s, detail::BodySlot* a, detail::BodySlot* b);
  void disconnect(detail::JointSlot* s);
  void dropJoints(const detail::BodySlot* b);  // before the body leaves Bullet
  void applyJointFields(detail::JointSlot* s);
  void checkJointBreaks();
  detail::BodySlot* liveBody(const RigidBody* rb);

  // --- step -----------------------------------------------------------------
  void step(float dt);
  void applyPendingForces(float dt);
  void simulateWheels(detail::BodySlot* b, float dt);
  void writeBack();
  void clampCcdMotion(btRigidBody* body, btTransform& predicted);
  void gatherTouches();
  void dispatchEvents();

  // --- queries ----------------------------------------------------------------
  bool castRay(const Vec3& from, const Vec3& to, const detail::QueryFilter& f, RaycastHit& hit);
  void castRayAll(const Vec3& from, const Vec3& to, const detail::QueryFilter& f,
                  std::vector<RaycastHit>& hits);
  int overlap(btCollisionShape& shape, const btTransform& pose, const detail::QueryFilter& f,
              std::vector<Collider*>& out, bool first_only);
  detail::QueryFilter filterFor(LayerMask mask, QueryTriggers triggers) const;

  // --- helpers ----------------------------------------------------------------
  detail::ColliderSlot* slotOf(const btCollisionObject* o, int part, int index) const;
  void collectDebugLines();
};

}  // namespace engine
