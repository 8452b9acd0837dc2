/*
 * Collects callbacks under a mutex and later runs them as one batch, in posting order.
 */
#include "engine/core/post_queue.h"

#include <exception>
#include <string>

#include "engine/core/log.h"

namespace engine {

void PostQueue::post(std::function<void()> callback) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(callback));
}

void PostQueue::run() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Callbacks run after the lock is released, so one can call post() without deadlocking.
    batch.swap(queue_);
  }
  for (auto& fn : batch) {
    try {
      fn();
    } catch (const std::exception& e) {
      Log::error(std::string("A service callback threw: ") + e.what());
    } catch (...) {
      Log::error("A service callback threw");
    }
  }
}

}  // namespace engine
