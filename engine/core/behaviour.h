#pragma once
// Behaviours: the code attached to scene objects. Every game behaviour and
// every engine component (colliders, renderers, audio sources, interface
// elements) derives from Behaviour.
//
// The callback contract (tested in tests/engine/core/lifecycle_test.cpp):
//
//   onCreate()      once, when the object is created or copied, or at its first
//                   activation if it starts inactive. During a scene load or a
//                   template copy it runs after every object of that load has
//                   been built and its fields set from data, object by object.
//   onEnable()      right after onCreate and at every later activation (object
//                   activated or behaviour enabled).
//   onStart()       once, before the first per-frame or per-physics-step call,
//                   and after the copy call that made the object has returned:
//                   a field set on a fresh copy is seen here, not in onCreate.
//   fixedUpdate()   every physics step (fixed step of scaled time).
//   update()        every frame, also at time scale 0 (frame time 0 then).
//   lateUpdate()    every frame, after timed sequences and delayed calls.
//   onDisable()     when the object is deactivated or the behaviour disabled,
//                   and before onDestroy.
//   onDestroy()     when the object or the behaviour is destroyed (end of
//                   frame) or its scene is unloaded.
//   contact events  after each physics step, for the behaviour's own colliders
//                   and those under its rigid body; enter and leave once each.
//   onApplicationPause(bool) when the app goes to / comes back from background.
//
// Only behaviours that override update / fixedUpdate / lateUpdate are put in
// that phase's list, so idle behaviours cost nothing per frame.
// Inside any callback one may create, copy, destroy, activate and deactivate
// objects and request scene loads: lists being walked are never changed in the
// middle of the walk (new behaviours start at the next phase; destruction
// happens at the end of the frame; a scene load replaces the scene after the
// frame).
#include <coroutine>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/contact.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/core/sequence.h"

namespace engine {

class World;
struct Time;
class Input;
class Random;
class Prefs;

enum PhaseBits : uint8_t {
  kPhaseUpdate = 1,
  kPhaseFixedUpdate = 2,
  kPhaseLateUpdate = 4,
};

class Behaviour : public Handled {
 public:
  Behaviour() = default;
  ~Behaviour() override;

  // --- callbacks (see the contract above) ---------------------------------
  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onStart() {}
  virtual void fixedUpdate() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onCollisionEnter(const Collision&) {}
  virtual void onCollisionStay(const Collision&) {}
  virtual void onCollisionExit(const Collision&) {}
  virtual void onTriggerEnter(const TriggerContact&) {}
  virtual void onTriggerStay(const TriggerContact&) {}
  virtual void onTriggerExit(const TriggerContact&) {}
  virtual void onApplicationPause(bool paused) {}

  // --- state --------------------------------------------------------------
  Object& object() const { return *object_; }
  Object* gameObject() const { return object_; }
  World& world() const;
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  bool started() const { return started_; }
  // Destroyed (its object's or its own destroy has been carried out).
  bool destroying() const { return destroy_pending_; }
  // Registered type name ("MainMenu"), or "" for unregistered types.
  const std::string& typeName() const;

  // Shorthands to the world the object lives in.
  const Time& time() const;
  Input& input() const;
  Random& random() const;
  Prefs& prefs() const;

  // --- timed sequences ----------------------------------------------------
  // Starts a coroutine owned by this behaviour; it runs at once up to its
  // first wait. It stops when this behaviour's object is deactivated or
  // destroyed (not when the behaviour is only disabled).
  SequenceId startSequence(Sequence seq, std::string_view name = {});
  void stopSequence(SequenceId id);
  void stopAllSequences();
  int runningSequences() const;

  // --- delayed calls by method name (survive deactivation) ----------------
  void invoke(std::string_view method, float delay_seconds);
  void invokeRepeating(std::string_view method, float delay_seconds, float rate_seconds);
  void cancelInvoke(std::string_view method);
  void cancelInvoke();
  bool isInvoking(std::string_view method) const;

 private:
  friend class World;
  friend class Object;
  friend class Registry;
  friend class ObjectStore;
  friend class PhaseLists;
  friend struct TypeBucket;
  friend struct Object::Access;
  Object* object_ = nullptr;
  const struct ComponentType* type_ = nullptr;
  uint8_t phases_ = 0;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool start_queued_ = false;
  bool in_phase_lists_ = false;
  bool destroy_pending_ = false;
  uint32_t phase_slot_[3] = {0, 0, 0};
  // Its entry in the world's type index (see engine/core/object_store.h).
  struct TypeBucket* type_bucket_ = nullptr;
  uint32_t type_slot_ = 0;
};

namespace detail {
template <class T>
constexpr uint8_t phaseMask() {
  uint8_t m = 0;
  if constexpr (!std::is_same_v<decltype(&T::update), void (Behaviour::*)()>) m |= kPhaseUpdate;
  if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Behaviour::*)()>)
    m |= kPhaseFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Behaviour::*)()>)
    m |= kPhaseLateUpdate;
  return m;
}
}  // namespace detail

}  // namespace engine

#include "engine/core/object_inl.h"
