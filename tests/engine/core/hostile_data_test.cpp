// Hostile scene and template data: every input gives one error line naming
// the file, where in it and which field, and the previous scene stays.
// Fixtures in hostile/ are inputs that once crashed or were misread; the
// deepest nestings are generated here rather than committed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_library.h"
#include "engine/core/world.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using engine::World;

// The members differ in what they can hold, so the same number may fit one and be refused by
// another: 1e300 is fine for mass but not for speed. The class name shows up in the expected
// errors, as in 'Hostile.count'.
class Hostile : public engine::Behaviour {
 public:
  int count = 0;
  float speed = 0;
  double mass = 0;
  engine::Vec3 offset{0.0f};
  engine::Color tint;
  std::vector<float> steps;
};

ENGINE_REGISTER(Hostile) {
  t.field("count", &Hostile::count);
  t.field("speed", &Hostile::speed);
  t.field("mass", &Hostile::mass);
  t.field("offset", &Hostile::offset);
  t.field("tint", &Hostile::tint);
  t.field("steps", &Hostile::steps);
}

// Returns the raw text, since some fixtures hold numbers that a parsed JSON value couldn't carry.
// A file that can't be opened gives an empty string here, and the case using it then fails on its
// expected text.
std::string fixture(const std::string& name) {
  std::ifstream in(fs::path(STREETHEAT_SOURCE_DIR) / "tests/engine/core/hostile" / name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reserving up front matters at the sizes used: 60000 copies of the 24-character children opening
// come to 1,440,000 characters.
std::string repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * size_t(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// `levels` objects each inside the children of the one before.
std::string deepChildren(int levels) {
  // The innermost object has no children, so there is one wrapper fewer than levels. For 2 this
  // gives {"objects":[{"name":"N","children":[{"name":"N"}]}]}.
  return R"({"objects":[)" + repeat(R"({"name":"N","children":[)", levels - 1) + R"({"name":"N"})" +
         repeat("]}", levels - 1) + "]}";
}

// Pastes fields into the text unparsed, which lets a case hold a number such as -1e400 or a long
// run of brackets. It must not be empty, because a comma comes before it.
std::string withComponent(const std::string& fields) {
  return R"({"objects":[{"name":"A","components":[{"type":"Hostile",)" + fields + "}]}]}";
}

// Gives each test its own assets folder holding one good scene, Previous, whose object Kept shows
// whether a failed load left the world alone. The process id in the folder name keeps test
// processes running at the same time apart.
class HostileDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is shared by the whole process, so lines from an earlier test would otherwise be
    // counted here.
    engine::Log::setEcho(false);
    engine::Log::clear();
    dir = fs::temp_directory_path() / ("hostile_test_" + std::to_string(::getpid()));
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "templates");
    write("scenes/Previous.json", R"({"objects":[{"name":"Kept"}]})");
  }
  void TearDown() override { fs::remove_all(dir); }
  engine::WorldOptions options() const {
    engine::WorldOptions o;
    o.assets_dir = dir;
    return o;
  }
  // The stream is a temporary, so it is flushed and closed at the end of the statement, before a
  // load opens the file.
  void write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
  fs::path dir;
};

TEST_F(HostileDataTest, EachInputGivesOneNamedErrorAndKeepsThePreviousScene) {
  struct Case {
    const char* scene;        // written to scenes/<scene>.json
    std::string text;
    std::vector<std::string> expect;  // all in the one error line
  };
  // The expected location takes two forms. Faults found while parsing give a path from the root,
  // such as /objects/0/position/0; values that parse but don't fit give the object or field name.
  // That is why 1e400, beyond a double, expects a path, while 1e39, fine as a double but above the
  // float limit of about 3.4e38, expects a field.
  const Case cases[] = {
      // Numbers beyond double range: the parser's out_of_range.
      {"NumberOverflow", fixture("scene_number_overflow.json"),
       {"NumberOverflow.json", "/objects/0/position/0", "number out of range"}},
      {"NegativeOverflow", withComponent(R"("speed": -1e400)"),
       {"NegativeOverflow.json", "/objects/0/components/0/speed", "number out of range"}},
      {"HugeInteger", withComponent(R"("count": )" + repeat("9", 400)),
       {"HugeInteger.json", "/objects/0/components/0/count", "number out of range"}},
      // Names that are not strings.
      {"NameNumber", fixture("scene_name_not_string.json"),
       {"NameNumber.json", "field 'name'", "expected a string, got an integer"}},
      {"NameNull", R"({"objects":[{"name":"P","children":[{"name":null}]}]})",
       {"NameNull.json", "object 'P', field 'name'", "got null"}},
      {"NameList", R"({"objects":[{"name":["A"]}]})", {"NameList.json", "field 'name'", "got a list"}},
      {"TypeNotString", R"({"objects":[{"name":"A","components":[{"type":5}]}]})",
       {"TypeNotString.json", "object 'A'", "\"type\" name"}},
      // Nesting far past the stack: refused while parsing.
      {"DeepChildren", deepChildren(60000),
       {"DeepChildren.json", "/objects/0/children/0/", "nested too deep"}},
      {"DeepValue", withComponent(R"("steps": )" + repeat("[", 60000) + repeat("]", 60000)),
       {"DeepValue.json", "/objects/0/components/0/steps/0", "nested too deep"}},
      {"DeepObjects", R"({"objects":[{"name":"A","comment":)" + repeat(R"({"a":)", 60000) + "1" +
                          repeat("}", 60000) + "}]}",
       {"DeepObjects.json", "/objects/0/comment/a/a", "nested too deep"}},
      // Numbers that do not fit the field: refused by name, never converted.
      {"Layer1e10", fixture("scene_layer_1e10_ub.json"),
       {"Layer1e10.json", "object 'A', field 'layer'", "integer out of range"}},
      {"LayerUnsigned", R"({"objects":[{"name":"A","layer":18446744073709551615}]})",
       {"LayerUnsigned.json", "field 'layer'", "integer out of range"}},
      {"CountUnsigned", withComponent(R"("count": 18446744073709551615)"),
       {"CountUnsigned.json", "field 'Hostile.count'", "integer out of range"}},
      {"CountHugeFloat", withComponent(R"("count": -1e300)"),
       {"CountHugeFloat.json", "field 'Hostile.count'", "integer out of range"}},
      {"CountFraction", withComponent(R"("count": 2.5)"),
       {"CountFraction.json", "field 'Hostile.count'", "fraction"}},
      {"ColourSigns", withComponent(R"("tint": "#-1-1-1")"),
       {"ColourSigns.json", "field 'Hostile.tint'", "#-1-1-1"}},
      {"ColourSpaces", withComponent(R"("tint": "# 1 2 3")"), {"ColourSpaces.json", "field 'Hostile.tint'"}},
      {"ColourChannel", withComponent(R"("tint": [1, 1e39, 1])"),
       {"ColourChannel.json", "field 'Hostile.tint'", "float range"}},
      {"SpeedPastFloat", withComponent(R"("speed": 1e39)"),
       {"SpeedPastFloat.json", "field 'Hostile.speed'", "float range"}},
      {"OffsetPastFloat", withComponent(R"("offset": [0, -1e39, 0])"),
       {"OffsetPastFloat.json", "field 'Hostile.offset'", "float range"}},
      {"StepPastFloat", withComponent(R"("steps": [1, 2, 1e39])"),
       {"StepPastFloat.json", "field 'Hostile.steps[2]'", "float range"}},
      {"PositionPastFloat", R"({"objects":[{"name":"A","position":[0,1e39,0]}]})",
       {"PositionPastFloat.json", "object 'A', field 'position'", "float range"}},
      {"RotationPastFloat", R"({"objects":[{"name":"A","rotation":[0,0,-1e39]}]})",
       {"RotationPastFloat.json", "object 'A', field 'rotation'", "float range"}},
      {"Truncated", R"({"objects":[{"name":"A","position":[1,)",
       {"Truncated.json", "/objects/0/position/1", "not valid JSON"}},
  };
  World world(options());
  // A scene has to be in place first, or there would be nothing for the failed loads to preserve.
  ASSERT_TRUE(world.loadSceneNow("Previous"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    write(std::string("scenes/") + c.scene + ".json", c.text);
    // Clearing per case makes the count of one below refer to this load alone.
    engine::Log::clear();
    EXPECT_FALSE(world.loadSceneNow(c.scene));
    // This must be an ASSERT: the next statement takes the last log line, which doesn't exist if
    // nothing was logged.
    ASSERT_EQ(engine::Log::count(engine::LogLevel::Error), 1u);
    const std::string line = engine::Log::lines().back().text;
    for (const auto& e : c.expect) EXPECT_NE(line.find(e), std::string::npos) << e << " not in: " << line;
    // Name and object are both checked, as a load that failed halfway could keep one and lose the
    // other.
    EXPECT_EQ(world.sceneName(), "Previous");
    EXPECT_NE(world.find("Kept"), nullptr);
  }
}

TEST_F(HostileDataTest, ValuesAtTheEdgesOfTheirRangesStillLoad) {
  // 2147483647 is the largest int, and 3.4e38 lies just below the largest float. The colour mixes
  // upper and lower case digits: aa is 170 and 80 is 128, giving the green and alpha checked
  // below.
  write("scenes/Edges.json", withComponent(
      R"("count": 2147483647, "speed": 3.4e38, "mass": 1e300, "tint": "#FFaa0080", "steps": [-3.4e38])"));
  // Written with a decimal point but whole, so an int field takes it, unlike the 2.5 refused in
  // the test above. It is also the smallest int.
  write("scenes/Whole.json", withComponent(R"("count": -2147483648.0)"));
  World world(options());
  ASSERT_TRUE(world.loadSceneNow("Edges"));
  // The component belongs to the Edges scene, so its values are read before Whole is loaded.
  auto* h = world.find("A")->getComponent<Hostile>();
  EXPECT_EQ(h->count, 2147483647);
  EXPECT_FLOAT_EQ(h->speed, 3.4e38f);
  EXPECT_DOUBLE_EQ(h->mass, 1e300);
  EXPECT_FLOAT_EQ(h->tint.r, 1.0f);
  EXPECT_FLOAT_EQ(h->tint.g, 170 / 255.0f);
  EXPECT_FLOAT_EQ(h->tint.b, 0.0f);
  EXPECT_FLOAT_EQ(h->tint.a, 128 / 255.0f);
  ASSERT_TRUE(world.loadSceneNow("Whole"));
  EXPECT_EQ(world.find("A")->getComponent<Hostile>()->count, INT32_MIN);
}

TEST_F(HostileDataTest, NotANumberFromMemoryIsRefusedByField) {
  // Generated scenes hand JSON values over directly; those may hold NaN or
  // infinity, which no file can.
  const std::pair<const char*, json> cases[] = {
      {"speed", std::nan("")},
      {"mass", INFINITY},
      {"offset", json::array({0, -INFINITY, 0})},
      {"count", std::nan("")},
  };
  World world(options());
  ASSERT_TRUE(world.loadSceneNow("Previous"));
  for (const auto& [field, value] : cases) {
    SCOPED_TRACE(field);
    // The name "Bad" is reused, so each round has to replace the scene of the round before; the
    // field looked for in the log changes with it. The json::array calls keep the one-element
    // lists of objects as lists.
    world.scenes().addScene(
        "Bad", {{"objects", json::array({{{"name", "A"},
                                          {"components", json::array({{{"type", "Hostile"}, {field, value}}})}}})}});
    engine::Log::clear();
    EXPECT_FALSE(world.loadSceneNow("Bad"));
    EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error, std::string("field 'Hostile.") + field + "'"));
    EXPECT_NE(world.find("Kept"), nullptr);
  }
}

TEST_F(HostileDataTest, TemplateFilesAreReadAsCarefullyAsScenes) {
  write("templates/Overflow.json", R"({"name":"T","scale":[1,1e999,1]})");
  // Only the openings are repeated and nothing is closed, so the text is also incomplete.
  // Expecting "nested too deep" shows that depth is checked as the parser goes down, before it
  // reaches the end of the text.
  write("templates/Deep.json", repeat(R"({"name":"N","children":[)", 60000));
  write("scenes/UsesOverflow.json", R"({"objects":[{"name":"A","template":"Overflow"}]})");
  write("scenes/UsesDeep.json", R"({"objects":[{"name":"A","template":"Deep"}]})");
  World world(options());
  ASSERT_TRUE(world.loadSceneNow("Previous"));
  // Paths count from the root of the template file, not from the scene that uses it: /scale/1 is
  // the second scale number in Overflow.json.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"UsesOverflow", {"Overflow.json", "/scale/1", "number out of range"}},
      {"UsesDeep", {"Deep.json", "/children/0", "nested too deep"}},
  };
  for (const auto& [scene, expect] : cases) {
    SCOPED_TRACE(scene);
    engine::Log::clear();
    EXPECT_FALSE(world.loadSceneNow(scene));
    ASSERT_EQ(engine::Log::count(engine::LogLevel::Error), 1u);
    const std::string line = engine::Log::lines().back().text;
    for (const auto& e : expect) EXPECT_NE(line.find(e), std::string::npos) << e << " not in: " << line;
    EXPECT_NE(world.find("Kept"), nullptr);
  }
}

TEST_F(HostileDataTest, DeepTreesFromMemoryStopAtTheObjectDepthLimit) {
  // Scenes added in memory or generated skip the parser's check; the builder
  // counts levels itself. 64 levels load, 65 do not.
  auto tree = [](int levels) {
    // Builds from the inside out: it starts with the leaf and wraps it levels - 1 times, so
    // tree(1) is a single object without children.
    json node = {{"name", "N"}};
    for (int i = 1; i < levels; ++i) node = {{"name", "N"}, {"children", json::array({node})}};
    return json{{"objects", json::array({node})}};
  };
  World world(options());
  world.scenes().addScene("Deepest", tree(64));
  world.scenes().addScene("TooDeep", tree(65));
  // Besides testing the limit itself, this load makes Deepest the current scene, which the refused
  // load must then leave in place.
  EXPECT_TRUE(world.loadSceneNow("Deepest"));
  engine::Log::clear();
  EXPECT_FALSE(world.loadSceneNow("TooDeep"));
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error, "objects nested too deep"));
  EXPECT_EQ(world.sceneName(), "Deepest");
}

}  // namespace
