// World rules beyond the lifecycle: finding by type sees subclasses, scene
// replacements asked for inside a frame wait for its end, every load resets
// the time scales, look rotations keep their rotation without a direction,
// and objects hidden from listings stay out of them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/trace.h"
#include "probe.h"

using engine::Object;
using engine::World;
using json = nlohmann::json;
using test::journal;
using Lines = std::vector<std::string>;

namespace {

// An interface element family: the base has looks, subclasses change them.
class Element : public engine::Behaviour {
 public:
  virtual std::string looks() const { return "plain"; }
};
class Button : public Element {
 public:
  std::string looks() const override { return "button"; }
};
class FancyButton : public Button {
 public:
  std::string looks() const override { return "fancy"; }
};
// Not a behaviour: found through the behaviours that implement it.
class Tappable {
 public:
  virtual ~Tappable() = default;
};
class TapButton : public Button, public Tappable {};

class WorldRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setEcho(false);
    engine::Log::clear();
    journal().clear();
  }
  World world;
};

std::vector<std::string> looksOf(const std::vector<Element*>& elements) {
  std::vector<std::string> out;
  for (Element* e : elements) out.push_back(e->looks());
  return out;
}

TEST_F(WorldRulesTest, FindingByTypeSeesSubclassesAsGetComponentDoes) {
  world.createObject("Plain")->addComponent<Element>();
  // Queried before any subclass exists: the answer must grow with new types.
  EXPECT_EQ(looksOf(world.findObjectsOfType<Element>()), (Lines{"plain"}));
  EXPECT_EQ(world.findObjectOfType<Button>(), nullptr);

  Object* fancy = world.createObject("Fancy");
  auto* f = fancy->addComponent<FancyButton>();
  Object* tap = world.createObject("Tap");
  auto* t = tap->addComponent<TapButton>();
  EXPECT_EQ(looksOf(world.findObjectsOfType<Element>()), (Lines{"plain", "fancy", "button"}));
  EXPECT_EQ(world.findObjectOfType<Button>(), f);
  EXPECT_EQ(fancy->getComponent<Button>(), f);  // the same answer as getComponent
  EXPECT_EQ(world.findObjectOfType<FancyButton>(), f);
  EXPECT_EQ(world.findObjectOfType<Tappable>(), static_cast<Tappable*>(t));
  EXPECT_EQ(world.findObjectsOfType<Tappable>().size(), 1u);

  // Active and enabled ones only.
  fancy->setActive(false);
  EXPECT_EQ(world.findObjectOfType<Button>(), t);
  t->setEnabled(false);
  EXPECT_EQ(world.findObjectOfType<Button>(), nullptr);
  EXPECT_EQ(looksOf(world.findObjectsOfType<Element>()), (Lines{"plain"}));

  // A type whose every behaviour went away and came back is found again.
  world.destroy(fancy);
  world.destroy(tap);
  world.frame(1 / 60.f);
  EXPECT_EQ(world.findObjectOfType<Button>(), nullptr);
  auto* again = world.createObject("Again")->addComponent<FancyButton>();
  EXPECT_EQ(world.findObjectOfType<Element>()->looks(), "plain");
  EXPECT_EQ(world.findObjectOfType<Button>(), again);
}

// Asks for another scene from its per-frame step and notes what it sees.
class Switcher : public engine::Behaviour {
 public:
  std::string target = "B";
  bool asked = false;
  void update() override {
    if (asked) return;
    asked = true;
    const bool ok = world().loadSceneNow(target);
    journal().push_back(std::string("switch.update ") + (ok ? "true" : "false"));
  }
  void lateUpdate() override { journal().push_back("switch.late " + world().sceneName()); }
};

ENGINE_REGISTER(Switcher) { t.field("target", &Switcher::target); }

TEST_F(WorldRulesTest, SceneReplacementAskedInsideAFrameWaitsForItsEnd) {
  struct Case {
    const char* target;
    Lines expect;  // the journal of the frame in which it is asked
    const char* scene_after;
  };
  const Case cases[] = {
      {"B",
       {"a.start", "a.update", "switch.update true", "a.late", "switch.late A", "a.disable",
        "a.destroy", "b.create", "b.enable"},
       "B"},
      // A bad file is refused at once; the scene stays.
      {"Missing",
       {"a.start", "a.update", "switch.update false", "a.late", "switch.late A"},
       "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    World w;
    w.time().fixedDeltaTime = 100.0f;
    auto object = [](const char* name, json component) {
      return json{{"name", name}, {"components", json::array({component})}};
    };
    w.scenes().addScene("A", {{"objects", json::array({
                                              object("P", {{"type", "Probe"}, {"label", "a"}}),
                                              object("S", {{"type", "Switcher"}, {"target", c.target}}),
                                          })}});
    w.scenes().addScene("B", {{"objects", json::array({object("Q", {{"type", "Probe"}, {"label", "b"}})})}});
    ASSERT_TRUE(w.loadSceneNow("A"));
    journal().clear();
    w.frame(1 / 60.f);
    EXPECT_EQ(journal(), c.expect);
    EXPECT_EQ(w.sceneName(), c.scene_after);
    EXPECT_FALSE(w.sceneLoadPending());
    journal().clear();
  }
}

TEST_F(WorldRulesTest, EverySceneLoadResetsTimeScaleAndFixedStep) {
  world.scenes().addScene("Slow", {{"objects", json::array({{{"name", "Thing"}}})}});
  Object* keeper = world.createObject("Keeper");
  world.dontDestroyOnLoad(keeper);
  enum class Kind { Now, Sync, Async };
  for (Kind kind : {Kind::Now, Kind::Sync, Kind::Async}) {
    SCOPED_TRACE(int(kind));
    // As a camera slow motion leaves it when its restoring call dies.
    world.time().timeScale = 0.1f;
    world.time().fixedDeltaTime = 0.002f;
    switch (kind) {
      case Kind::Now: ASSERT_TRUE(world.loadSceneNow("Slow")); break;
      case Kind::Sync:
        world.loadScene("Slow");
        world.frame(1 / 60.f);
        break;
      case Kind::Async:
        world.loadSceneAsync("Slow");
        for (int i = 0; i < 3 && world.sceneLoadPending(); ++i) world.frame(1 / 60.f);
        break;
    }
    EXPECT_FALSE(world.sceneLoadPending());
    EXPECT_FLOAT_EQ(world.time().timeScale, 1.0f);
    EXPECT_FLOAT_EQ(world.time().fixedDeltaTime, 0.02f);
    EXPECT_EQ(world.find("Keeper"), keeper);  // persistent objects live on
  }
}

TEST_F(WorldRulesTest, LookRotationWithoutDirectionKeepsTheRotation) {
  const engine::Quat current = engine::eulerDegrees({10, 70, 0});
  for (engine::Vec3 dir : {engine::Vec3(0.0f), engine::Vec3(1e-8f, 0, 0),
                           engine::Vec3(NAN, 0, 1), engine::Vec3(INFINITY, 0, 0)}) {
    SCOPED_TRACE(dir.x);
    const engine::Quat q = engine::lookRotation(dir, engine::kUp, current);
    EXPECT_FLOAT_EQ(glm::dot(q, current), 1.0f);
  }
  // A real direction is looked along, also with an up parallel to it.
  for (engine::Vec3 dir : {engine::Vec3(1, 0, 0), engine::Vec3(0, 1, 0), engine::Vec3(0, 0, -2)}) {
    const engine::Quat q = engine::lookRotation(dir, engine::kUp, current);
    const engine::Vec3 f = q * engine::kForward;
    EXPECT_NEAR(glm::distance(f, glm::normalize(dir)), 0.0f, 1e-5f);
  }

  Object* o = world.createObject("Camera");
  o->setPosition({1, 2, 3});
  o->setRotation(current);
  o->lookAt({1, 2, 3});  // at itself
  EXPECT_NEAR(std::abs(glm::dot(o->rotation(), current)), 1.0f, 1e-6f);
  o->setRotation(engine::Quat(0, 0, 0, 0));
  o->setLocalRotation(engine::Quat(NAN, 0, 0, 0));
  EXPECT_NEAR(std::abs(glm::dot(o->rotation(), current)), 1.0f, 1e-6f);
  o->lookAt({1, 2, 10});
  EXPECT_NEAR(glm::distance(o->forward(), engine::kForward), 0.0f, 1e-5f);
}

class RecordingTrace : public engine::TraceSink {
 public:
  std::vector<std::string> lines;
  void event(std::string_view kind, const json& data) override {
    if (kind == "spawn" || kind == "remove")
      lines.push_back(std::string(kind) + " " + data.value("name", std::string()));
  }
};

TEST_F(WorldRulesTest, HiddenObjectsStayOutOfListingsButLive) {
  RecordingTrace trace;
  world.setTrace(&trace);
  world.scenes().addTemplate("Spare", {{"name", "Spare"}, {"components", {{{"type", "Probe"}, {"label", "spare"}}}}});
  std::string err;
  engine::TemplateRef spare(world.scenes().templateByName("Spare", err));

  Object* shown = world.createObject("Shown");
  Object* pool = world.createObject("Pool");
  pool->setHiddenFromListings(true);
  Object* under_pool = world.instantiate(spare, pool);
  Object* listed_copy = world.instantiate(spare);
  ASSERT_NE(under_pool, nullptr);
  ASSERT_NE(listed_copy, nullptr);

  EXPECT_EQ(world.roots(), (std::vector<Object*>{shown, listed_copy}));
  EXPECT_TRUE(pool->hiddenFromListings());
  EXPECT_TRUE(under_pool->hiddenFromListings());  // below a hidden one
  EXPECT_FALSE(listed_copy->hiddenFromListings());
  // It lives and is found like any other.
  EXPECT_EQ(world.find("Pool"), pool);
  EXPECT_EQ(world.findPath("Pool/Spare"), under_pool);
  world.frame(1 / 60.f);
  EXPECT_EQ(under_pool->getComponent<test::Probe>()->started(), true);

  world.destroy(under_pool);
  world.destroy(listed_copy);
  world.frame(1 / 60.f);
  EXPECT_EQ(trace.lines, (Lines{"spawn Spare", "remove Spare"}));  // the listed copy only

  pool->setHiddenFromListings(false);
  EXPECT_EQ(world.roots(), (std::vector<Object*>{shown, pool}));
  world.setTrace(nullptr);
}

}  // namespace

namespace {
// Makes a part of its own, a root object, and takes it down with it, as a
// ragdoll does with its limbs.
class PartOwner : public engine::Behaviour {
 public:
  engine::ObjectRef part;
  void onCreate() override { part = world().createObject("Part"); }
  void onDestroy() override {
    if (Object* p = part.get()) world().destroy(p);
  }
};
ENGINE_REGISTER(PartOwner) {}
}  // namespace

TEST_F(WorldRulesTest, ADestroyAskedDuringAnUnloadNeverHitsAnObjectMadeAfterIt) {
  // The unload frees the part right after its owner queued it; objects made
  // next take its memory, and must not be taken for it.
  World w;
  w.scenes().addScene("A", {{"objects", json::array({{{"name", "Owner"}, {"components", {{{"type", "PartOwner"}}}}}})}});
  w.scenes().addScene("B", {{"objects", json::array()}});
  ASSERT_TRUE(w.loadSceneNow("A"));
  w.frame(1 / 60.f);
  ASSERT_TRUE(w.find("Part"));
  ASSERT_TRUE(w.loadSceneNow("B"));
  std::vector<engine::ObjectRef> made;
  for (int i = 0; i < 32; ++i) made.emplace_back(w.createObject("Made_" + std::to_string(i)));
  w.frame(1 / 60.f);
  w.frame(1 / 60.f);
  for (size_t i = 0; i < made.size(); ++i) EXPECT_TRUE(made[i].get()) << "Made_" << i;
}
