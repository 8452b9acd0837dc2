// Building Bullet shapes, static collision objects and rigid bodies from the
// components' fields.
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/physics/internal/world_impl.h"
#include "engine/physics/layers.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"

namespace engine {

using detail::BodySlot;
using detail::ColliderSlot;
using detail::ShapeDesc;

namespace {

constexpr float kMinSize = 1e-4f;        // units; degenerate shapes become this small
constexpr float kDefaultMargin = 0.04f;  // Bullet's collision margin, units
constexpr float kSleepLinear = 0.1f;     // units/s below which a body may fall asleep
constexpr float kSleepAngular = 0.1f;    // rad/s

// The tree is built on first use and kept in the mesh itself, so every collider sharing the mesh
// shares one tree. Bullet reads the vertex and index arrays in place, so they must not be resized
// or freed while the cache is alive.
detail::MeshCache& meshCache(const CollisionMesh& mesh) {
  if (!mesh.cache) {
    auto cache = std::make_shared<detail::MeshCache>();
    btIndexedMesh part;
    part.m_numTriangles = int(mesh.triangleCount());
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh.indices.data());
    part.m_triangleIndexStride = 3 * int(sizeof(uint32_t));
    part.m_numVertices = int(mesh.vertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh.vertices.data());
    part.m_vertexStride = int(sizeof(Vec3));
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    cache->array = std::make_unique<btTriangleIndexVertexArray>();
    cache->array->addIndexedMesh(part, PHY_INTEGER);
    cache->shape = std::make_unique<btBvhTriangleMeshShape>(cache->array.get(), true);
    mesh.cache = std::move(cache);
  }
  return *mesh.cache;
}

// These volumes weigh the parts of a body in rebuildBody. The shape is already scaled, so scale is
// included. Sphere and capsule are exact: radius 0.5 with a half height of 0.5 gives about 1.31.
// The other kinds use their bounding box, which overestimates a hull.
float volumeOf(const ShapeDesc& d, const btCollisionShape* shape) {
  btVector3 lo, hi;
  switch (d.kind) {
    case ShapeDesc::Kind::Sphere: {
      const float r = static_cast<const btSphereShape*>(shape)->getRadius();
      return 4.0f / 3.0f * SIMD_PI * r * r * r;
    }
    case ShapeDesc::Kind::Capsule: {
      const auto* c = static_cast<const btCapsuleShape*>(shape);
      const float r = c->getRadius();
      return SIMD_PI * r * r * (2.0f * c->getHalfHeight() + 4.0f / 3.0f * r);
    }
    default:
      shape->getAabb(btTransform::getIdentity(), lo, hi);
      return std::max(kMinSize, (hi.x() - lo.x()) * (hi.y() - lo.y()) * (hi.z() - lo.z()));
  }
}

bool isConcave(const ColliderSlot* s) { return s->desc.kind == ShapeDesc::Kind::Mesh; }

// The flag is shared by all messages of a collider: once one is logged, a different one stays
// silent too while `warned` is set.
void warnOnce(ColliderSlot* s, const std::string& text) {
  if (s->warned) return;
  s->warned = true;
  Log::warning("Physics: collider on '" + s->collider->object().path() + "': " + text);
}

}  // namespace

// Leaves in s->shape the pointer to use: either own_shape or the tree shared through the mesh. It
// stays null for a wheel or an invalid mesh, and callers must test for that. The old shape is
// freed here, so any object using it has to leave Bullet first.
void PhysicsWorld::Impl::buildShape(ColliderSlot* s) {
  s->own_shape.reset();
  s->shape = nullptr;
  s->mesh.reset();
  const ShapeDesc& d = s->desc;
  const Vec3 sc = glm::max(s->scale, Vec3(kMinSize));
  switch (d.kind) {
    case ShapeDesc::Kind::Box: {
      const Vec3 half = glm::max(glm::abs(d.size) * sc * 0.5f, Vec3(kMinSize));
      auto box = std::make_unique<btBoxShape>(detail::bt(half));
      // A thin wall keeps its thickness: the margin never eats more than a fifth.
      box->setMargin(std::min(kDefaultMargin, 0.2f * std::min({half.x, half.y, half.z})));
      s->own_shape = std::move(box);
      break;
    }
    case ShapeDesc::Kind::Sphere: {
      // A sphere cannot be stretched, so the largest axis scale wins: radius 0.5 at scale (1, 2,
      // 1) becomes 1.
      const float r = std::max(kMinSize, std::abs(d.radius) * std::max({sc.x, sc.y, sc.z}));
      s->own_shape = std::make_unique<btSphereShape>(r);
      break;
    }
    case ShapeDesc::Kind::Capsule: {
      const int axis = std::clamp(d.direction, 0, 2);
      // The radius follows the larger scale of the two axes across the capsule; the scale along it
      // affects only the height.
      const float radial = std::max(sc[(axis + 1) % 3], sc[(axis + 2) % 3]);
      const float r = std::max(kMinSize, std::abs(d.radius) * radial);
      // Bullet wants the length between the cap centres, not end to end. Height 2 with radius 0.5
      // gives 1; height 0.8 with radius 0.5 would be negative and becomes 0, leaving a sphere.
      const float cylinder = std::max(0.0f, std::abs(d.height) * sc[axis] - 2.0f * r);
      if (axis == 0)
        s->own_shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
      else if (axis == 1)
        s->own_shape = std::make_unique<btCapsuleShape>(r, cylinder);
      else
        s->own_shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
      break;
    }
    case ShapeDesc::Kind::Mesh:
    case ShapeDesc::Kind::ConvexMesh: {
      auto* mc = dynamic_cast<MeshCollider*>(s->collider);
      std::shared_ptr<const CollisionMesh> mesh = mc ? mc->sharedMesh() : nullptr;
      if (!mesh || !mesh->valid()) {
        warnOnce(s, "mesh collider without a valid mesh (set 'mesh', or 'vertices' and 'indices')");
        return;
      }
      if (d.kind == ShapeDesc::Kind::ConvexMesh) {
        auto hull = std::make_unique<btConvexHullShape>();
        // The scale is baked into the points, which the hull copies, so it does not need the mesh
        // afterwards. Passing false puts off the bounds update, which is then done once after the
        // loop.
        for (const Vec3& v : mesh->vertices) hull->addPoint(detail::bt(v * sc), false);
        hull->recalcLocalAabb();
        hull->optimizeConvexHull();
        s->own_shape = std::move(hull);
      } else {
        detail::MeshCache& cache = meshCache(*mesh);
        // At unit scale the shared tree is used directly. Any other scale gets a thin wrapper of
        // its own around the same tree.
        if (glm::all(glm::lessThan(glm::abs(sc - Vec3(1.0f)), Vec3(1e-6f))))
          s->shape = cache.shape.get();
        else
          s->own_shape =
              std::make_unique<btScaledBvhTriangleMeshShape>(cache.shape.get(), detail::bt(sc));
        // The tree belongs to the mesh's cache, so the slot holds the mesh for as long as it uses
        // the shape.
        s->mesh = std::move(mesh);
      }
      break;
    }
    case ShapeDesc::Kind::Wheel:
      break;
  }
  if (s->own_shape) s->shape = s->own_shape.get();
}

// The object must leave by the way it came in: static ones were never in the dynamics world's
// list. The reset comes last because Bullet and the grid still need the pointer. Without an object
// the call does nothing.
void PhysicsWorld::Impl::removeFromBullet(ColliderSlot* s) {
  if (s->object) {
    if (s->broadphase_only)
      removeStaticObject(s->object.get());
    else if (s->object->getBroadphaseHandle())
      dynamics->removeCollisionObject(s->object.get());
    grid.remove(s->object.get());
    s->object.reset();
    s->broadphase_only = false;
  }
}

// Static objects go into the broadphase only, not into the dynamics world's
// object list: Bullet walks that list several times a step (bounds,
// islands, kinematic state) whatever sleeps, 0.7 ms for 32,000 idle
// buildings. Pairs, contacts and every query go through the broadphase and
// work the same; a static object has no island (tag -1, as Bullet gives it).
void PhysicsWorld::Impl::addStaticObject(btCollisionObject* o, int group, int mask) {
  // The proxy's bounds come from the shape and transform the object has now, so both must be set
  // before this call.
  btVector3 lo, hi;
  o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
  o->setBroadphaseHandle(broadphase.createProxy(lo, hi, o->getCollisionShape()->getShapeType(), o,
                                                group, mask, &dispatcher));
}

void PhysicsWorld::Impl::removeStaticObject(btCollisionObject* o) {
  btBroadphaseProxy* proxy = o->getBroadphaseHandle();
  if (!proxy) return;
  // Cached pairs point to the proxy, so they go before it is destroyed. Clearing the handle
  // afterwards makes a second call harmless.
  broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &dispatcher);
  broadphase.destroyProxy(proxy, &dispatcher);
  o->setBroadphaseHandle(nullptr);
}

// Detaches the old object before buildShape frees the shape it reads. If no shape results, the
// collider simply has no object in Bullet.
void PhysicsWorld::Impl::buildStatic(ColliderSlot* s) {
  removeFromBullet(s);
  buildShape(s);
  s->needs_build = false;
  s->child_index = -1;
  if (!s->shape) return;
  const Collider& c = *s->collider;
  const Object& o = c.object();
  auto obj = std::make_unique<btCollisionObject>();
  obj->setCollisionShape(s->shape);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (s->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  obj->setCollisionFlags(flags);
  // Bullet by default multiplies the values of the two surfaces, so storing roots yields their
  // geometric mean: 0.25 against 1 gives 0.5 * 1 = 0.5, and two equal surfaces keep their own
  // value.
  obj->setFriction(std::sqrt(std::clamp(c.friction.get(), 0.0f, 1.0f)));
  obj->setRestitution(std::sqrt(std::clamp(c.bounciness.get(), 0.0f, 1.0f)));
  // A null body is how PairFilter recognises a static object and rejects static against static.
  s->info.body = nullptr;
  s->info.trigger = s->trigger;
  obj->setUserPointer(&s->info);
  obj->setWorldTransform(detail::bt(o.transformPoint(c.center.get()), o.rotation()));
  // Asleep: Bullet then skips its bounds each step (they change only when
  // code moves the object, and we refresh them then).
  obj->setActivationState(ISLAND_SLEEPING);
  addStaticObject(obj.get(), int(1u << s->layer), int(LayerCollision::mask(s->layer)));
  s->broadphase_only = true;
  grid.add(obj.get());
  // The move hands over ownership without changing the address, so the pointers held by the
  // broadphase and the grid stay valid.
  s->object = std::move(obj);
}

// Takes the body out but keeps the btRigidBody itself, so rebuildBody can reuse it with its
// current velocities.
void PhysicsWorld::Impl::removeFromBullet(BodySlot* b) {
  dropJoints(b);  // a constraint must never outlive its body in Bullet
  if (b->in_bullet) {
    dynamics->removeRigidBody(b->body.get());
    grid.remove(b->body.get());
    b->in_bullet = false;
  }
  // Every collider's own object: a trigger's, and one left from a collider
  // that has just stopped being a trigger (its shape is about to be rebuilt,
  // and Bullet would go on reading the old one).
  for (ColliderSlot* s : b->colliders)
    if (s->object) removeFromBullet(s);
}

// Takes everything out of Bullet, copies the component's fields, builds the shapes, then derives
// centre of mass, compound and inertia before configuring the body and adding it again. Triggers
// come last, as separate objects. The collider list must be up to date when this is called.
void PhysicsWorld::Impl::rebuildBody(BodySlot* b) {
  removeFromBullet(b);
  RigidBody& rb = *b->rb;
  const Object& o = rb.object();
  b->mass = rb.mass;
  b->kinematic = rb.is_kinematic;
  b->use_gravity = rb.use_gravity;
  b->constraints = rb.constraints;
  b->collision_detection = rb.collision_detection;
  b->auto_com = rb.automatic_center_of_mass;
  b->manual_com = rb.center_of_mass_;
  b->layer = o.layer();
  b->structure_dirty = false;
  b->children.clear();

  struct Part {
    ColliderSlot* s;
    float volume;
  };
  std::vector<Part> parts;
  float total_volume = 0.0f;
  // The group collects the layers of all solid parts: a body on layer 0 with a part on layer 3
  // gets 1 | 8 = 9. The mask, by contrast, comes from the body's layer alone.
  int group = int(1u << b->layer);
  for (ColliderSlot* s : b->colliders) {
    s->local = localPose(b, *s->collider);
    s->version = s->collider->object().transformVersion();
    if (s->needs_build || !s->shape) buildShape(s);
    s->needs_build = false;
    s->child_index = -1;
    s->excluded = false;
    // Wheels and triggers add neither mass nor a compound child; their child_index stays -1.
    if (s->wheel || !s->shape || s->trigger) continue;
    if (isConcave(s) && !b->kinematic) {
      s->excluded = true;
      warnOnce(s, "a non-convex mesh cannot be part of a dynamic body; set 'convex' or make the "
                  "body kinematic (the mesh is left out)");
      continue;
    }
    const float v = volumeOf(s->desc, s->shape);
    parts.push_back({s, v});
    total_volume += v;
    group |= int(1u << s->layer);
  }

  // Centre of mass, in the body's rotation frame relative to its origin.
  Vec3 com(0.0f);
  if (b->auto_com) {
    // Average of the part positions weighted by volume: volumes 1 and 3 at x = 0 and x = 4 give x
    // = 3. Without parts it stays at the origin.
    if (total_volume > 0)
      for (const Part& p : parts) com += p.s->local.position * (p.volume / total_volume);
  } else {
    // Going through world space applies the object's transform to the point; undoing only position
    // and rotation leaves the offset in the frame the part poses are measured in.
    com = glm::inverse(o.rotation()) * (o.transformPoint(b->manual_com) - o.position());
  }
  b->com_offset = com;

  b->compound = std::make_unique<btCompoundShape>(true, int(parts.size()));
  // Bullet treats zero mass as immovable, so a dynamic body always gets a little.
  const float mass = std::max(rb.mass, 1e-4f);
  btMatrix3x3 inertia(0, 0, 0, 0, 0, 0, 0, 0, 0);
  for (const Part& p : parts) {
    // Bullet takes a body's origin as its centre of mass, so children are placed relative to that
    // point, not to the object's origin.
    const Vec3 d = p.s->local.position - com;
    const btTransform t = detail::bt(d, p.s->local.rotation);
    // The compound and b->children grow together, so a child index from Bullet also finds the
    // collider slot.
    p.s->child_index = b->compound->getNumChildShapes();
    b->compound->addChildShape(t, p.s->shape);
    b->children.push_back(p.s);
    // Only a kinematic body can have a concave part here, and its inertia is set to zero below
    // anyway.
    if (isConcave(p.s)) continue;
    // The child's own inertia turned into the body frame, then moved to the
    // centre of mass (parallel axes).
    const float m = total_volume > 0 ? mass * p.volume / total_volume : mass / parts.size();
    btVector3 local_i;
    p.s->shape->calculateLocalInertia(m, local_i);
    const btMatrix3x3 r(t.getRotation());
    const btMatrix3x3 diag(local_i.x(), 0, 0, 0, local_i.y(), 0, 0, 0, local_i.z());
    const btMatrix3x3 rotated = r * diag * r.transpose();
    const btVector3 dv = detail::bt(d);
    const float d2 = dv.length2();
    // For d = (2, 0, 0) the diagonal is (0, 4, 4): a part shifted along x adds 4 * m about y and z
    // and nothing about x.
    btMatrix3x3 shift(d2 - dv.x() * dv.x(), -dv.x() * dv.y(), -dv.x() * dv.z(),
                      -dv.y() * dv.x(), d2 - dv.y() * dv.y(), -dv.y() * dv.z(),
                      -dv.z() * dv.x(), -dv.z() * dv.y(), d2 - dv.z() * dv.z());
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) inertia[i][j] += rotated[i][j] + m * shift[i][j];
  }
  // Bullet wants principal moments; products of inertia of odd layouts are
  // dropped (the diagonal of the body-frame tensor is kept).
  btVector3 moments(inertia[0][0], inertia[1][1], inertia[2][2]);
  // Bullet reads a zero moment as no rotation about that axis, so a body without parts gets a
  // small inertia in proportion to its mass.
  if (parts.empty() || moments.length2() <= 0) moments = btVector3(1, 1, 1) * (0.1f * mass);

  // Pending velocities apply only to the first build. Later builds keep the body's own velocity
  // and must point it to the new compound, as the old one is already freed.
  if (!b->body) {
    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, b->compound.get(), moments);
    b->body = std::make_unique<btRigidBody>(ci);
    b->body->setLinearVelocity(detail::bt(rb.pending_velocity_));
    b->body->setAngularVelocity(detail::bt(rb.pending_angular_velocity_));
  } else {
    b->body->setCollisionShape(b->compound.get());
  }
  btRigidBody& body = *b->body;
  int flags = body.getCollisionFlags() &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b->kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  body.setCollisionFlags(flags);
  // Without this flag addRigidBody would overwrite the gravity set below with the world's, even
  // for a body with use_gravity off.
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  if (b->kinematic) {
    body.setMassProps(0, btVector3(0, 0, 0));
    body.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    body.setMassProps(mass, moments);
    // The forced call is needed after a kinematic spell: Bullet's plain setter does not leave
    // DISABLE_DEACTIVATION.
    body.forceActivationState(ACTIVE_TAG);
    body.setDeactivationTime(0);
  }
  body.updateInertiaTensor();
  body.setGravity(b->use_gravity && !b->kinematic ? detail::bt(gravity) : btVector3(0, 0, 0));
  body.setDamping(0, 0);  // drag is applied our way before each step
  body.setSleepingThresholds(kSleepLinear, kSleepAngular);
  const int c = b->constraints;
  body.setLinearFactor(btVector3(c & kFreezePositionX ? 0 : 1, c & kFreezePositionY ? 0 : 1,
                                 c & kFreezePositionZ ? 0 : 1));
  body.setAngularFactor(btVector3(c & kFreezeRotationX ? 0 : 1, c & kFreezeRotationY ? 0 : 1,
                                  c & kFreezeRotationZ ? 0 : 1));
  // A frozen axis stops at once, whatever the body was doing along it.
  body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
  body.setAngularVelocity(body.getAngularVelocity() * body.getAngularFactor());
  if (b->collision_detection != int(CollisionDetection::Discrete) && !parts.empty()) {
    btVector3 lo, hi;
    b->compound->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 ext = (hi - lo) * 0.5f;
    // Half sizes (0.5, 0.5, 0.1) give a threshold of 0.05 and a sphere radius of 0.09.
    const float smallest = std::max(kMinSize, std::min({ext.x(), ext.y(), ext.z()}));
    // Sweep whenever a step moves the body more than half its thinnest size.
    body.setCcdMotionThreshold(smallest * 0.5f);
    body.setCcdSweptSphereRadius(smallest * 0.9f);
  } else {
    // Zero makes DynamicsWorld::integrateTransforms skip the sweep.
    body.setCcdMotionThreshold(0);
  }
  // A body has one material, that of its first solid part; without parts the defaults 0.6 and 0
  // apply.
  const Collider* material = parts.empty() ? nullptr : parts.front().s->collider;
  body.setFriction(std::sqrt(std::clamp(material ? material->friction : 0.6f, 0.0f, 1.0f)));
  body.setRestitution(std::sqrt(std::clamp(material ? material->bounciness : 0.0f, 0.0f, 1.0f)));
  b->info.body = b;
  b->info.collider = nullptr;
  body.setUserPointer(&b->info);
  const btTransform t = comTransform(b);
  body.setWorldTransform(t);
  // Bullet derives a kinematic body's velocity from the gap between these two transforms, so a
  // stale one would look like a sudden jump.
  body.setInterpolationWorldTransform(t);
  b->version = o.transformVersion();

  dynamics->addRigidBody(&body, group, int(LayerCollision::mask(b->layer)));
  grid.add(&body);
  b->in_bullet = true;

  // Each trigger is a kinematic object in the dynamics world, so broadphase_only stays false for
  // it. Setting info.body lets PairFilter keep it from meeting its own body.
  for (ColliderSlot* s : b->colliders) {
    if (!s->trigger || !s->shape) continue;
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(s->shape);
    obj->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                           btCollisionObject::CF_NO_CONTACT_RESPONSE);
    obj->forceActivationState(DISABLE_DEACTIVATION);
    s->info.body = b;
    s->info.trigger = true;
    obj->setUserPointer(&s->info);
    dynamics->addCollisionObject(obj.get(), int(1u << s->layer),
                                 int(LayerCollision::mask(s->layer)));
    grid.add(obj.get());
    s->object = std::move(obj);
  }
  // The trigger objects were created without a pose, so this has to follow the loop.
  placeTriggers(b);
}

}  // namespace engine
