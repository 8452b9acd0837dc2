/*
 * Hands a character over from its animation to a set of jointed capsule bodies and later blends it
 * back. `state` is what is asked for, applied_ what is in force: ragdoll() and update() raise
 * limp_pending_ or get_up_pending_, and modifyPose carries the switch out, since it has a skeleton
 * and a pose at hand. The bodies are built on the first pose. While limp, readBodies writes the
 * pose from the bodies and the object trails the pelvis; getting up blends from the frozen lying
 * pose to the animation.
 */
#include "engine/anim/ragdoll.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/message.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace engine::anim {

ENGINE_REGISTER(Ragdoll) {
  t.field("time_to_get_up", &Ragdoll::time_to_get_up);
  t.field("get_up_time", &Ragdoll::get_up_time);
  t.field("total_mass", &Ragdoll::total_mass);
  t.field("kinematic_when_animated", &Ragdoll::kinematic_when_animated);
  t.field("ground_layers", &Ragdoll::ground_layers);
  t.field("body_layer", &Ragdoll::body_layer);
  // Registered under the name "Ragdoll", which is not the C++ method's name, so a lookup by name
  // has to use this string.
  t.method("Ragdoll", &Ragdoll::goLimpByMessage);
}

namespace {

JointPose compose(const JointPose& a, const JointPose& b) {
  // Carries b, given in a's frame, into the frame a itself is given in. Normalising keeps long
  // chains of products from drifting off unit length.
  return {a.position + a.rotation * b.position, glm::normalize(a.rotation * b.rotation)};
}
JointPose inverse(const JointPose& a) {
  // Chosen so that compose(inverse(a), a) is the identity pose, which is why the position is
  // turned back as well as negated.
  const Quat inv = glm::inverse(a.rotation);
  return {inv * -a.position, inv};
}
JointPose poseOf(const Object& o) { return {o.position(), o.rotation()}; }

constexpr float kGroundRay = 5.0f;  // m below the pelvis the ground is looked for

}  // namespace

// --- switching -------------------------------------------------------------------

void Ragdoll::ragdoll(const Vec3& velocity) {
  // Pushes add up until goLimp spends them. A velocity that is not finite is dropped, but the
  // character still goes limp.
  if (finiteVec(velocity)) extra_velocity_ += velocity;
  state = RagdollState::Ragdolled;
  if (applied_ != RagdollState::Ragdolled) limp_pending_ = true;
}

void Ragdoll::update() {
  // Picks up a `state` set without calling ragdoll(), and asks again when an earlier goLimp gave
  // up.
  if (state == RagdollState::Ragdolled && applied_ != RagdollState::Ragdolled) limp_pending_ = true;
  const float dt = time().deltaTime;
  switch (applied_) {
    case RagdollState::Animated:
      break;
    case RagdollState::Ragdolled:
      limp_time_ += dt;
      followPelvis();
      settle(dt);
      // Written as !(a < b) so that a NaN time_to_get_up lets the character rise at once instead
      // of keeping it down for ever.
      if (state == RagdollState::Animated || state == RagdollState::GettingUp ||
          !(limp_time_ < time_to_get_up))
        get_up_pending_ = true;
      break;
    case RagdollState::GettingUp:
      get_up_elapsed_ += dt;
      break;
  }
}

void Ragdoll::modifyPose(const Skeleton& skeleton, LocalPose& pose) {
  if (!built_ && !build_failed_) build(skeleton);
  // Returning before limp_pending_ is looked at leaves the request waiting for the next usable
  // pose, and keeps NaN out of the bodies.
  if (!built_ || pose.size() != parents_.size() || !isFinite(pose)) return;

  if (limp_pending_) {
    animated_ = pose;
    have_pose_ = true;
    // Once goLimp has set applied_, the switch below takes the Ragdolled case in this same call.
    goLimp(skeleton);
  }
  switch (applied_) {
    case RagdollState::Animated:
      animated_ = pose;
      have_pose_ = true;
      if (kinematic_when_animated) {
        modelPoses(skeleton, pose, model_);
        placeParts(layoutRagdoll(skeleton, model_, total_mass), true);
      }
      break;
    case RagdollState::Ragdolled:
      animated_ = pose;
      if (get_up_pending_) {
        // Resets get_up_elapsed_, so the fall through starts at t = 0 and this frame still shows
        // the lying pose, unless get_up_time is 0 and the blend ends at once.
        startGettingUp();
      } else {
        readBodies(pose);
        break;
      }
      [[fallthrough]];
    case RagdollState::GettingUp: {
      animated_ = pose;
      const float span = std::isfinite(get_up_time) ? std::max(get_up_time, 0.0f) : 0.0f;
      const float t = span > 0.0f ? std::clamp(get_up_elapsed_ / span, 0.0f, 1.0f) : 1.0f;
      // Slow at both ends, so the blend starts and stops without a jerk. With get_up_time 2 and
      // 0.5 s elapsed, t is 0.25 and eased is 0.0625 * 2.5 = 0.156.
      const float eased = t * t * (3.0f - 2.0f * t);
      if (t >= 1.0f) {
        finishGettingUp();  // the pose is the animation's, untouched
      } else {
        blend(frozen_, animated_, eased, pose);
      }
      break;
    }
  }
}

// --- building the bodies ------------------------------------------------------------

void Ragdoll::build(const Skeleton& skeleton) {
  // Kept so that readBodies can walk the bones without the skeleton, and modifyPose can refuse a
  // pose of another size.
  parents_.resize(size_t(skeleton.boneCount()));
  for (int i = 0; i < skeleton.boneCount(); ++i) parents_[size_t(i)] = skeleton.parent(i);
  const LocalPose rest = restPose(skeleton);
  modelPoses(skeleton, rest, model_);
  rest_layout_ = layoutRagdoll(skeleton, model_, total_mass);
  if (!rest_layout_.missing.empty()) {
    std::string roles;
    for (const std::string& r : rest_layout_.missing) roles += (roles.empty() ? "" : ", ") + r;
    Log::error("Ragdoll on '" + object().path() + "': the rig has no bone for " + roles +
               "; the parts needing them are left out");
  }
  if (rest_layout_.parts.empty()) {
    // Remembered so that modifyPose does not build, and log, again on every frame.
    build_failed_ = true;
    return;
  }

  const JointPose root = rootPose();
  part_of_bone_.assign(parents_.size(), -1);
  parts_.clear();
  parts_.reserve(rest_layout_.parts.size());
  for (const RagdollPartLayout& p : rest_layout_.parts) {
    Object* o = world().createObject(object().name() + " Ragdoll " + ragdollPartName(p.part));
    o->setActive(false);
    o->setHiddenFromListings(true);
    o->setLayer(std::clamp(body_layer, 0, kLayerCount - 1));
    const JointPose placed = compose(root, p.pose);
    o->setPositionAndRotation(placed.position, placed.rotation);
    auto* capsule = o->addComponent<CapsuleCollider>();
    capsule->radius = p.radius;
    capsule->height = p.height;
    auto* rb = o->addComponent<RigidBody>();
    rb->mass = p.mass;
    rb->drag = 0.05f;
    rb->angular_drag = 3.0f;   // limbs lose their swing like a body does, not like a crate
    rb->max_angular_velocity = 20.0f;  // rad/s: limbs flail faster than crates spin
    Part part;
    part.object = o;
    part.body = rb;
    part.bone = p.bone;
    if (p.parent >= 0) {
      // Read from parts_ while it is still being filled, so the layout has to list a parent before
      // its children.
      const RagdollPartLayout& up = rest_layout_.parts[size_t(p.parent)];
      Joint* joint = nullptr;
      if (p.joint == RagdollJointKind::Hinge) {
        auto* h = o->addComponent<HingeJoint>();
        h->use_limits = true;
        h->min_angle = p.min_angle;
        h->max_angle = p.max_angle;
        joint = h;
      } else {
        auto* c = o->addComponent<ConeTwistJoint>();
        c->swing_limit_1 = p.swing_1;
        c->swing_limit_2 = p.swing_2;
        c->twist_limit = p.twist;
        joint = c;
      }
      // The joint point is written in the frames of both bodies, and the rest rotation is the
      // child's relative to its parent. All of it comes from the rest layout, so it does not
      // depend on the pose the character later goes limp in. A joint at height 1.4 on an unturned
      // part centred at 1.2 gets an anchor 0.2 up.
      const Quat inv = glm::inverse(p.pose.rotation);
      const Quat inv_up = glm::inverse(up.pose.rotation);
      joint->connected_body = parts_[size_t(p.parent)].body;
      joint->anchor = inv * (p.joint_position - p.pose.position);
      joint->axis = inv * p.joint_axis;
      joint->auto_rest_pose = false;
      joint->connected_anchor = inv_up * (p.joint_position - up.pose.position);
      joint->rest_rotation = glm::normalize(inv_up * p.pose.rotation);
    }
    if (p.bone >= 0 && size_t(p.bone) < part_of_bone_.size()) part_of_bone_[size_t(p.bone)] = int(parts_.size());
    parts_.push_back(part);
  }
  built_ = true;
  // onEnable does nothing until built_ is set, so the first activation of the kinematic bodies
  // happens here.
  if (kinematic_when_animated && isActiveAndEnabled()) {
    for (Part& part : parts_) {
      part.body->is_kinematic = true;
      part.object->getComponent<CapsuleCollider>()->is_trigger = true;
    }
    setPartsActive(true);
  }
}

void Ragdoll::setPartsActive(bool active) {
  for (Part& p : parts_)
    if (Object* o = p.object.get()) o->setActive(active);
}

void Ragdoll::placeParts(const RagdollLayout& now, bool kinematic) {
  const JointPose root = rootPose();
  // Parts are matched by index, so `now` must have the order of the layout the bodies were built
  // from.
  for (size_t i = 0; i < parts_.size() && i < now.parts.size(); ++i) {
    Object* o = parts_[i].object.get();
    if (!o) continue;
    const JointPose placed = compose(root, now.parts[i].pose);
    if (kinematic) {
      parts_[i].body->movePosition(placed.position);
      parts_[i].body->moveRotation(placed.rotation);
    } else {
      o->setPositionAndRotation(placed.position, placed.rotation);
    }
  }
}

// --- limp ---------------------------------------------------------------------------

void Ragdoll::goLimp(const Skeleton& skeleton) {
  limp_pending_ = false;
  get_up_pending_ = false;
  modelPoses(skeleton, animated_, model_);
  const RagdollLayout now = layoutRagdoll(skeleton, model_, total_mass);
  // Nothing but the two requests and model_ has changed at this point; update() asks again while
  // `state` is still Ragdolled.
  if (now.parts.size() != parts_.size()) return;
  // Bones without a body hold these local transforms for the whole fall.
  frozen_ = animated_;

  RigidBody* own = object().getComponent<RigidBody>();
  Vec3 velocity = extra_velocity_;
  // Read before setOwnColliders(false) makes this body kinematic, so a moving character falls on
  // with its speed plus the pushes.
  if (own && own->inPhysicsWorld()) velocity += own->velocity();
  extra_velocity_ = Vec3(0.0f);

  // Placed before activation, so the bodies start from the animated pose and not from where they
  // last lay.
  placeParts(now, false);
  for (size_t i = 0; i < parts_.size(); ++i) {
    Part& p = parts_[i];
    if (!p.object.get()) continue;
    const int bone = p.bone;
    // The bone's fixed offset inside its part, which readBodies applies again. A part centred at
    // height 1.2 with its bone at 1.4, both unturned, stores 0.2 up; if the part sinks to 0.3
    // without turning, the bone is read at 0.5.
    if (bone >= 0 && size_t(bone) < model_.size()) p.bone_in_part = compose(inverse(now.parts[i].pose), model_[size_t(bone)]);
    p.body->is_kinematic = false;
    p.object->getComponent<CapsuleCollider>()->is_trigger = false;
    p.body->setVelocity(velocity);
    p.body->setAngularVelocity(Vec3(0.0f));
  }
  setPartsActive(true);
  for (Part& p : parts_) p.body->setVelocity(velocity);  // bodies in the world now take it at once
  setOwnColliders(false);

  // Set before the message and the listeners, so the code they run already sees the ragdoll in
  // force.
  applied_ = RagdollState::Ragdolled;
  state = RagdollState::Ragdolled;
  limp_time_ = 0.0f;
  still_time_ = 0.0f;
  object().sendMessage("DisableLocomotion");
  for (Behaviour* b : object().getComponents<Behaviour>())
    if (auto* l = dynamic_cast<RagdollListener*>(b)) l->onRagdollStarted();
}

void Ragdoll::readBodies(LocalPose& pose) {
  const JointPose root_inv = inverse(rootPose());
  model_.resize(parents_.size());
  for (size_t i = 0; i < parents_.size() && i < pose.size(); ++i) {
    const int parent = parents_[i];
    const int k = part_of_bone_[i];
    Object* body = k >= 0 ? parts_[size_t(k)].object.get() : nullptr;
    const JointPose frozen{frozen_[i].translation, frozen_[i].rotation};
    if (body) {
      model_[i] = compose(root_inv, compose(poseOf(*body), parts_[size_t(k)].bone_in_part));
    } else {
      // Without a body the bone hangs from its parent by the frozen transform. The parent's entry
      // in model_ is from this same pass, because parents come first.
      model_[i] = parent >= 0 ? compose(model_[size_t(parent)], frozen) : frozen;
    }
    const JointPose local = parent >= 0 ? compose(inverse(model_[size_t(parent)]), model_[i]) : model_[i];
    // A result that is not finite leaves the bone as the caller passed it in. Scale is not written
    // in either case.
    if (finiteVec(local.position) && finiteQuat(local.rotation)) {
      pose[i].translation = local.position;
      pose[i].rotation = local.rotation;
    }
  }
}

void Ragdoll::settle(float dt) {
  // Joints resting on their limits keep a body trembling a little above
  // Bullet's sleep thresholds for ever; a body that has barely moved for
  // kSettleTime is put to sleep whole (a touch wakes it again).
  constexpr float kStillSpeed = 0.15f;  // units/s
  constexpr float kStillSpin = 1.5f;    // rad/s: capsules rock on the ground a long time
  constexpr float kSettleTime = 0.5f;   // s
  bool still = true, asleep = true;
  for (const Part& p : parts_) {
    if (!p.object.get() || !p.body->inPhysicsWorld()) continue;
    asleep = asleep && p.body->isSleeping();
    still = still && p.body->speed() < kStillSpeed && glm::length(p.body->angularVelocity()) < kStillSpin;
  }
  // The count starts over when a part moves too fast, and also when all of them already sleep. At
  // 0.125 s a frame, the fourth still frame in a row reaches kSettleTime.
  if (asleep || !still) {
    still_time_ = 0.0f;
    return;
  }
  still_time_ += dt;
  if (still_time_ < kSettleTime) return;
  for (Part& p : parts_)
    if (p.object.get() && p.body->inPhysicsWorld()) p.body->sleep();
  still_time_ = 0.0f;
}

bool Ragdoll::groundBelow(const Vec3& from, float& y) const {
  PhysicsWorld* physics = world().system<PhysicsWorld>();
  if (!physics) return false;
  RaycastHit hit;
  // y is written only on a hit, so the caller's starting value stands when no ground is found.
  if (!physics->raycast(from, -kUp, hit, kGroundRay, ground_layers, QueryTriggers::Ignore)) return false;
  y = hit.point.y;
  return true;
}

void Ragdoll::followPelvis() {
  if (parts_.empty()) return;
  // The first part is taken as the pelvis, so the layout's order matters here too.
  Object* pelvis = parts_[0].object.get();
  if (!pelvis) return;
  const Vec3 p = pelvis->position();
  if (!finiteVec(p)) return;
  float y = object().position().y;
  groundBelow(p, y);
  // Only the position follows; the heading stays. The visible pose does not shift with it, since
  // readBodies expresses the bodies relative to the object's current place.
  object().setPosition({p.x, y, p.z});
}

void Ragdoll::setOwnColliders(bool on) {
  RigidBody* own = object().getComponent<RigidBody>();
  // Off and on have to alternate: a second off would record the colliders as disabled, and the
  // next on would leave them that way.
  if (!on) {
    own_colliders_.clear();
    own_colliders_enabled_.clear();
    for (Collider* c : object().getComponentsInChildren<Collider>()) {
      // Only what belongs to the character's own body (or sits on its
      // object when it has none): held weapons' triggers stay as they are.
      const bool mine = own ? c->attachedRigidbody() == own || &c->object() == &object()
                            : &c->object() == &object();
      if (!mine) continue;
      own_colliders_.push_back(c);
      own_colliders_enabled_.push_back(c->enabled());
      c->setEnabled(false);
    }
    if (own) {
      own_body_was_kinematic_ = own->is_kinematic;
      own->is_kinematic = true;
    }
  } else {
    for (size_t i = 0; i < own_colliders_.size(); ++i) own_colliders_[i]->setEnabled(own_colliders_enabled_[i]);
    own_colliders_.clear();
    own_colliders_enabled_.clear();
    if (own) {
      own->is_kinematic = own_body_was_kinematic_;
      // The body takes up simulation again from rest and not with a speed from before the fall.
      if (!own->is_kinematic) own->setVelocity(Vec3(0.0f));
    }
  }
}

// --- getting up ---------------------------------------------------------------------

void Ragdoll::startGettingUp() {
  get_up_pending_ = false;
  // Has to come before readBodies, which measures the bodies from the object; moving the object
  // afterwards would carry the lying pose away from where it lies.
  followPelvis();
  // The lying pose, seen from where the character now stands.
  LocalPose lying = animated_;
  readBodies(lying);
  frozen_ = lying;
  if (kinematic_when_animated) {
    for (Part& p : parts_) {
      p.body->is_kinematic = true;
      p.object->getComponent<CapsuleCollider>()->is_trigger = true;
    }
  } else {
    setPartsActive(false);
  }
  setOwnColliders(true);
  applied_ = RagdollState::GettingUp;
  state = RagdollState::GettingUp;
  get_up_elapsed_ = 0.0f;
  limp_time_ = 0.0f;
}

void Ragdoll::finishGettingUp() {
  // Set before the listeners run, so one that calls ragdoll() again gets a new fall on the next
  // pose.
  applied_ = RagdollState::Animated;
  state = RagdollState::Animated;
  for (Behaviour* b : object().getComponents<Behaviour>())
    if (auto* l = dynamic_cast<RagdollListener*>(b)) l->onRagdollRecovered();
}

// --- lifetime -----------------------------------------------------------------------

RigidBody* Ragdoll::body(RagdollPart part) const {
  const int i = rest_layout_.indexOf(part);
  // Null for a part the layout left out and for one whose object is gone.
  return i >= 0 && size_t(i) < parts_.size() && parts_[size_t(i)].object.get() ? parts_[size_t(i)].body : nullptr;
}

JointPose Ragdoll::rootPose() const { return poseOf(object()); }

void Ragdoll::onStart() {
  // Rigs driven from code (tests, tools) call modifyPose themselves.
  if (Animator* a = object().getComponent<Animator>()) {
    animator_ = a;
    a->addModifier(*this, *this, kRagdollStageOrder);
  }
}

void Ragdoll::modifyPose(PoseView& view) {
  // Asks for built_ so that the first pose takes the long way and creates the bodies. The pose is
  // not changed here, so the model matrices need no update.
  if (applied_ == RagdollState::Animated && !limp_pending_ && !kinematic_when_animated && built_) {
    animated_ = view.local;  // kept for going limp; nothing else to do
    have_pose_ = true;
    return;
  }
  modifyPose(view.skeleton, view.local);
  view.updateModel();
}

void Ragdoll::onEnable() {
  if (built_ && kinematic_when_animated && applied_ == RagdollState::Animated) setPartsActive(true);
}

void Ragdoll::onDisable() {
  setPartsActive(false);
  // Only the limp state has the character's own colliders off; by GettingUp they are already
  // restored.
  if (applied_ == RagdollState::Ragdolled) setOwnColliders(true);
  applied_ = state = RagdollState::Animated;
  limp_pending_ = get_up_pending_ = false;
  limp_time_ = 0.0f;
}

void Ragdoll::onDestroy() {
  // Unhooked so the animator does not call into a destroyed component. The parts are separate
  // objects in the world, so they are destroyed here by hand.
  if (Animator* a = animator_.get()) a->removeModifier(*this);
  for (Part& p : parts_)
    if (Object* o = p.object.get()) world().destroy(o);
  parts_.clear();
}

}  // namespace engine::anim
