// Contacts and trigger overlaps: read from Bullet's manifolds after a step,
// compared with the previous step's, then delivered as enter / stay / leave.
#include <algorithm>

#include "engine/core/object.h"
#include "engine/physics/internal/world_impl.h"
#include "engine/physics/rigid_body.h"

namespace engine {

using detail::ColliderSlot;
using detail::ObjectInfo;
using detail::Touch;

namespace {

// Solid pairs count as touching within this gap (units): resting contacts
// hover around zero and must not flicker between stay and leave.
constexpr float kTouchSlop = 0.01f;

enum class Phase { Enter, Stay, Exit };

// Holds colliders with their serials instead of slots, because a slot may be gone by the time the
// event is delivered.
struct Event {
  Phase phase;
  bool trigger;
  Collider* a;
  Collider* b;
  uint32_t serial_a, serial_b;
  Vec3 point, normal_on_b;  // normal from b towards a
  float impulse;
  Vec3 velocity_a, velocity_b;  // before the step
};

}  // namespace

// Fills `gathered` with one Touch per touching pair, sorted by key, which is the form
// dispatchEvents needs to compare it with `touching`.
void PhysicsWorld::Impl::gatherTouches() {
  gathered.clear();
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    const auto* i0 = static_cast<const ObjectInfo*>(o0->getUserPointer());
    const auto* i1 = static_cast<const ObjectInfo*>(o1->getUserPointer());
    if (!i0 || !i1) continue;
    const bool trigger = i0->trigger || i1->trigger;
    // Distance is negative when shapes overlap. A gap of 0.005 still counts as a touch between
    // solids, but a trigger has to be reached.
    const float slop = trigger ? 0.0f : kTouchSlop;
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      if (pt.getDistance() > slop) continue;
      // One body object can stand for several colliders, so the contact's part and index go along
      // to find the right one.
      ColliderSlot* a = slotOf(o0, pt.m_partId0, pt.m_index0);
      ColliderSlot* b = slotOf(o1, pt.m_partId1, pt.m_index1);
      if (!a || !b || a == b) continue;
      Touch t;
      t.normal_on_b = detail::gl(pt.m_normalWorldOnB);
      // Puts the lower serial first so that a pair has the same key whichever way round Bullet
      // lists it. Serials 9 and 4 become 4 and 9, and the normal is negated to keep pointing from
      // b towards a.
      if (a->serial > b->serial) {
        std::swap(a, b);
        t.normal_on_b = -t.normal_on_b;
      }
      t.key = {a->serial, b->serial, trigger};
      t.a = a;
      t.b = b;
      t.point = detail::gl((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      t.impulse = pt.getAppliedImpulse();
      t.depth = pt.getDistance();
      gathered.push_back(t);
    }
  }
  // Sorting puts equal keys side by side for the merge below and gives the order that
  // dispatchEvents walks in.
  std::sort(gathered.begin(), gathered.end(),
            [](const Touch& x, const Touch& y) { return x.key < y.key; });
  // One entry per pair: impulses add up, the deepest point is the contact.
  size_t out = 0;
  // Compacts in place: `out` never passes `i`, so no unread entry is overwritten. Two contacts of
  // one pair with impulses 2 and 3 at distances -0.01 and -0.03 become one touch with impulse 5
  // and the point and normal of the second.
  for (size_t i = 0; i < gathered.size(); ++i) {
    if (out > 0 && gathered[out - 1].key == gathered[i].key) {
      Touch& t = gathered[out - 1];
      t.impulse += gathered[i].impulse;
      if (gathered[i].depth < t.depth) {
        t.depth = gathered[i].depth;
        t.point = gathered[i].point;
        t.normal_on_b = gathered[i].normal_on_b;
      }
    } else {
      gathered[out++] = gathered[i];
    }
  }
  gathered.resize(out);
}

// Turns the difference between two steps into events, then delivers them. The whole list is built
// before the first callback runs, so callbacks cannot disturb the comparison.
void PhysicsWorld::Impl::dispatchEvents() {
  std::vector<Event> events;
  events.reserve(gathered.size() + touching.size());
  // Uses the velocity saved before the step, since the solver has already changed the current one
  // by the impact. Static colliders count as still.
  auto velocityOf = [](const ColliderSlot* s) {
    return s->body ? s->body->pre_velocity : Vec3(0.0f);
  };
  auto add = [&](Phase phase, const Touch& t) {
    events.push_back(Event{phase, t.key.trigger, t.a->collider, t.b->collider, t.a->serial,
                           t.b->serial, t.point, t.normal_on_b, t.impulse, velocityOf(t.a),
                           velocityOf(t.b)});
  };
  size_t i = 0, j = 0;
  // Walks both sorted lists together. With touching {P, Q} and gathered {Q, R}, P exits, Q stays
  // and R enters.
  while (i < touching.size() || j < gathered.size()) {
    if (j == gathered.size() || (i < touching.size() && touching[i].key < gathered[j].key)) {
      // An exit has no contact in this step, so it carries the point, normal and impulse of the
      // last step that touched. The stored slots are read here, so `touching` must not hold a
      // freed one.
      add(Phase::Exit, touching[i++]);
    } else if (i == touching.size() || gathered[j].key < touching[i].key) {
      add(Phase::Enter, gathered[j++]);
    } else {
      add(Phase::Stay, gathered[j++]);
      ++i;
    }
  }
  // This step's pairs become the reference for the next one before any callback runs; the swap
  // also keeps both buffers for reuse.
  touching.swap(gathered);
  gathered.clear();

  // Delivery may deactivate or destroy objects (which unregisters their
  // colliders): every event is checked against the current registrations.
  auto stillThere = [](Collider* c, uint32_t serial) {
    // The serial matters as well as the slot: a collider removed and registered again during
    // delivery has a new serial, and its old events are dropped.
    return c->slot_ != nullptr && c->slot_->serial == serial;
  };
  std::vector<Behaviour*> receivers;
  auto deliver = [&](Object& obj, const auto& call) {
    if (!obj.activeInHierarchy()) return;
    receivers.clear();
    // Copies the list first, because a callback may add or remove components on the object being
    // walked.
    for (const auto& c : obj.components()) receivers.push_back(c.get());
    for (Behaviour* r : receivers) {
      // Disabled behaviours hear contacts too (one may enable itself on
      // contact); ones being destroyed do not.
      if (r->destroying()) continue;
      call(*r);
    }
  };
  for (const Event& e : events) {
    for (int side = 0; side < 2; ++side) {
      Collider* self = side == 0 ? e.a : e.b;
      Collider* other = side == 0 ? e.b : e.a;
      // Checked again for the second side, since the first side's callbacks may have removed
      // either collider.
      if (!stillThere(e.a, e.serial_a) || !stillThere(e.b, e.serial_b)) break;
      RigidBody* self_body = self->attachedRigidbody();
      Object* targets[2] = {self->gameObject(), nullptr};
      // A collider on a child object reports to its own object and to its body's object; when they
      // are the same object it is told once.
      if (self_body && self_body->gameObject() != self->gameObject())
        targets[1] = self_body->gameObject();
      if (e.trigger) {
        TriggerContact tc;
        tc.other = other;
        tc.other_object = other->gameObject();
        tc.other_body = other->attachedRigidbody();
        tc.self = self;
        for (Object* target : targets) {
          if (!target) continue;
          deliver(*target, [&](Behaviour& r) {
            if (e.phase == Phase::Enter)
              r.onTriggerEnter(tc);
            else if (e.phase == Phase::Stay)
              r.onTriggerStay(tc);
            else
              r.onTriggerExit(tc);
          });
        }
      } else {
        Collision col;
        col.other = other;
        col.other_object = other->gameObject();
        col.other_body = other->attachedRigidbody();
        col.self = self;
        const Vec3 v_self = side == 0 ? e.velocity_a : e.velocity_b;
        const Vec3 v_other = side == 0 ? e.velocity_b : e.velocity_a;
        // Motion of the other as seen from self: moving at +10 along x into a resting wall gives
        // -10.
        col.relative_velocity = v_other - v_self;
        col.point = e.point;
        // Each side gets the normal that points from the other collider towards itself.
        col.normal = side == 0 ? e.normal_on_b : -e.normal_on_b;
        col.impulse = e.impulse;
        for (Object* target : targets) {
          if (!target) continue;
          deliver(*target, [&](Behaviour& r) {
            if (e.phase == Phase::Enter)
              r.onCollisionEnter(col);
            else if (e.phase == Phase::Stay)
              r.onCollisionStay(col);
            else
              r.onCollisionExit(col);
          });
        }
      }
    }
  }
}

}  // namespace engine
