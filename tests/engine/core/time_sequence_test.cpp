// Time, timed sequences, delayed calls and posted callbacks (rules 2, 3, 4, 11).
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scheduler.h"
#include "engine/core/system.h"
#include "probe.h"

using engine::Sequence;
using engine::World;
using test::journal;
using Lines = std::vector<std::string>;

namespace {

// Counts its calls. last_dt starts at -1, so a frame time of 0 can be told from no update at all.
class Stepper : public engine::Behaviour {
 public:
  int updates = 0, fixed = 0;
  float last_dt = -1;
  void update() override { ++updates, last_dt = time().deltaTime; }
  void fixedUpdate() override { ++fixed; }
};

// Holds the sequences under test. Each leaves its mark in steps, fired or the journal only after
// its wait, so a test can tell a resumed sequence from a stopped one.
class Timed : public engine::Behaviour {
 public:
  double resumed_at = -1;
  int steps = 0;
  bool flag = false;
  int fired = 0;

  Sequence WaitThenMark(float s) {
    co_await engine::wait(s);
    resumed_at = world().time().time;
    ++steps;
  }
  Sequence Outer() {
    journal().push_back("outer.begin");
    co_await Inner();
    journal().push_back("outer.end");
  }
  Sequence Inner() {
    journal().push_back("inner.begin");
    co_await engine::wait(0.1f);
    journal().push_back("inner.end");
  }
  Sequence AtEndOfFrame() {
    co_await engine::endOfFrame();
    journal().push_back("end-of-frame");
  }
  Sequence UntilFlag() {
    co_await engine::waitUntil([this] { return flag; });
    ++steps;
  }
  Sequence DeactivateSelf() {
    // Moves the deactivation into a later frame, where the sequence is being resumed, instead of
    // inside startSequence.
    co_await engine::nextFrame();
    object().setActive(false);
    co_await engine::nextFrame();
    ++steps;  // never reached
  }
  void Fire() { ++fired; }
};

// Delayed calls look methods up by this name.
ENGINE_REGISTER(Timed) { t.method("Fire", &Timed::Fire); }

class RenderMark : public engine::System {
 public:
  void render(World&) override { journal().push_back("render"); }
};

class TimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setEcho(false);
    engine::Log::clear();
    journal().clear();
  }
  // Rounds to whole frames: 0.25 s at 1/60 s is 15 frames, and 0.55 s is 33.
  void run(float seconds, float dt = 1 / 60.f) {
    for (int i = 0, n = int(seconds / dt + 0.5f); i < n; ++i) world.frame(dt);
  }
  World world;
};

TEST_F(TimeTest, FixedStepsFollowScaledTimeAndStopAtScaleZero) {
  auto* s = world.createObject("S")->addComponent<Stepper>();
  run(1.0f);
  EXPECT_EQ(s->updates, 60);
  // 1 s / 0.02 s is 50; rounding of the summed frame times may shift one step across the end.
  EXPECT_NEAR(s->fixed, 50, 1);  // 0.02 s steps
  world.time().timeScale = 0.0f;
  const int fixed_before = s->fixed;
  run(1.0f);
  EXPECT_EQ(s->fixed, fixed_before);
  EXPECT_EQ(s->updates, 120);  // frames still run...
  EXPECT_EQ(s->last_dt, 0.0f);  // ...with frame time 0
  world.time().timeScale = 0.5f;
  world.time().fixedDeltaTime = 0.01f;  // changed at run time
  run(1.0f);
  // 1 s at half scale is 0.5 s of game time, and 0.5 / 0.01 is 50 steps.
  EXPECT_NEAR(s->fixed - fixed_before, 50, 1);
}

TEST_F(TimeTest, WaitsCountScaledTime) {
  auto* t = world.createObject("T")->addComponent<Timed>();
  t->startSequence(t->WaitThenMark(0.2f), "WaitThenMark");
  // Game time now stands still, so the second of frames that follows uses up none of the 0.2 s
  // wait.
  world.time().timeScale = 0.0f;
  run(1.0f);
  EXPECT_EQ(t->steps, 0);
  world.time().timeScale = 1.0f;
  run(0.25f);
  EXPECT_EQ(t->steps, 1);
  EXPECT_GE(t->resumed_at, 0.2 - 1e-6);
  // A wait ends on a frame, so it may overshoot by up to one frame.
  EXPECT_LT(t->resumed_at, 0.2 + 1 / 60.0 + 1e-6);
}

TEST_F(TimeTest, ZeroWaitResumesNextFrame) {
  auto* t = world.createObject("T")->addComponent<Timed>();
  t->startSequence(t->WaitThenMark(0.0f));
  // startSequence runs the body up to its first wait, and even a wait of zero suspends it.
  EXPECT_EQ(t->steps, 0);
  world.frame(1 / 60.f);
  EXPECT_EQ(t->steps, 1);
}

TEST_F(TimeTest, NestedSequenceRunsInsideTheOuterOne) {
  auto* t = world.createObject("T")->addComponent<Timed>();
  t->startSequence(t->Outer());
  // Starting the outer sequence goes straight on into the inner one, up to the first timed wait.
  EXPECT_EQ(journal(), (Lines{"outer.begin", "inner.begin"}));
  run(0.2f);
  EXPECT_EQ(journal(), (Lines{"outer.begin", "inner.begin", "inner.end", "outer.end"}));
  EXPECT_EQ(t->runningSequences(), 0);
}

TEST_F(TimeTest, EndOfFrameWaitResumesAfterRendering) {
  world.addSystem<RenderMark>();
  auto* t = world.createObject("T")->addComponent<Timed>();
  t->startSequence(t->AtEndOfFrame());
  world.frame(1 / 60.f);
  EXPECT_EQ(journal(), (Lines{"render", "end-of-frame"}));
}

TEST_F(TimeTest, SequencesStopOnDeactivationNotOnDisable) {
  auto* t = world.createObject("T")->addComponent<Timed>();
  t->startSequence(t->UntilFlag());
  t->setEnabled(false);
  t->flag = true;
  world.frame(1 / 60.f);
  EXPECT_EQ(t->steps, 1);  // a disabled behaviour's sequence goes on

  t->setEnabled(true);
  t->flag = false;
  t->startSequence(t->UntilFlag());
  t->object().setActive(false);
  t->flag = true;
  // The flag is already set when the object comes back, so a sequence that had only been paused
  // would now finish and make steps 2.
  t->object().setActive(true);
  run(0.1f);
  EXPECT_EQ(t->steps, 1);  // stopped for good by the deactivation
}

TEST_F(TimeTest, SequenceThatDeactivatesItsObjectStopsCleanly) {
  auto* t = world.createObject("T")->addComponent<Timed>();
  t->startSequence(t->DeactivateSelf());
  run(0.1f);
  EXPECT_EQ(t->steps, 0);
  EXPECT_EQ(t->runningSequences(), 0);
}

TEST_F(TimeTest, DestroyStopsSequencesAndDelayedCalls) {
  auto* t = world.createObject("T")->addComponent<Timed>();
  t->startSequence(t->WaitThenMark(0.1f));
  t->invoke("Fire", 0.1f);
  world.destroy(t->gameObject());
  run(0.5f);
  // The run goes well past the 0.1 s at which both were due. These counts cover the whole world,
  // so nothing may be left over for the destroyed object.
  EXPECT_EQ(world.sequences().size(), 0u);
  EXPECT_EQ(world.delayedCalls().size(), 0u);
}

TEST_F(TimeTest, DelayedCallsByNameSurviveDeactivation) {
  auto* t = world.createObject("T")->addComponent<Timed>();
  t->invoke("Fire", 0.5f);
  EXPECT_TRUE(t->isInvoking("Fire"));
  // Unlike a sequence, a delayed call stays pending and fires while its object is inactive.
  t->object().setActive(false);
  run(0.6f);
  EXPECT_EQ(t->fired, 1);
  EXPECT_FALSE(t->isInvoking("Fire"));

  t->object().setActive(true);
  t->invokeRepeating("Fire", 0.1f, 0.1f);
  run(0.55f);
  // First call after 0.1 s, then every 0.1 s: 0.1 to 0.5 fit into 0.55 s, which makes five on top
  // of the earlier one.
  EXPECT_EQ(t->fired, 1 + 5);
  t->cancelInvoke("Fire");
  run(0.5f);
  EXPECT_EQ(t->fired, 6);
}

TEST_F(TimeTest, DelayedCallToAnUnknownMethodIsAnErrorLine) {
  auto* t = world.createObject("T")->addComponent<Timed>();
  t->invoke("NoSuchMethod", 0.0f);
  // The delay is 0, so the call is due by this frame.
  world.frame(1 / 60.f);
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error, "NoSuchMethod"));
}

TEST_F(TimeTest, PostedCallbacksRunOnTheGameThreadAtTheNextFrame) {
  const auto game_thread = std::this_thread::get_id();
  std::thread::id ran_on;
  int ran = 0;
  std::thread other([&] {
    world.post([&] {
      ran_on = std::this_thread::get_id();
      ++ran;
    });
  });
  // After the join the callback is queued but has not run. The posting thread has ended, so the
  // plain variables can be read without a lock.
  other.join();
  EXPECT_EQ(ran, 0);
  world.frame(1 / 60.f);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(ran_on, game_thread);
}

}  // namespace
