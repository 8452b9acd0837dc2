/*
 * Keeps delayed destroys as handles with a due time, and hands out the live ones once due while
 * dropping targets already gone.
 */
#include "engine/core/destroy_queue.h"

#include <algorithm>

namespace engine {

void DestroyQueue::requestAt(Object* object, double at_time) {
  delayed_.push_back({ObjectRef(object), at_time});
}

std::vector<Object*> DestroyQueue::takeDue(double now) {
  std::vector<Object*> due;
  auto gone = [&](const Delayed& d) {
    Object* o = d.object.get();
    if (!o || o->destroyed()) return true;
    // The slack makes an entry for 5.0 due at 4.9999999995 already.
    if (now < d.at - 1e-9) return false;
    due.push_back(o);
    return true;
  };
  delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(), gone), delayed_.end());
  return due;
}

}  // namespace engine
