// Lifecycle and frame phases (engine rules 1, 2, 6).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/system.h"
#include "probe.h"

using engine::World;
using test::journal;
using test::Probe;
using Lines = std::vector<std::string>;

namespace {

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setEcho(false);
    journal().clear();
    world.time().fixedDeltaTime = 100.0f;  // no physics steps unless a test asks
  }
  World world;
};

// Records the system hooks into the same journal, to see where phases fall.
class RecordingSystem : public engine::System {
 public:
  void physicsStep(World&, float) override { journal().push_back("physics"); }
  void render(World&) override { journal().push_back("render"); }
};

TEST_F(LifecycleTest, CreatedThenStartedBeforeFirstStepThenEveryPhase) {
  world.addSystem<RecordingSystem>();
  world.createObject("A")->addComponent<Probe>();
  EXPECT_EQ(journal(), (Lines{"Probe.create", "Probe.enable"}));
  journal().clear();
  world.time().fixedDeltaTime = 0.02f;
  world.frame(0.02f);  // exactly one physics step
  EXPECT_EQ(journal(), (Lines{"Probe.start", "Probe.fixed", "physics", "Probe.update",
                              "Probe.late", "render"}));
}

TEST_F(LifecycleTest, FieldSetOnCopySeenAtStartNotAtCreation) {
  world.scenes().addTemplate("T", {{"name", "T"}, {"components", {{{"type", "Probe"}, {"value", 1}}}}});
  std::string err;
  engine::TemplateRef t(world.scenes().templateByName("T", err));
  engine::Object* copy = world.instantiate(t);
  ASSERT_NE(copy, nullptr);
  auto* p = copy->getComponent<Probe>();
  EXPECT_EQ(p->value_at_create, 1);  // complete, with data fields, when the call returns
  p->value = 7;
  world.frame(1 / 60.f);
  EXPECT_EQ(p->value_at_start, 7);
}

// Adds a probe to its own object when created, as a car adds its body.
class AddsProbe : public engine::Behaviour {
 public:
  void onCreate() override { object().addComponent<Probe>()->label = "Added"; }
};

}  // namespace

ENGINE_REGISTER(AddsProbe) {}

namespace {

// A behaviour added by another's onCreate gets each callback once, whether
// the object comes from a scene load, a copy or a first activation.
TEST_F(LifecycleTest, ABehaviourAddedAtCreationIsCreatedAndEnabledOnce) {
  world.scenes().addTemplate("T", {{"name", "T"}, {"components", {{{"type", "AddsProbe"}}}}});
  world.scenes().addTemplate("Off", {{"name", "Off"}, {"active", false}, {"components", {{{"type", "AddsProbe"}}}}});
  world.scenes().addScene("S", {{"objects", {{{"name", "Loaded"}, {"components", {{{"type", "AddsProbe"}}}}}}}});
  std::string err;
  for (const char* how : {"load", "copy", "first activation"}) {
    SCOPED_TRACE(how);
    journal().clear();
    engine::Object* o = nullptr;
    if (std::string(how) == "load") {
      ASSERT_TRUE(world.loadSceneNow("S"));
      o = world.find("Loaded");
    } else if (std::string(how) == "copy") {
      o = world.instantiate(engine::TemplateRef(world.scenes().templateByName("T", err)));
    } else {
      o = world.instantiate(engine::TemplateRef(world.scenes().templateByName("Off", err)));
      o->setActive(true);
    }
    ASSERT_NE(o, nullptr);
    // Its label is set after addComponent returns: the callbacks ran inside.
    EXPECT_EQ(journal(), (Lines{"Probe.create", "Probe.enable"}));
    ASSERT_EQ(o->getComponents<Probe>().size(), 1u);
    world.destroy(o);
    world.frame(1 / 60.f);
  }
}

TEST_F(LifecycleTest, InactiveObjectIsCreatedAtFirstActivationOnly) {
  world.scenes().addTemplate("T", {{"name", "T"}, {"active", false},
                                   {"components", {{{"type", "Probe"}, {"label", "T"}}}}});
  std::string err;
  engine::Object* o = world.instantiate(engine::TemplateRef(world.scenes().templateByName("T", err)));
  world.frame(1 / 60.f);
  EXPECT_TRUE(journal().empty());
  o->setActive(true);
  world.frame(1 / 60.f);
  o->setActive(false);
  o->setActive(true);
  EXPECT_EQ(journal(), (Lines{"T.create", "T.enable", "T.start", "T.update", "T.late",
                              "T.disable", "T.enable"}));
}

TEST_F(LifecycleTest, DeactivatingParentDisablesChildrenAndStopsTheirSteps) {
  engine::Object* parent = world.createObject("P");
  engine::Object* child = world.createObject("C", parent);
  child->addComponent<Probe>()->label = "C";
  world.frame(1 / 60.f);
  journal().clear();
  parent->setActive(false);
  world.frame(1 / 60.f);
  EXPECT_EQ(journal(), (Lines{"C.disable"}));
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
}

TEST_F(LifecycleTest, DestroyTakesEffectAtEndOfFrame) {
  engine::Object* o = world.createObject("Doomed");
  auto* p = o->addComponent<Probe>();
  p->label = "D";
  world.frame(1 / 60.f);
  journal().clear();
  engine::ObjectRef ref(o);
  world.destroy(o);
  EXPECT_EQ(world.find("Doomed"), o);  // still there during the frame
  world.frame(1 / 60.f);
  EXPECT_EQ(journal(), (Lines{"D.update", "D.late", "D.disable", "D.destroy"}));
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(world.find("Doomed"), nullptr);
}

TEST_F(LifecycleTest, DelayedDestroyCountsGameTime) {
  engine::ObjectRef o(world.createObject("Later"));
  world.destroy(o.get(), 0.5f);
  world.time().timeScale = 0.0f;
  for (int i = 0; i < 60; ++i) world.frame(1 / 60.f);
  EXPECT_TRUE(o);  // no game time passed
  world.time().timeScale = 1.0f;
  for (int i = 0; i < 29; ++i) world.frame(1 / 60.f);
  EXPECT_TRUE(o);
  for (int i = 0; i < 2; ++i) world.frame(1 / 60.f);
  EXPECT_FALSE(o);
}

// A behaviour that, during its update, creates and destroys others: the
// lists being walked must not change under the walk.
class Spawner : public engine::Behaviour {
 public:
  engine::ObjectRef victim;
  void update() override {
    auto* p = world().createObject("Spawned")->addComponent<Probe>();
    p->label = "S";
    if (auto* v = victim.get()) world().destroy(v);
    setEnabled(false);
  }
};

TEST_F(LifecycleTest, ChangesDuringAPhaseApplyAfterTheWalk) {
  auto* victim = world.createObject("V")->addComponent<Probe>();
  victim->label = "V";
  auto* s = world.createObject("Spawner")->addComponent<Spawner>();
  s->victim = engine::ObjectRef(victim->gameObject());
  world.frame(1 / 60.f);
  world.frame(1 / 60.f);
  // The spawned probe starts at the next phase: not updated in its frame of
  // birth but in the late phase, and the victim is gone after frame 1.
  const Lines& j = journal();
  EXPECT_EQ(std::count(j.begin(), j.end(), "V.destroy"), 1);
  EXPECT_EQ(std::count(j.begin(), j.end(), "S.start"), 1);
  EXPECT_EQ(std::count(j.begin(), j.end(), "S.update"), 1);  // frame 2 only
}

TEST_F(LifecycleTest, OnlyBehavioursWithStepsAreWalked) {
  for (int i = 0; i < 100; ++i) world.createObject("idle")->addComponent<test::Idle>();
  auto* p = world.createObject("busy")->addComponent<Probe>();
  world.frame(1 / 60.f);
  EXPECT_TRUE(p->started());
  // Disabling and re-enabling keeps one entry (no double update).
  p->setEnabled(false);
  p->setEnabled(true);
  journal().clear();
  world.frame(1 / 60.f);
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "Probe.update"), 1);
}

// Adds a probe to its child when created, as a rig completes the parts
// below it (a wheel collider on a wheel) while the scene loads.
class RigsChild : public engine::Behaviour {
 public:
  void onCreate() override {
    if (engine::Object* wheel = object().findChild("Wheel")) wheel->addComponent<Probe>()->label = "Added";
  }
};
ENGINE_REGISTER(RigsChild) {}

TEST_F(LifecycleTest, ABehaviourAddedToAnotherObjectOfTheSameLoadIsEnabledOnce) {
  // The child is created after its parent in the same walk: by then the
  // probe added to it has had its callbacks from attach.
  const nlohmann::json rigged = {{"name", "Rigged"},
                                 {"components", {{{"type", "RigsChild"}}}},
                                 {"children", {{{"name", "Wheel"}, {"components", {{{"type", "Probe"}, {"label", "Own"}}}}}}}};
  world.scenes().addScene("S", {{"objects", {rigged}}});
  ASSERT_TRUE(world.loadSceneNow("S"));
  world.frame(1 / 60.f);
  const Lines& j = journal();
  for (const char* call : {"Probe.create", "Probe.enable", "Added.start", "Own.create", "Own.enable", "Own.start"})
    EXPECT_EQ(std::count(j.begin(), j.end(), call), 1) << call;
  EXPECT_EQ(world.find("Wheel")->getComponents<Probe>().size(), 2u);
}

TEST_F(LifecycleTest, ApplicationPauseReachesActiveBehaviours) {
  world.createObject("A")->addComponent<Probe>()->label = "A";
  engine::Object* off = world.createObject("B");
  off->addComponent<Probe>()->label = "B";
  off->setActive(false);
  journal().clear();
  world.applicationPause(true);
  world.applicationPause(false);
  EXPECT_EQ(journal(), (Lines{"A.pause", "A.resume"}));
}

}  // namespace

namespace {

TEST(BehaviourDestroyTest, DestroyingOneBehaviourKeepsItsObject) {
  engine::Log::setEcho(false);
  journal().clear();
  World world;
  world.time().fixedDeltaTime = 100.0f;
  engine::Object* o = world.createObject("Keep");
  auto* gone = o->addComponent<Probe>();
  gone->label = "Gone";
  auto* stays = o->addComponent<Probe>();
  stays->label = "Stays";
  world.frame(1 / 60.f);
  journal().clear();
  engine::Handle<Probe> handle(gone);
  world.destroy(gone);
  world.frame(1 / 60.f);
  world.frame(1 / 60.f);
  EXPECT_EQ(journal(), (Lines{"Gone.update", "Stays.update", "Gone.late", "Stays.late", "Gone.disable",
                              "Gone.destroy", "Stays.update", "Stays.late"}));
  EXPECT_FALSE(handle);
  EXPECT_EQ(o->getComponent<Probe>(), stays);
  EXPECT_EQ(world.find("Keep"), o);
}

}  // namespace
