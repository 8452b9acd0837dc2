#pragma once
// Timed sequences and delayed calls of a world. Behaviours use them through
// Behaviour::startSequence / invoke; the world runs them in its sequence phase.
#include <coroutine>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/sequence.h"

namespace engine {

class World;
class Behaviour;
class Object;

struct SequenceTask {
  enum class Wait { None, Seconds, RealSeconds, NextFrame, EndOfFrame, Until };
  SequenceId id = 0;
  std::string name;
  World* world = nullptr;
  Handle<Behaviour> owner;
  const Behaviour* owner_raw = nullptr;  // for matching after the owner is gone
  const Object* owner_object = nullptr;
  Sequence::Handle root;
  std::coroutine_handle<> resume_point;
  Wait wait = Wait::None;
  double resume_at = 0.0;
  uint64_t suspended_frame = 0;
  std::function<bool()> predicate;
  bool done = false;
  bool cancelled = false;
  bool running = false;
};

class SequenceScheduler {
 public:
  explicit SequenceScheduler(World& world) : world_(world) {}
  ~SequenceScheduler();

  SequenceId start(Behaviour& owner, Sequence seq, std::string_view name);
  void stop(SequenceId id);
  void stopOwnedBy(const Behaviour* owner);
  void stopOwnedByObject(const Object* object);
  void stopAll();
  int countOwnedBy(const Behaviour* owner) const;
  size_t size() const;

  void runDue();         // sequence phase: time waits, next-frame waits, predicates
  void runEndOfFrame();  // after rendering

  // Used by the awaitables.
  void suspend(SequenceTask* task, SequenceTask::Wait wait, std::coroutine_handle<> at,
               double seconds, std::function<bool()> predicate = {});

 private:
  void resume(SequenceTask& task);
  void cancel(SequenceTask& task);
  void compact();
  bool mayOwn(const void* owner) const { return listed_by_owner_.count(owner) > 0; }
  World& world_;
  std::vector<std::unique_ptr<SequenceTask>> tasks_;
  // How many entries of tasks_ (finished ones too) name each owner behaviour
  // and owner object: stopping the sequences of something that has none
  // costs O(1), so destroying a city does not walk every sequence per object.
  std::unordered_map<const void*, uint32_t> listed_by_owner_;
  SequenceId next_id_ = 1;
  int walking_ = 0;
};

class DelayedCalls {
 public:
  explicit DelayedCalls(World& world) : world_(world) {}
  void add(Behaviour& target, std::string method, float delay, float repeat_rate);
  void add(Behaviour& target, std::function<void()> fn, float delay);
  void cancel(const Behaviour* target, std::string_view method);  // "" = all of target
  bool pending(const Behaviour* target, std::string_view method) const;
  void runDue();
  size_t size() const { return calls_.size(); }

 private:
  struct Call {
    Handle<Behaviour> target;
    const Behaviour* target_raw;
    std::string method;
    std::function<void()> fn;
    double at;
    float repeat;  // < 0: once
    bool cancelled = false;
  };
  World& world_;
  std::vector<Call> calls_;
  // How many entries of calls_ name each target (see SequenceScheduler).
  std::unordered_map<const Behaviour*, uint32_t> listed_by_target_;
};

}  // namespace engine
