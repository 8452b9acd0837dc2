/*
 * Passes a behaviour's requests on to the world of its object, which provides the time, input,
 * sequences and delayed calls. world() dereferences `object_`, so these calls need a behaviour
 * attached to an object; setEnabled, isActiveAndEnabled and startSequence test for one first.
 */
#include "engine/core/behaviour.h"

#include "engine/core/registry.h"
#include "engine/core/scheduler.h"
#include "engine/core/world.h"

namespace engine {

Behaviour::~Behaviour() = default;

World& Behaviour::world() const { return object_->world(); }

void Behaviour::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // The flag is kept either way, but the world is told only when the object is active and the
  // behaviour is created and not being destroyed.
  if (!object_ || !object_->activeInHierarchy() || !created_ || destroy_pending_) return;
  if (enabled)
    world().enableBehaviour(this);
  else
    world().disableBehaviour(this);
}

bool Behaviour::isActiveAndEnabled() const {
  return enabled_ && object_ && object_->activeInHierarchy() && !destroy_pending_;
}

const std::string& Behaviour::typeName() const {
  // Static, so the reference returned for an unregistered type stays valid.
  static const std::string kNone;
  return type_ ? type_->name : kNone;
}

const Time& Behaviour::time() const { return world().time(); }
Input& Behaviour::input() const { return world().input(); }
Random& Behaviour::random() const { return world().random(); }
Prefs& Behaviour::prefs() const { return world().prefs(); }

SequenceId Behaviour::startSequence(Sequence seq, std::string_view name) {
  // An inactive object cannot run sequences (they would stop at once).
  if (!object_ || !object_->activeInHierarchy()) return 0;
  return world().sequences().start(*this, std::move(seq), name);
}

void Behaviour::stopSequence(SequenceId id) { world().sequences().stop(id); }
void Behaviour::stopAllSequences() { world().sequences().stopOwnedBy(this); }
int Behaviour::runningSequences() const { return world().sequences().countOwnedBy(this); }

void Behaviour::invoke(std::string_view method, float delay_seconds) {
  world().delayedCalls().add(*this, std::string(method), delay_seconds, -1.0f);
}

void Behaviour::invokeRepeating(std::string_view method, float delay_seconds, float rate) {
  // A rate of 0 or below becomes -1, the value invoke() passes, so the call is added just as
  // invoke() would add it.
  world().delayedCalls().add(*this, std::string(method), delay_seconds, rate > 0 ? rate : -1.0f);
}

void Behaviour::cancelInvoke(std::string_view method) {
  // The overload without a name passes an empty one, so an empty name is dropped here instead of
  // becoming that request.
  if (!method.empty()) world().delayedCalls().cancel(this, method);
}

void Behaviour::cancelInvoke() { world().delayedCalls().cancel(this, {}); }

bool Behaviour::isInvoking(std::string_view method) const {
  return world().delayedCalls().pending(this, method);
}

}  // namespace engine
