#pragma once
// A service's own thread, as an SDK has: tasks run on it once the service
// clock reaches their due time, in due order (ties in the order scheduled).
//
// Two clocks:
//   RealTime  seconds of a steady clock since the worker was made; the thread
//             sleeps until the next task is due. Windowed runs: an advertisement
//             counts down while the game is frozen in the background.
//   Lockstep  the game thread publishes its clock once a frame (sync) and
//             waits until every task due by then has run, so a headless run
//             and a test repeat exactly: a task due at T runs in the sync of
//             the first frame whose clock has reached T, and what it posts
//             to the world runs at the start of the frame after. A sync with
//             nothing due returns at once, without waking the worker.
// Either way the tasks run on the worker thread; they may only hand results
// to the game thread (World::post) or to other thread-safe state.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine::services {

enum class ServiceClock { RealTime, Lockstep };

class ServiceWorker {
 public:
  using Task = std::function<void()>;

  ServiceWorker(std::string name, ServiceClock clock);
  ~ServiceWorker();  // stops and joins; tasks not yet due are dropped
  ServiceWorker(const ServiceWorker&) = delete;
  ServiceWorker& operator=(const ServiceWorker&) = delete;

  // Any thread, the worker's own tasks included. `delay_seconds` counts from
  // now() on the service clock; 0 runs at the next chance (Lockstep: the
  // next sync).
  void schedule(double delay_seconds, Task task);
  void run(Task task) { schedule(0.0, std::move(task)); }

  // Game thread, once a frame, with the game's clock in seconds (Lockstep;
  // RealTime ignores it). Returns once every task due by then has run.
  void sync(double game_seconds);
  // Lets every task scheduled so far run now, whatever its due time
  // (shutdown: the analytics file gets its last lines). Then joins.
  void drainAndStop();
  void stop();

  // Seconds on the service clock (any thread).
  double now() const;
  ServiceClock clock() const { return clock_; }
  const std::string& name() const { return name_; }
  // Syncs that had to wake the worker and wait for it (Lockstep), for tests
  // and benchmarks: a frame with nothing due adds none.
  uint64_t handOffs() const;
  // True on the worker thread (for assertions in tests).
  bool onWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  struct Entry {
    double due;
    uint64_t order;
    Task task;
  };
  void loop();
  double realNow() const;
  bool dueLocked(double now) const;

  const std::string name_;
  const ServiceClock clock_;
  const int64_t start_ns_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;     // the worker waits on it
  std::condition_variable synced_;   // the game thread waits on it (Lockstep)
  std::vector<Entry> heap_;          // min-heap by (due, order)
  uint64_t next_order_ = 0;
  double published_ = 0.0;           // Lockstep clock
  uint64_t sync_requested_ = 0;
  uint64_t sync_done_ = 0;
  bool drain_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace engine::services
