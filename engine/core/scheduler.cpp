/*
 * Runs timed coroutine sequences and delayed calls against the world's clock. A sequence runs at
 * once from start() to its first wait, whose awaiter records in the task what to wait for and
 * where to continue; runDue() or runEndOfFrame() later resumes it. Stopping marks entries and the
 * walks remove them at their end, so code run by a walk may start or stop others. Both classes
 * also count their listed entries per owner address, and those counts must change together with
 * the lists.
 */
#include "engine/core/scheduler.h"

#include <algorithm>
#include <exception>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {

// --- coroutine plumbing --------------------------------------------------------

std::coroutine_handle<> Sequence::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  // A nested sequence passes control straight to the one awaiting it. With no continuation it is
  // the root: the task is marked done and control returns to resume().
  if (auto next = h.promise().continuation) return next;
  if (SequenceTask* task = h.promise().task) task->done = true;
  return std::noop_coroutine();
}

// Rethrows inside a handler to learn the type. Returning normally sends the coroutine on to its
// final suspend point, so the exception does not reach the scheduler.
void Sequence::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::error(std::string("Timed sequence stopped by an exception: ") + e.what());
  } catch (...) {
    Log::error("Timed sequence stopped by an unknown exception");
  }
}

void WaitSeconds::await_suspend(Sequence::Handle h) noexcept {
  // h may be a nested sequence rather than the root. Recording it as the resume point lets the
  // scheduler continue the innermost one directly.
  SequenceTask* task = h.promise().task;
  task->world->sequences().suspend(
      task, unscaled ? SequenceTask::Wait::RealSeconds : SequenceTask::Wait::Seconds, h, seconds);
}

void WaitNextFrame::await_suspend(Sequence::Handle h) noexcept {
  SequenceTask* task = h.promise().task;
  task->world->sequences().suspend(task, SequenceTask::Wait::NextFrame, h, 0.0);
}

void WaitEndOfFrame::await_suspend(Sequence::Handle h) noexcept {
  SequenceTask* task = h.promise().task;
  task->world->sequences().suspend(task, SequenceTask::Wait::EndOfFrame, h, 0.0);
}

void WaitUntil::await_suspend(Sequence::Handle h) noexcept {
  SequenceTask* task = h.promise().task;
  task->world->sequences().suspend(task, SequenceTask::Wait::Until, h, 0.0, predicate);
}

// --- scheduler -------------------------------------------------------------------

SequenceScheduler::~SequenceScheduler() {
  for (auto& t : tasks_)
    if (t->root) t->root.destroy();
}

SequenceId SequenceScheduler::start(Behaviour& owner, Sequence seq, std::string_view name) {
  // An empty sequence yields id 0 and no task.
  if (!seq.valid()) return 0;
  auto task = std::make_unique<SequenceTask>();
  task->id = next_id_++;
  task->name = std::string(name);
  task->world = &world_;
  task->owner = Handle<Behaviour>(&owner);
  task->owner_raw = &owner;
  task->owner_object = owner.gameObject();
  task->root = seq.release();
  // Must be set before the first resume, because the awaiters read the task from the promise.
  task->root.promise().task = task.get();
  task->resume_point = task->root;
  // The task lives on the heap, so this reference survives the move below and any growth of the
  // list while the sequence runs.
  SequenceTask& ref = *task;
  // Behaviour and object addresses share one map; compact() lowers both counts when the task
  // leaves the list.
  ++listed_by_owner_[ref.owner_raw];
  ++listed_by_owner_[ref.owner_object];
  tasks_.push_back(std::move(task));
  resume(ref);  // runs at once up to its first wait
  return ref.id;
}

void SequenceScheduler::suspend(SequenceTask* task, SequenceTask::Wait wait,
                                std::coroutine_handle<> at, double seconds,
                                std::function<bool()> predicate) {
  task->wait = wait;
  task->resume_point = at;
  // runDue() skips tasks suspended in the current frame, so even a wait of 0 seconds lasts until
  // the next one.
  task->suspended_frame = world_.time().frameCount;
  task->predicate = std::move(predicate);
  const Time& t = world_.time();
  // Scaled and real waits use different clocks. At time 3.0 a 2-second wait gives resume_at 5.0.
  if (wait == SequenceTask::Wait::Seconds) task->resume_at = t.time + seconds;
  if (wait == SequenceTask::Wait::RealSeconds) task->resume_at = t.unscaledTime + seconds;
}

void SequenceScheduler::resume(SequenceTask& task) {
  if (task.done || task.cancelled) return;
  // While this is set, cancel() leaves the frame alone, since destroying a coroutine that is
  // executing is undefined. It must be cleared before the cancel() below, which then frees a
  // finished or stopped sequence.
  task.running = true;
  task.wait = SequenceTask::Wait::None;
  task.resume_point.resume();
  task.running = false;
  if (task.root.done()) task.done = true;
  if (task.done || task.cancelled) cancel(task);
}

void SequenceScheduler::cancel(SequenceTask& task) {
  task.cancelled = true;
  if (task.running) return;  // destroyed when it next suspends
  if (task.root) {
    task.root.destroy();
    // Cleared so that neither a later cancel() nor the destructor destroys the frame twice.
    task.root = {};
  }
  task.done = true;
}

// An unknown or finished id does nothing. The entry stays listed until compact().
void SequenceScheduler::stop(SequenceId id) {
  for (auto& t : tasks_)
    if (t->id == id && !t->done) cancel(*t);
}

void SequenceScheduler::stopOwnedBy(const Behaviour* owner) {
  if (!mayOwn(owner)) return;
  for (auto& t : tasks_)
    if (t->owner_raw == owner && !t->done) cancel(*t);
}

void SequenceScheduler::stopOwnedByObject(const Object* object) {
  if (!mayOwn(object)) return;
  for (auto& t : tasks_)
    if (t->owner_object == object && !t->done) cancel(*t);
}

void SequenceScheduler::stopAll() {
  for (auto& t : tasks_)
    if (!t->done) cancel(*t);
}

int SequenceScheduler::countOwnedBy(const Behaviour* owner) const {
  int n = 0;
  if (!mayOwn(owner)) return 0;
  // A sequence that stopped itself still counts until it suspends, because done is set only then.
  for (const auto& t : tasks_) n += t->owner_raw == owner && !t->done;
  return n;
}

size_t SequenceScheduler::size() const {
  size_t n = 0;
  for (const auto& t : tasks_) n += !t->done;
  return n;
}

void SequenceScheduler::runDue() {
  const Time& time = world_.time();
  // Keeps compact() from erasing during the walk, which would shift the indices.
  ++walking_;
  // Sequences started while walking are checked next frame.
  const size_t count = tasks_.size();
  for (size_t i = 0; i < count; ++i) {
    SequenceTask& t = *tasks_[i];
    if (t.done || t.running || t.suspended_frame >= time.frameCount) continue;
    bool due = false;
    switch (t.wait) {
      // The tolerance absorbs rounding: 0.1 added ten times in double gives just under 1.0, yet
      // still meets a resume_at of 1.0.
      case SequenceTask::Wait::Seconds: due = time.time >= t.resume_at - 1e-9; break;
      case SequenceTask::Wait::RealSeconds: due = time.unscaledTime >= t.resume_at - 1e-9; break;
      case SequenceTask::Wait::NextFrame: due = true; break;
      // An empty predicate counts as true. One that stops its own sequence is harmless, as
      // resume() checks for that again.
      case SequenceTask::Wait::Until: due = !t.predicate || t.predicate(); break;
      case SequenceTask::Wait::EndOfFrame:
      case SequenceTask::Wait::None: break;
    }
    if (due) resume(t);
  }
  --walking_;
  compact();
}

void SequenceScheduler::runEndOfFrame() {
  ++walking_;
  const size_t count = tasks_.size();
  for (size_t i = 0; i < count; ++i) {
    SequenceTask& t = *tasks_[i];
    // Unlike runDue(), there is no frame check, so a sequence that began this wait earlier in the
    // frame continues in the same frame. If it waits for the end of frame again, its index has
    // passed and it stays until the next call.
    if (!t.done && !t.running && t.wait == SequenceTask::Wait::EndOfFrame) resume(t);
  }
  --walking_;
  compact();
}

void SequenceScheduler::compact() {
  if (walking_ > 0) return;
  auto unlist = [this](const void* owner) {
    // Entries are dropped at zero, so the map lists only addresses that still have tasks.
    auto it = listed_by_owner_.find(owner);
    if (it != listed_by_owner_.end() && --it->second == 0) listed_by_owner_.erase(it);
  };
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(),
                              [&](const auto& t) {
                                // remove_if applies this once per task, so each removal lowers the
                                // counts exactly once. Running tasks stay because resume() still
                                // uses them afterwards.
                                if (!t->done || t->running) return false;
                                unlist(t->owner_raw);
                                unlist(t->owner_object);
                                return true;
                              }),
               tasks_.end());
}

// --- delayed calls -----------------------------------------------------------------

void DelayedCalls::add(Behaviour& target, std::string method, float delay, float repeat_rate) {
  ++listed_by_target_[&target];
  // A negative delay becomes 0. A repeat rate of zero or less means a single call.
  calls_.push_back(Call{Handle<Behaviour>(&target), &target, std::move(method), {},
                        world_.time().time + std::max(0.0f, delay), repeat_rate});
}

void DelayedCalls::add(Behaviour& target, std::function<void()> fn, float delay) {
  ++listed_by_target_[&target];
  // The method name stays empty, so cancelling by a name misses this call, while cancelling with
  // an empty name catches it.
  calls_.push_back(Call{Handle<Behaviour>(&target), &target, {}, std::move(fn),
                        world_.time().time + std::max(0.0f, delay), -1.0f});
}

void DelayedCalls::cancel(const Behaviour* target, std::string_view method) {
  if (!listed_by_target_.count(target)) return;
  // Only marks, since the call may come from inside runDue(), which does the erasing.
  for (auto& c : calls_)
    if (c.target_raw == target && (method.empty() || c.method == method)) c.cancelled = true;
}

bool DelayedCalls::pending(const Behaviour* target, std::string_view method) const {
  if (!listed_by_target_.count(target)) return false;
  // Here an empty name is no wildcard, unlike in cancel(): it matches only calls added as
  // functions. Calls whose target is gone do not count.
  for (const auto& c : calls_)
    if (!c.cancelled && c.target_raw == target && c.method == method && c.target.get())
      return true;
  return false;
}

void DelayedCalls::runDue() {
  const double now = world_.time().time;
  // Calls added while running wait for the next frame.
  const size_t count = calls_.size();
  for (size_t i = 0; i < count; ++i) {
    if (calls_[i].cancelled || calls_[i].at > now + 1e-9) continue;
    Behaviour* b = calls_[i].target.get();
    if (!b) {
      calls_[i].cancelled = true;
      continue;
    }
    // Settled before the call, so a method can cancel its own repetition. Adding to the planned
    // time avoids drift: due at 1.0, run at 1.2 and repeating every 0.5, it is next due at 1.5.
    // After a long frame it catches up one call per frame.
    if (calls_[i].repeat > 0.0f)
      calls_[i].at += calls_[i].repeat;
    else
      calls_[i].cancelled = true;
    if (calls_[i].fn) {
      auto fn = calls_[i].fn;  // the list may grow during the call
      fn();
    } else {
      // Copied because an added call may reallocate the list, which is also why entries are
      // reached by index.
      const std::string method = calls_[i].method;
      if (!Registry::invoke(*b, method))
        Log::error("Delayed call '" + method + "' not found on " + b->typeName() + " of '" +
                   b->object().path() + "'");
    }
  }
  calls_.erase(std::remove_if(calls_.begin(), calls_.end(),
                              [this](const Call& c) {
                                if (!c.cancelled) return false;
                                auto it = listed_by_target_.find(c.target_raw);
                                if (it != listed_by_target_.end() && --it->second == 0)
                                  listed_by_target_.erase(it);
                                return true;
                              }),
               calls_.end());
}

}  // namespace engine
