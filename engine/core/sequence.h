#pragma once
// Timed sequences: C++20 coroutines owned by a behaviour.
//
//   Sequence Enter_Car() {
//     co_await wait(0.8f);        // scaled seconds
//     co_await nextFrame();
//     co_await endOfFrame();      // after rendering of this frame
//     co_await waitUntil([&] { return done; });
//     co_await Exit_Car();        // nested sequence, resumes when it ends
//   }
//   startSequence(Enter_Car(), "Enter_Car");
//
// A sequence runs at once up to its first wait. Waits of time resume in the
// first frame whose scaled time has reached the end of the wait, in the
// sequence phase after the per-frame step. A wait of 0 resumes next frame.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

using SequenceId = uint64_t;
struct SequenceTask;

class Sequence {
 public:
  struct promise_type {
    SequenceTask* task = nullptr;
    std::coroutine_handle<> continuation;  // the sequence awaiting this one

    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Sequence() {
    if (handle_) handle_.destroy();
  }
  Handle release() { return std::exchange(handle_, {}); }
  bool valid() const { return bool(handle_); }

  // Awaiting a sequence runs it nested inside the awaiting one.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(Handle outer) noexcept {
    handle_.promise().task = outer.promise().task;
    handle_.promise().continuation = outer;
    return handle_;
  }
  void await_resume() const noexcept {}

 private:
  Handle handle_;
};

// --- awaitables ------------------------------------------------------------
struct WaitSeconds {
  float seconds;
  bool unscaled = false;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) noexcept;
  void await_resume() const noexcept {}
};
struct WaitNextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) noexcept;
  void await_resume() const noexcept {}
};
struct WaitEndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) noexcept;
  void await_resume() const noexcept {}
};
struct WaitUntil {
  std::function<bool()> predicate;  // polled once a frame in the sequence phase
  bool await_ready() const { return predicate(); }
  void await_suspend(Sequence::Handle h) noexcept;
  void await_resume() const noexcept {}
};

inline WaitSeconds wait(float seconds) { return {seconds, false}; }
inline WaitSeconds waitRealtime(float seconds) { return {seconds, true}; }
inline WaitNextFrame nextFrame() { return {}; }
inline WaitEndOfFrame endOfFrame() { return {}; }
inline WaitUntil waitUntil(std::function<bool()> predicate) { return {std::move(predicate)}; }

}  // namespace engine
