#include "engine/services/service_worker.h"

#include <algorithm>
#include <chrono>

namespace engine::services {
namespace {

int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// std::push_heap keeps the largest on top: "later" is "larger".
struct Later {
  template <class E>
  bool operator()(const E& a, const E& b) const {
    return a.due != b.due ? a.due > b.due : a.order > b.order;
  }
};

}  // namespace

ServiceWorker::ServiceWorker(std::string name, ServiceClock clock)
    : name_(std::move(name)), clock_(clock), start_ns_(steadyNs()) {
  thread_ = std::thread([this] { loop(); });
}

ServiceWorker::~ServiceWorker() { stop(); }

double ServiceWorker::realNow() const { return double(steadyNs() - start_ns_) * 1e-9; }

double ServiceWorker::now() const {
  if (clock_ == ServiceClock::RealTime) return realNow();
  std::lock_guard lock(mutex_);
  return published_;
}

uint64_t ServiceWorker::handOffs() const {
  std::lock_guard lock(mutex_);
  return sync_requested_;
}

void ServiceWorker::schedule(double delay_seconds, Task task) {
  if (!task) return;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && !drain_) return;
    const double base = clock_ == ServiceClock::RealTime ? realNow() : published_;
    heap_.push_back(Entry{base + std::max(0.0, delay_seconds), next_order_++, std::move(task)});
    std::push_heap(heap_.begin(), heap_.end(), Later{});
  }
  wake_.notify_one();
}

void ServiceWorker::sync(double game_seconds) {
  if (clock_ != ServiceClock::Lockstep) return;
  std::unique_lock lock(mutex_);
  if (stopping_) return;
  published_ = std::max(published_, game_seconds);
  // Most frames nothing is due: then there is nothing for the worker to run
  // and no reason to wake it and wait for it (a thread hand-off a frame).
  if (!dueLocked(published_)) return;
  const uint64_t ticket = ++sync_requested_;
  wake_.notify_one();
  synced_.wait(lock, [&] { return sync_done_ >= ticket || stopping_; });
}

void ServiceWorker::drainAndStop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    drain_ = true;
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void ServiceWorker::stop() {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      stopping_ = true;
      heap_.clear();
    }
  }
  wake_.notify_one();
  synced_.notify_all();
  if (thread_.joinable() && !onWorkerThread()) thread_.join();
}

bool ServiceWorker::dueLocked(double now) const {
  return !heap_.empty() && (drain_ || heap_.front().due <= now);
}

void ServiceWorker::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_ && !drain_) break;
    // Lockstep tasks run only inside a sync, so what they post always lands
    // in the same frame of a repeated run.
    const bool in_sync = sync_done_ != sync_requested_;
    const bool may_run = clock_ == ServiceClock::RealTime || in_sync || drain_;
    const double now = clock_ == ServiceClock::RealTime ? realNow() : published_;
    if (may_run && dueLocked(now)) {
      std::pop_heap(heap_.begin(), heap_.end(), Later{});
      Entry entry = std::move(heap_.back());
      heap_.pop_back();
      lock.unlock();
      entry.task();
      entry.task = nullptr;  // captured state goes off this thread's stack now
      lock.lock();
      continue;
    }
    if (drain_) break;  // everything ran
    if (in_sync) {
      sync_done_ = sync_requested_;
      synced_.notify_all();
      continue;
    }
    if (clock_ == ServiceClock::RealTime && !heap_.empty()) {
      const double wait_s = std::max(0.0, heap_.front().due - now);
      wake_.wait_for(lock, std::chrono::duration<double>(wait_s));
    } else {
      wake_.wait(lock);
    }
  }
  heap_.clear();
  sync_done_ = sync_requested_;
  synced_.notify_all();
}

}  // namespace engine::services
