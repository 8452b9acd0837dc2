// Scene data, templates, scene loads, finding and messages (rules 5-8).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_library.h"
#include "probe.h"

using engine::Object;
using engine::World;
using json = nlohmann::json;
using test::Probe;

namespace {

// Has one member for each kind of value the scene data tests write: object and component
// references, a template, a list, a vector, a colour and plain values. The defaults differ from
// the data in scene "Good", so a field the loader skipped shows up in the checks.
class Wired : public engine::Behaviour {
 public:
  engine::ObjectRef target;
  engine::Handle<Probe> probe;
  engine::TemplateRef prefab;
  std::vector<engine::ObjectRef> list;
  engine::Vec3 offset{0.0f};
  engine::Color tint;
  bool flag = false;
  float speed = 0;
  std::string word;
};

// The strings here are the JSON keys a component entry uses. A key that matches no registered
// field makes the whole load fail, so renaming one means changing the scene data too.
ENGINE_REGISTER(Wired) {
  t.field("target", &Wired::target);
  t.field("probe", &Wired::probe);
  t.field("prefab", &Wired::prefab);
  t.field("list", &Wired::list);
  t.field("offset", &Wired::offset);
  t.field("tint", &Wired::tint);
  t.field("flag", &Wired::flag);
  t.field("speed", &Wired::speed);
  t.field("word", &Wired::word);
}

// Builds the JSON for one scene object. Components and children default to explicit empty arrays,
// so both keys are present even when a caller gives only a name.
json obj(std::string name, json components = json::array(), json children = json::array()) {
  return {{"name", name}, {"components", components}, {"children", children}};
}

// The log and the journal are shared by the whole process, not held by the World, so SetUp empties
// both before a test counts or searches their lines.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setEcho(false);
    engine::Log::clear();
    test::journal().clear();
    SetUpScenes(world);
  }
  // Static and given the world as a parameter, so that a test which needs other WorldOptions can
  // fill its own World with the same scenes.
  static void SetUpScenes(World& world) {
    // "Good" is a Root with a Probe and a Child with a Wired. The references are paths from the
    // top of the scene: "Root" is the parent, and "Root/Child" is the very object that holds the
    // list. The template "Local" travels in the same document, beside the objects.
    world.scenes().addScene("Good", {{"objects", json::array({obj(
        "Root", json::array({{{"type", "Probe"}, {"label", "root"}}}),
        json::array({obj("Child", json::array({{{"type", "Wired"}, {"target", "Root"},
                                               {"probe", "Root"}, {"offset", {1, 2, 3}},
                                               {"tint", "#ff000080"}, {"flag", true},
                                               {"speed", 2.5}, {"word", "hi"},
                                               {"list", {"Root", "Root/Child"}},
                                               {"prefab", "Local"}}}))}))}),
        }, {"templates", {{"Local", obj("Local")}}}});
    world.scenes().addScene("Other", {{"objects", json::array({obj("OtherRoot")})}});
  }
  World world;
};

TEST_F(SceneTest, FieldsOfEveryKindAreSetFromData) {
  ASSERT_TRUE(world.loadSceneNow("Good"));
  Object* child = world.find("Child");
  ASSERT_NE(child, nullptr);
  auto* w = child->getComponent<Wired>();
  EXPECT_EQ(w->target.get(), world.find("Root"));
  // The data names only the object "Root"; the handle's type, Probe, picks the component on it.
  EXPECT_EQ(w->probe.get(), world.find("Root")->getComponent<Probe>());
  EXPECT_EQ(w->offset, engine::Vec3(1, 2, 3));
  EXPECT_FLOAT_EQ(w->tint.r, 1.0f);
  // The last two hex digits of #ff000080 are the alpha: 0x80 is 128, so 128 / 255, about 0.502.
  EXPECT_NEAR(w->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_TRUE(w->flag);
  EXPECT_FLOAT_EQ(w->speed, 2.5f);
  EXPECT_EQ(w->word, "hi");
  ASSERT_EQ(w->list.size(), 2u);
  // A path may lead back to the object that holds the field.
  EXPECT_EQ(w->list[1].get(), child);
  EXPECT_EQ(w->prefab.name(), "Local");
  EXPECT_NE(world.instantiate(w->prefab), nullptr);
}

TEST_F(SceneTest, BadSceneDataStopsTheLoadWithOneErrorAndKeepsThePreviousScene) {
  struct Case {
    const char* what;
    json document;
    std::string expect;  // in the error line
  };
  auto scene = [](json o) { return json{{"objects", json::array({o})}}; };
  const Case cases[] = {
      {"unknown component", scene(obj("A", {{{"type", "Nope"}}})), "unknown component type 'Nope'"},
      {"unknown field", scene(obj("A", {{{"type", "Probe"}, {"valu", 1}}})), "field 'Probe.valu'"},
      {"wrong type", scene(obj("A", {{{"type", "Probe"}, {"value", "one"}}})), "expected an int"},
      {"dangling reference", scene(obj("A", {{{"type", "Wired"}, {"target", "A/Missing"}}})),
       "dangling reference"},
      {"wrong component", scene(obj("A", {{{"type", "Wired"}, {"probe", "A"}}})),
       "no component reference"},
      {"missing template", scene(obj("A", {{{"type", "Wired"}, {"prefab", "Ghost"}}})),
       "template 'Ghost' not found"},
      {"path in a name", scene(obj("A", {{{"type", "Wired"}, {"prefab", "../../etc/passwd"}}})),
       "not a valid template name"},
      {"unknown object key", scene({{"name", "A"}, {"colour", 1}}), "unknown key 'colour'"},
      {"bad nested object", scene(obj("A", json::array(), json::array({obj("B", {{{"type", "Probe"}, {"value", true}}})}))),
       "object 'A/B'"},
  };
  // Gives every refused load below a scene to leave in place.
  ASSERT_TRUE(world.loadSceneNow("Other"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The check for exactly one error must count this case alone, without the lines of the cases
    // before it.
    engine::Log::clear();
    // The name "Bad" is used again in each round. The expected text differs from case to case, so
    // the load has to read the document added last.
    world.scenes().addScene("Bad", c.document);
    EXPECT_FALSE(world.loadSceneNow("Bad"));
    EXPECT_EQ(engine::Log::count(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error, c.expect))
        << (engine::Log::lines().empty() ? "" : engine::Log::lines().back().text);
    // A scene added from memory has no file name, so the error gives its source in this form.
    EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error, "<scene Bad>"));
    EXPECT_EQ(world.sceneName(), "Other");
    EXPECT_NE(world.find("OtherRoot"), nullptr);
    // The cases name their object "A", so finding one here would mean that a half-built scene was
    // left behind.
    EXPECT_EQ(world.find("A"), nullptr);
  }
}

TEST_F(SceneTest, FilesOnDiskAreFoundByNameAndSyntaxErrorsNameTheFile) {
  // The process id keeps test runs that go on at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("scene_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "scenes");
  std::filesystem::create_directories(dir / "templates");
  // The stream is a temporary: it closes at the end of the statement, so the text is on disk
  // before a load reads it.
  std::ofstream(dir / "scenes" / "Disk.json") << R"({"objects": [{"name": "FromDisk",
      "components": [{"type": "Wired", "prefab": "Panel"}]}]})";
  std::ofstream(dir / "templates" / "Panel.json") << R"({"name": "Panel", "children": [{"name": "Inner"}]})";
  // Cut off in the middle of an object, so it fails in the JSON parser, before any rule about
  // scene content applies.
  std::ofstream(dir / "scenes" / "Broken.json") << R"({"objects": [{"name": )";
  engine::WorldOptions options;
  // Goes into the options before the World is built from them. Scenes are then found as
  // scenes/<name>.json and templates as templates/<name>.json below this directory.
  options.assets_dir = dir;
  World w(options);
  ASSERT_TRUE(w.loadSceneNow("Disk"));
  auto* wired = w.find("FromDisk")->getComponent<Wired>();
  Object* panel = w.instantiate(wired->prefab);
  ASSERT_NE(panel, nullptr);
  EXPECT_NE(panel->findChild("Inner"), nullptr);  // complete when the call returns
  EXPECT_FALSE(w.loadSceneNow("Broken"));
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error, "Broken.json"));
  EXPECT_FALSE(w.loadSceneNow("Absent"));
  // Neither the broken file nor the absent one has displaced the scene loaded first.
  EXPECT_EQ(w.sceneName(), "Disk");
  std::filesystem::remove_all(dir);
}

TEST_F(SceneTest, SynchronousLoadReplacesTheSceneBeforeTheNextFrame) {
  ASSERT_TRUE(world.loadSceneNow("Good"));
  world.loadScene("Other");
  // loadScene only leaves a request. "Good" stays current until frame() runs, and one frame is
  // enough for the swap.
  EXPECT_EQ(world.sceneName(), "Good");
  world.frame(1 / 60.f);
  EXPECT_EQ(world.sceneName(), "Other");
  EXPECT_EQ(world.find("Root"), nullptr);
  EXPECT_NE(world.find("OtherRoot"), nullptr);
}

TEST_F(SceneTest, PersistentObjectsSurviveEveryLoad) {
  ASSERT_TRUE(world.loadSceneNow("Good"));
  Object* keeper = world.createObject("Keeper");
  keeper->addComponent<Probe>()->label = "K";
  // Without this the object would go away with "Good", the scene it was created in.
  world.dontDestroyOnLoad(keeper);
  for (const char* s : {"Other", "Good", "Other"}) {
    world.loadScene(s);
    world.frame(1 / 60.f);
    // Compares pointers: it must be the same object, not a new one with the same name.
    EXPECT_EQ(world.find("Keeper"), keeper);
  }
  const auto& j = test::journal();
  EXPECT_EQ(std::count(j.begin(), j.end(), "K.destroy"), 0);
  // "Good" is loaded twice, before the loop and in its second round, and replaced twice, in the
  // first and third. Its root is therefore destroyed twice, while the keeper is not destroyed at
  // all.
  EXPECT_EQ(std::count(j.begin(), j.end(), "root.destroy"), 2);
}

TEST_F(SceneTest, AsynchronousLoadKeepsTheCurrentSceneRunningUntilReady) {
  engine::WorldOptions free_running;
  // With deterministic loads off, frames go on while a scene is still being read. The test needs
  // this, since its generator does not return until released.
  free_running.deterministic_loads = false;
  engine::World world(free_running);
  SetUpScenes(world);
  std::atomic<bool> release{false};
  // Stands in for a slow read. The flag is atomic because the test thread sets it while the reader
  // thread polls it.
  world.scenes().addGenerator("Slow", [&] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return json{{"objects", json::array({obj("SlowRoot")})}};
  });
  ASSERT_TRUE(world.loadSceneNow("Good"));
  auto* p = world.find("Root")->getComponent<Probe>();
  world.loadSceneAsync("Slow");
  world.loadSceneAsync("Other");  // served after Slow
  for (int i = 0; i < 5; ++i) world.frame(1 / 60.f);
  EXPECT_EQ(world.sceneName(), "Good");
  // The old scene got its update in each of the five frames, though two loads were waiting.
  EXPECT_EQ(std::count(test::journal().begin(), test::journal().end(), "root.update"), 5);
  (void)p;
  release = true;
  // Frames until the reader thread is done; a loaded machine may take a
  // while, so the bound is generous (a hang fails, slowness does not).
  auto frameUntil = [&](const char* scene) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (world.sceneName() != scene && std::chrono::steady_clock::now() < deadline) {
      world.frame(1 / 60.f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  // The loop ends at the first frame that shows "Slow". If both waiting scenes were swapped in
  // during one frame, this name would never be seen and the wait would run to its deadline.
  frameUntil("Slow");
  EXPECT_EQ(world.sceneName(), "Slow");
  frameUntil("Other");  // served after Slow, one replacement per frame
  EXPECT_EQ(world.sceneName(), "Other");
}

TEST_F(SceneTest, FindSeesActiveObjectsOnlyAndFollowsRenames) {
  Object* a = world.createObject("Name");
  Object* b = world.createObject("Name");
  a->setActive(false);
  // Both objects have this name. The first one made is inactive, so the search passes over it.
  EXPECT_EQ(world.find("Name"), b);
  b->setName("Renamed");
  // The rename takes b out of the old name, and a still has it but is inactive, so nothing is
  // found.
  EXPECT_EQ(world.find("Name"), nullptr);
  EXPECT_EQ(world.find("Renamed"), b);
  b->setTag("Bullet");
  EXPECT_EQ(world.findWithTag("Bullet"), b);
  b->addComponent<Probe>();
  EXPECT_EQ(world.findObjectOfType<Probe>(), b->getComponent<Probe>());
  b->setActive(false);
  EXPECT_EQ(world.findWithTag("Bullet"), nullptr);
  EXPECT_EQ(world.findObjectOfType<Probe>(), nullptr);
}

TEST_F(SceneTest, MessagesReachEveryBehaviourOfTheTarget) {
  Object* o = world.createObject("Target");
  auto* p1 = o->addComponent<Probe>();
  auto* p2 = o->addComponent<Probe>();
  o->addComponent<test::Idle>();
  EXPECT_TRUE(o->sendMessage("Ping"));
  // A message that stopped at its first receiver would give 1 here.
  EXPECT_EQ(p1->received + p2->received, 2);
  EXPECT_TRUE(o->sendMessage("Take", 2.5f, engine::MessageMode::Optional));
  EXPECT_FLOAT_EQ(p1->last_arg, 2.5f);
  EXPECT_TRUE(o->sendMessage("Take", 3, engine::MessageMode::Optional));  // int -> float
  EXPECT_FLOAT_EQ(p2->last_arg, 3.0f);

  engine::Log::clear();
  // Both modes return false when no behaviour takes the message; only Required also writes an
  // error line.
  EXPECT_FALSE(o->sendMessage("Missing", {}, engine::MessageMode::Optional));
  EXPECT_EQ(engine::Log::count(engine::LogLevel::Error), 0u);
  EXPECT_FALSE(o->sendMessage("Missing", {}, engine::MessageMode::Required));
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error, "Missing"));
}

TEST_F(SceneTest, ReparentingKeepsTheWorldPose) {
  Object* a = world.createObject("A");
  a->setPosition({10, 0, 0});
  a->setRotation(engine::eulerDegrees({0, 90, 0}));
  a->setLocalScale({2, 2, 2});
  Object* b = world.createObject("B");
  b->setPosition({1, 2, 3});
  b->setRotation(engine::eulerDegrees({0, 30, 0}));
  // setParent works out a new local pose from the parent's position, rotation and scale, so that
  // the world pose stays as it was.
  b->setParent(a);
  EXPECT_NEAR(glm::distance(b->position(), engine::Vec3(1, 2, 3)), 0, 1e-4);
  // q and -q are the same rotation, so the dot product may be 1 or -1; hence the absolute value.
  EXPECT_NEAR(std::abs(glm::dot(b->rotation(), engine::eulerDegrees({0, 30, 0}))), 1, 1e-5);
  a->setPosition({0, 0, 0});  // the child follows
  // The parent moved by -10 along x, so the child goes from 1 to -9 and keeps its y and z.
  EXPECT_NEAR(glm::distance(b->position(), engine::Vec3(-9, 2, 3)), 0, 1e-4);
  // b is already below a, so the call is refused and returns false.
  EXPECT_FALSE(a->setParent(b));  // no cycles
  b->setParent(nullptr);
  EXPECT_NEAR(glm::distance(b->position(), engine::Vec3(-9, 2, 3)), 0, 1e-4);
}

}  // namespace
