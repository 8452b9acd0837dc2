#pragma once
// Destroys asked for during a frame, carried out at its end (ARCHITECTURE.md
// rule 6): objects, single behaviours, and delayed destroys after some
// seconds of game time. The world does the destroying; this keeps the order
// and re-checks every target through its handle before it is acted on.
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace engine {

class DestroyQueue {
 public:
  // The world marks the object as going, then queues it. Queued as handles
  // taken now: a target freed meanwhile (its scene unloaded before the end
  // of the frame) is skipped, never mistaken for an object made later in
  // its memory.
  void request(Object* object) { objects_.emplace_back(object); }
  void request(Behaviour* behaviour) { behaviours_.emplace_back(behaviour); }
  void requestAt(Object* object, double at_time);  // scaled time
  // The delayed destroys due at `now` (scaled time), taken off their list.
  std::vector<Object*> takeDue(double now);

  // Calls destroy_behaviour(b), then destroy_object(o), for what is queued;
  // destroys asked for inside those callbacks are carried out in the same
  // call (up to 16 rounds).
  template <class DestroyBehaviour, class DestroyObject>
  void run(DestroyBehaviour&& destroy_behaviour, DestroyObject&& destroy_object);

 private:
  struct Delayed {
    ObjectRef object;
    double at;  // scaled time
  };
  std::vector<ObjectRef> objects_;
  std::vector<Handle<Behaviour>> behaviours_;
  std::vector<Delayed> delayed_;
};

template <class DestroyBehaviour, class DestroyObject>
void DestroyQueue::run(DestroyBehaviour&& destroy_behaviour, DestroyObject&& destroy_object) {
  for (int round = 0; round < 16; ++round) {
    if (objects_.empty() && behaviours_.empty()) break;
    std::vector<Handle<Behaviour>> handles;
    handles.swap(behaviours_);
    for (auto& h : handles)
      if (Behaviour* b = h.get()) destroy_behaviour(b);
    std::vector<ObjectRef> refs;
    refs.swap(objects_);
    for (auto& r : refs)
      if (Object* o = r.get()) destroy_object(o);
  }
}

}  // namespace engine
