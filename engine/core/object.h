#pragma once
// Scene objects: name, tag, layer, active flag, a transform in a hierarchy and
// the behaviours attached to it. Objects are created, copied and destroyed
// through their World; they never outlive it.
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {

class Behaviour;
class World;
struct MessageArg;
enum class MessageMode;

class Object : public Handled {
 public:
  ~Object() override;

  World& world() const { return *world_; }

  // --- identity -----------------------------------------------------------
  const std::string& name() const { return name_; }
  void setName(std::string name);
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag);
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }  // 0..31
  void setLayer(int layer);

  // --- activation ---------------------------------------------------------
  bool activeSelf() const { return active_self_; }
  bool activeInHierarchy() const { return active_in_hierarchy_; }
  // Activation changes run enable/disable callbacks at once; sequences of the
  // behaviours below stop on deactivation (delayed calls go on).
  void setActive(bool active);
  bool destroyed() const { return destroy_pending_; }

  // --- listing ------------------------------------------------------------
  // Hidden from listings and never saved: editor-like helpers, debug views,
  // pooled spares. A hidden object lives, runs and is found by name like any
  // other, but World::roots() leaves it out, nothing that writes scene data
  // writes it (or anything below it), and the trace does not list its spawn
  // or removal. Set on the root of what should stay out of sight; an object
  // under a hidden one counts as hidden too.
  void setHiddenFromListings(bool hidden) { hidden_from_listings_ = hidden; }
  bool hiddenFromListings() const;

  // --- transform ----------------------------------------------------------
  Vec3 localPosition() const { return local_position_; }
  Quat localRotation() const { return local_rotation_; }
  Vec3 localScale() const { return local_scale_; }
  void setLocalPosition(const Vec3& p);
  // Rotations are normalised; one of no length or not finite is ignored (the
  // object keeps its rotation rather than snapping to a broken one).
  void setLocalRotation(const Quat& q);
  void setLocalScale(const Vec3& s);
  void setLocalEulerAngles(const Vec3& degrees) { setLocalRotation(eulerDegrees(degrees)); }
  Vec3 localEulerAngles() const { return toEulerDegrees(local_rotation_); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void setPosition(const Vec3& p);
  void setRotation(const Quat& q);
  void setPositionAndRotation(const Vec3& p, const Quat& q);
  Vec3 eulerAngles() const { return toEulerDegrees(rotation()); }
  void setEulerAngles(const Vec3& degrees) { setRotation(eulerDegrees(degrees)); }

  Vec3 forward() const { return rotation() * kForward; }
  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }

  const Mat4& localToWorld() const;
  Mat4 worldToLocal() const;
  Vec3 transformPoint(const Vec3& local) const;
  Vec3 inverseTransformPoint(const Vec3& world) const;
  Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
  Vec3 inverseTransformDirection(const Vec3& world) const {
    return glm::inverse(rotation()) * world;
  }
  void translate(const Vec3& delta_world) { setPosition(position() + delta_world); }
  void rotate(const Vec3& local_euler_degrees) {
    setLocalRotation(local_rotation_ * eulerDegrees(local_euler_degrees));
  }
  // Turns +Z toward the target; a target at the object's own position keeps
  // the rotation.
  void lookAt(const Vec3& target, const Vec3& up = kUp);
  // Bumped on every change of this object's world pose (also through a parent).
  uint64_t transformVersion() const { return transform_version_; }

  // Told, inside the setter, of every change of this object's world pose
  // (also through a parent or a re-parenting) and of its layer, so a system
  // can keep a list of what changed instead of visiting every object. One
  // listener per object; the physics system sets it on objects with colliders.
  class ChangeListener {
   public:
    virtual void objectChanged(Object& o) = 0;

   protected:
    ~ChangeListener() = default;
  };
  ChangeListener* changeListener() const { return change_listener_; }
  void setChangeListener(ChangeListener* l) { change_listener_ = l; }

  // --- hierarchy ----------------------------------------------------------
  Object* parent() const { return parent_; }
  // Re-parenting keeps the world pose unless keep_world is false. A null
  // parent makes the object a root of its scene. Cycles are refused.
  bool setParent(Object* parent, bool keep_world = true);
  const std::vector<Object*>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  Object* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  Object* root();
  // Direct child by name, or a path of names "A/B/C" below this object.
  Object* findChild(std::string_view path) const;
  // First object of that name anywhere below (inactive ones included).
  Object* findDescendant(std::string_view name) const;
  bool isChildOf(const Object* ancestor) const;
  // "Root/Child/Leaf", for error messages.
  std::string path() const;

  // --- behaviours ---------------------------------------------------------
  template <class T, class... Args>
  T* addComponent(Args&&... args);
  template <class T>
  T* getComponent() const;
  template <class T>
  T* getComponentInChildren(bool include_inactive = false) const;
  template <class T>
  T* getComponentInParent() const;
  template <class T>
  std::vector<T*> getComponents() const;
  template <class T>
  std::vector<T*> getComponentsInChildren(bool include_inactive = false) const;
  const std::vector<std::unique_ptr<Behaviour>>& components() const { return components_; }
  Behaviour* addComponentByName(std::string_view type_name);  // through the registry
  Behaviour* getComponentByName(std::string_view type_name) const;

  // --- messages -----------------------------------------------------------
  // Calls the method registered under `method` on every behaviour of this
  // object. Returns whether any receiver took it. With MessageMode::Required a
  // missing receiver writes an error line.
  bool sendMessage(std::string_view method, const MessageArg& arg, MessageMode mode);
  bool sendMessage(std::string_view method);  // optional receiver, no argument

  // Internal: used by World and Behaviour.
  struct Access;

 private:
  friend class World;
  friend class Behaviour;
  friend class ObjectStore;
  friend struct Access;
  Object(World& world, std::string name);

  Behaviour* attach(std::unique_ptr<Behaviour> b, std::type_index type, uint8_t phases);
  void markTransformDirty();
  void updateWorldMatrix() const;
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool include_inactive) const;

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;  // set when the world links the object in
  bool created_ = false;              // "when created" callbacks have run
  bool destroy_pending_ = false;
  bool persistent_ = false;           // survives scene loads
  bool hidden_from_listings_ = false;
  uint32_t scene_id_ = 0;

  Vec3 local_position_{0.0f};
  Quat local_rotation_{1, 0, 0, 0};
  Vec3 local_scale_{1.0f};
  mutable Mat4 world_matrix_{1.0f};
  mutable bool world_dirty_ = true;
  uint64_t transform_version_ = 0;
  ChangeListener* change_listener_ = nullptr;

  // Positions in the world's indices (see engine/core/object_store.h).
  uint32_t root_slot_ = 0;
  uint32_t name_slot_ = 0;
  uint32_t tag_slot_ = 0;

  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  std::vector<std::unique_ptr<Behaviour>> components_;
};

using ObjectRef = Handle<Object>;

}  // namespace engine

// Template members need Behaviour complete; behaviour.h pulls them in.
#include "engine/core/behaviour.h"
