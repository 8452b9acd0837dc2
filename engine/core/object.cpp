/*
 * Implements the object tree with its transforms, behaviours and messages. Local pose is the
 * stored truth; the world matrix is a cache that setters mark dirty down the whole subtree and
 * that the next read rebuilds through the parents. Changes of name, tag, root status and
 * behaviours are passed to the world's store so its indices stay in step. Activation and behaviour
 * callbacks are run by the world, which this code calls once its own links and flags are set.
 */
#include "engine/core/object.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"

namespace engine {

Object::Object(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

Object::~Object() = default;

void Object::setName(std::string name) {
  if (name == name_) return;
  // Taken out of the index while the old name is still set and put back under the new one;
  // setTag() keeps the same order.
  world_->store_.unindexName(this);
  name_ = std::move(name);
  world_->store_.indexName(this);
}

void Object::setTag(std::string tag) {
  if (tag == tag_) return;
  world_->store_.unindexTag(this);
  tag_ = std::move(tag);
  world_->store_.indexTag(this);
}

bool Object::hiddenFromListings() const {
  for (const Object* o = this; o; o = o->parent_)
    if (o->hidden_from_listings_) return true;
  return false;
}

void Object::setLayer(int layer) {
  // Out of range values are pulled to the nearest end: 40 becomes 31 and -1 becomes 0.
  layer_ = std::clamp(layer, 0, 31);
  if (change_listener_) change_listener_->objectChanged(*this);
}

void Object::setActive(bool active) {
  if (active == active_self_) return;
  active_self_ = active;
  // Under an inactive parent, setActive(true) records the object's own flag but the tree stays
  // inactive until the parent is activated.
  const bool parent_active = parent_ ? parent_->active_in_hierarchy_ : true;
  world_->activateTree(this, active && parent_active);
}

// --- transform ---------------------------------------------------------------

void Object::markTransformDirty() {
  // Does not stop at an object that is already dirty, because every object below must still get a
  // new version and its listener a notice. The cost of a move therefore grows with the size of the
  // subtree.
  world_dirty_ = true;
  ++transform_version_;
  if (change_listener_) change_listener_->objectChanged(*this);
  for (Object* c : children_) c->markTransformDirty();
}

void Object::setLocalPosition(const Vec3& p) {
  local_position_ = p;
  markTransformDirty();
}

namespace {
// A zero or broken quaternion has no rotation to normalise to.
bool usableRotation(const Quat& q) {
  const float len = glm::length(q);
  // NaN fails the first comparison; isfinite is there for an infinite length.
  return len >= 1e-6f && std::isfinite(len);
}
}  // namespace

void Object::setLocalRotation(const Quat& q) {
  if (!usableRotation(q)) return;
  local_rotation_ = glm::normalize(q);
  markTransformDirty();
}

void Object::setLocalScale(const Vec3& s) {
  local_scale_ = s;
  markTransformDirty();
}

void Object::updateWorldMatrix() const {
  Mat4 local = glm::translate(Mat4(1.0f), local_position_) * glm::mat4_cast(local_rotation_) *
               glm::scale(Mat4(1.0f), local_scale_);
  // A point is scaled, then rotated, then moved, and only then goes through the parent. The
  // parent's localToWorld() first refreshes any dirty ancestor, so the order in which objects are
  // read does not matter. The cache is mutable, so even a const read may write it.
  world_matrix_ = parent_ ? parent_->localToWorld() * local : local;
  world_dirty_ = false;
}

const Mat4& Object::localToWorld() const {
  if (world_dirty_) updateWorldMatrix();
  return world_matrix_;
}

Mat4 Object::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 Object::position() const { return Vec3(localToWorld()[3]); }

Quat Object::rotation() const {
  // Multiplies the local rotations up the chain instead of taking the world matrix apart, so scale
  // does not distort the result.
  Quat q = local_rotation_;
  for (const Object* p = parent_; p; p = p->parent_) q = p->local_rotation_ * q;
  return q;
}

Vec3 Object::lossyScale() const {
  // Multiplies axis by axis and ignores rotation: a parent of (2, 1, 1) and a child of (3, 3, 3)
  // give (6, 3, 3). Under a rotated, unevenly scaled chain this is an approximation.
  Vec3 s = local_scale_;
  for (const Object* p = parent_; p; p = p->parent_) s *= p->local_scale_;
  return s;
}

void Object::setPosition(const Vec3& p) {
  if (parent_)
    local_position_ = Vec3(parent_->worldToLocal() * Vec4(p, 1.0f));
  else
    local_position_ = p;
  markTransformDirty();
}

void Object::setRotation(const Quat& q) {
  if (!usableRotation(q)) return;
  // Removes the parent's rotation so that parent times local gives q: with the parent at yaw 90, a
  // wanted yaw of 120 is stored as 30.
  local_rotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
  markTransformDirty();
}

void Object::setPositionAndRotation(const Vec3& p, const Quat& q) {
  // Two separate steps: the listener is told twice, and the position is set even when the rotation
  // is unusable and ignored.
  setPosition(p);
  setRotation(q);
}

Vec3 Object::transformPoint(const Vec3& local) const {
  return Vec3(localToWorld() * Vec4(local, 1.0f));
}

Vec3 Object::inverseTransformPoint(const Vec3& world) const {
  return Vec3(worldToLocal() * Vec4(world, 1.0f));
}

void Object::lookAt(const Vec3& target, const Vec3& up) {
  setRotation(lookRotation(target - position(), up, rotation()));
}

// --- hierarchy ---------------------------------------------------------------

bool Object::setParent(Object* parent, bool keep_world) {
  if (parent == parent_) return true;
  // A null parent never gets in here, so parent->path() in the message has an object to work on.
  if (parent == this || (parent && parent->isChildOf(this))) {
    Log::error("Object '" + path() + "': cannot be parented under its own descendant '" +
               parent->path() + "'");
    return false;
  }
  if (parent && &parent->world() != world_) return false;
  // The world pose is read while the old parent is still linked; after the links change, the same
  // calls would measure against the new one.
  const Vec3 world_pos = position();
  const Quat world_rot = rotation();
  const Vec3 world_scale = lossyScale();

  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  } else {
    world_->store_.removeRoot(this);
  }
  parent_ = parent;
  if (parent_)
    parent_->children_.push_back(this);
  else
    world_->store_.addRoot(this);

  if (keep_world) {
    if (parent_) {
      local_position_ = Vec3(parent_->worldToLocal() * Vec4(world_pos, 1.0f));
      local_rotation_ = glm::normalize(glm::inverse(parent_->rotation()) * world_rot);
      const Vec3 ps = parent_->lossyScale();
      // Divides out the parent's scale per axis, so a world scale of 6 under a parent of 2 is
      // stored as 3. An axis where the parent's scale is 0 keeps the world value to avoid a
      // division by zero.
      local_scale_ = Vec3(ps.x != 0 ? world_scale.x / ps.x : world_scale.x,
                          ps.y != 0 ? world_scale.y / ps.y : world_scale.y,
                          ps.z != 0 ? world_scale.z / ps.z : world_scale.z);
    } else {
      local_position_ = world_pos;
      local_rotation_ = world_rot;
      local_scale_ = world_scale;
    }
  }
  // Needed even when the pose is kept, since the local values have changed and with keep_world
  // false the whole subtree moves.
  markTransformDirty();
  // Activation follows the new parent.
  const bool should = active_self_ && (parent_ ? parent_->active_in_hierarchy_ : true);
  if (should != active_in_hierarchy_) world_->activateTree(this, should);
  return true;
}

Object* Object::root() {
  Object* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

Object* Object::findChild(std::string_view path) const {
  const Object* cur = this;
  // Takes one name per round: "A/B" finds A, cuts off "A/" and then looks for B below it. An empty
  // path returns this object. The first child that matches is final, so a second child named A is
  // not tried when the first has no B.
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Object* next = nullptr;
    for (Object* c : cur->children_)
      if (c->name_ == part && !c->destroy_pending_) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Object*>(cur);
}

Object* Object::findDescendant(std::string_view name) const {
  // Goes depth first: a child's whole subtree is searched before its next sibling.
  for (Object* c : children_) {
    if (c->name_ == name) return c;
    if (Object* d = c->findDescendant(name)) return d;
  }
  return nullptr;
}

bool Object::isChildOf(const Object* ancestor) const {
  // Starts at the parent, so an object is not its own child.
  for (const Object* p = parent_; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

std::string Object::path() const {
  return parent_ ? parent_->path() + "/" + name_ : name_;
}

// --- behaviours ----------------------------------------------------------------

Behaviour* Object::attach(std::unique_ptr<Behaviour> b, std::type_index type, uint8_t phases) {
  Behaviour* raw = b.get();
  raw->object_ = this;
  raw->phases_ = phases;
  // Looked up by C++ type only when the caller has not set it, as addComponentByName() does.
  if (!raw->type_) raw->type_ = Registry::instance().find(type);
  components_.push_back(std::move(b));
  world_->store_.indexType(raw, type);
  // Objects being built by a load or copy get their callbacks when the build
  // is complete; live objects get them now.
  if (created_ && active_in_hierarchy_) {
    world_->createBehaviour(raw);
    // enabled_ is read after createBehaviour(), so a change made during that call counts.
    if (raw->enabled_) world_->enableBehaviour(raw);
  }
  return raw;
}

Behaviour* Object::addComponentByName(std::string_view type_name) {
  const ComponentType* type = Registry::instance().find(type_name);
  if (!type) {
    Log::error("Object '" + path() + "': no component type named '" + std::string(type_name) +
               "'");
    return nullptr;
  }
  auto b = type->create();
  b->type_ = type;
  return attach(std::move(b), type->type, type->phases);
}

Behaviour* Object::getComponentByName(std::string_view type_name) const {
  for (const auto& c : components_)
    if (!c->destroy_pending_ && c->typeName() == type_name) return c.get();
  return nullptr;
}

// --- messages ----------------------------------------------------------------

bool Object::sendMessage(std::string_view method, const MessageArg& arg, MessageMode mode) {
  bool received = false;
  if (active_in_hierarchy_) {
    // A handler may add or remove behaviours: walk a snapshot of handles.
    std::vector<Handle<Behaviour>> targets;
    targets.reserve(components_.size());
    for (const auto& c : components_) targets.emplace_back(c.get());
    // A handle yields null once its behaviour is gone, so one removed by an earlier handler is
    // skipped, and one added meanwhile does not get this message. The loop does not stop at the
    // first receiver.
    for (auto& h : targets)
      if (Behaviour* b = h.get(); b && !b->destroy_pending_)
        received |= Registry::invoke(*b, method, arg);
  }
  if (TraceSink* t = world_->trace()) {
    t->event("message", {{"target", path()}, {"method", std::string(method)},
                         {"received", received}});
  }
  // An inactive object calls no handler, so in Required mode it ends here too.
  if (!received && mode == MessageMode::Required)
    Log::error("SendMessage " + std::string(method) + " has no receiver on object '" + path() +
               "'");
  return received;
}

bool Object::sendMessage(std::string_view method) {
  return sendMessage(method, MessageArg{}, MessageMode::Optional);
}

}  // namespace engine
