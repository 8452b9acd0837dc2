// The service worker: tasks on its own thread, by due time on the service
// clock; in lockstep only inside the game thread's sync, so runs repeat.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/service_worker.h"

using engine::services::ServiceClock;
using engine::services::ServiceWorker;

namespace {

// Appends from the worker; read on the test thread after a sync.
struct Recorder {
  std::mutex m;
  std::vector<std::string> seen;
  // Runs inside tasks on the worker's thread, so the append needs the lock that get also takes.
  void add(std::string s) {
    std::lock_guard lock(m);
    seen.push_back(std::move(s));
  }
  // Returns a copy made under the lock, so the caller can compare it while the worker is free to
  // append more.
  std::vector<std::string> get() {
    std::lock_guard lock(m);
    return seen;
  }
};

TEST(ServiceWorker, LockstepRunsTasksByDueTimeThenOrderOnlyInsideASync) {
  ServiceWorker w("test", ServiceClock::Lockstep);
  Recorder r;
  w.schedule(0.5, [&] { r.add("b@0.5"); });
  w.schedule(0.2, [&] { r.add("a@0.2"); });
  w.schedule(0.5, [&] { r.add("c@0.5"); });  // same due time: after b
  w.run([&] { r.add("now"); });
  // Gives the worker's thread time to run something it should not; without the pause the check for
  // emptiness could pass by luck.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(r.get().empty()) << "nothing runs between syncs";

  w.sync(0.1);
  EXPECT_EQ(r.get(), (std::vector<std::string>{"now"}));
  // 0.4999 is past 0.2 but just short of 0.5, so exactly one more task runs.
  w.sync(0.4999);
  EXPECT_EQ(r.get(), (std::vector<std::string>{"now", "a@0.2"}));
  // A task due exactly at the sync time counts as due, so 0.5 releases both b and c.
  w.sync(0.5);
  EXPECT_EQ(r.get(), (std::vector<std::string>{"now", "a@0.2", "b@0.5", "c@0.5"}));
  EXPECT_DOUBLE_EQ(w.now(), 0.5);
}

// A frame with nothing due costs no thread hand-off; one with a task due
// wakes the worker once and returns after the task ran.
TEST(ServiceWorker, LockstepSyncsWakeTheWorkerOnlyWhenATaskIsDue) {
  ServiceWorker w("test", ServiceClock::Lockstep);
  Recorder r;
  w.schedule(1.0, [&] { r.add("due@1"); });
  // The last of these frames is 59/60 s, about 0.983, so the task due at 1.0 stays queued
  // throughout.
  for (int frame = 1; frame < 60; ++frame) w.sync(frame / 60.0);
  EXPECT_EQ(w.handOffs(), 0u);
  EXPECT_TRUE(r.get().empty());
  EXPECT_DOUBLE_EQ(w.now(), 59 / 60.0) << "the clock still follows every sync";
  w.sync(1.0);
  EXPECT_EQ(w.handOffs(), 1u);
  EXPECT_EQ(r.get(), std::vector<std::string>{"due@1"});
  w.run([&] { r.add("next frame"); });
  w.sync(1.0 + 1 / 60.0);
  w.sync(1.0 + 2 / 60.0);
  // Two syncs but one task: the count rises from 1 to 2, so the sync with nothing due added no
  // hand-off.
  EXPECT_EQ(w.handOffs(), 2u);
  EXPECT_EQ(r.get().back(), "next frame");
}

TEST(ServiceWorker, TasksScheduledByTasksRunInTheSameSyncWhenDue) {
  ServiceWorker w("test", ServiceClock::Lockstep);
  Recorder r;
  // Atomic because the worker writes it and the test thread reads it.
  std::atomic<bool> on_worker{false};
  w.run([&] {
    on_worker = w.onWorkerThread();
    r.add("first");
    w.run([&] { r.add("chained"); });
    w.schedule(1.0, [&] { r.add("later"); });
  });
  w.sync(0.0);
  EXPECT_TRUE(on_worker);
  EXPECT_EQ(r.get(), (std::vector<std::string>{"first", "chained"}));
  w.sync(0.9);
  EXPECT_EQ(r.get().size(), 2u);
  w.sync(1.0);
  EXPECT_EQ(r.get().back(), "later");
}

TEST(ServiceWorker, StopDropsWhatIsNotDueAndDrainRunsEverything) {
  // Declared outside both blocks so that it outlives the workers whose tasks refer to it.
  Recorder r;
  {
    ServiceWorker w("test", ServiceClock::Lockstep);
    w.schedule(5.0, [&] { r.add("dropped"); });
    w.stop();
    w.schedule(0.0, [&] { r.add("after stop"); });
    // Both due times, 5.0 and 0.0, lie before 10.0, so an empty record shows that stop discarded
    // the first task and that the later schedule had no effect.
    w.sync(10.0);  // returns at once once stopped
  }
  EXPECT_TRUE(r.get().empty());
  {
    ServiceWorker w("test", ServiceClock::Lockstep);
    w.schedule(5.0, [&] { r.add("drained"); });
    // No sync is made here: draining runs the task although the clock never reached its 5.0 s.
    w.drainAndStop();
  }
  EXPECT_EQ(r.get(), (std::vector<std::string>{"drained"}));
}

TEST(ServiceWorker, RealTimeRunsWithoutSyncsOnItsOwnThread) {
  ServiceWorker w("test", ServiceClock::RealTime);
  std::promise<std::thread::id> ran;
  auto f = ran.get_future();
  w.schedule(0.01, [&] { ran.set_value(std::this_thread::get_id()); });
  // The 10 s are only an upper limit for a slow machine; the wait ends as soon as the task sets
  // the promise.
  ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_NE(f.get(), std::this_thread::get_id());
  EXPECT_GE(w.now(), 0.01);
}

TEST(ServiceWorker, ManyThreadsMayScheduleAtOnce) {
  ServiceWorker w("test", ServiceClock::Lockstep);
  std::atomic<int> count{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) w.run([&] { ++count; });
    });
  for (auto& t : threads) t.join();
  // All four threads are joined first, so their 4 x 100 tasks are queued and this one sync must
  // run them all.
  w.sync(0.0);
  EXPECT_EQ(count.load(), 400);
}

}  // namespace
