// Automation scripts against a small world: what a bad line says, held keys
// and sticks over frames, objects by path, the place / time / count
// expectations, and fingers through the interface's event system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/script.h"
#include "engine/kits/third_person_input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace {

using engine::Object;
using engine::Script;
using engine::Vec2;
using engine::World;
namespace ui = engine::ui;

// Held in a function-local static, so all probes write to one list and the order of events across
// objects can be compared. SetUp empties it for each test; a test that checks it after several
// runs must clear it in between.
std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

// Records what a behaviour sees each frame: key W and two gamepad axes, the
// pointer events it is handed, and the application's pause calls.
class ScriptProbe : public engine::Behaviour, public ui::PointerHandler {
 public:
  // Off by default, so that tests of pointer or pause events get a journal without a line for each
  // frame.
  bool record_input = false;
  // Kept as a sum instead of journal entries, so a test can check the whole distance whatever
  // number of frames the drag was split into.
  float dragged_x = 0.0f;  // px, sum of drag deltas

  void update() override {
    if (!record_input) return;
    const auto& in = input();
    // The key state prints as 1 or 0. A float prints with six decimals and is cut to four
    // characters, so -0.5 becomes "-0.5" but 1 becomes "1.00" and 0 becomes "0.00"; expected
    // strings must use these forms.
    journal().push_back("W=" + std::to_string(in.getKey(engine::Key::W)) + " lx=" +
                        std::to_string(in.gamepadAxis(engine::GamepadAxis::LeftX)).substr(0, 4) +
                        " ry=" + std::to_string(in.gamepadAxis(engine::GamepadAxis::RightY)).substr(0, 4));
  }
  // Written without the object's name, unlike the pointer events, so expected journals hold a bare
  // "pause" or "resume".
  void onApplicationPause(bool paused) override { journal().push_back(paused ? "pause" : "resume"); }
  void onPointerDown(const ui::PointerEvent&) override { note("down"); }
  void onPointerUp(const ui::PointerEvent&) override { note("up"); }
  void onPointerClick(const ui::PointerEvent&) override { note("click"); }
  void onBeginDrag(const ui::PointerEvent&) override { note("beginDrag"); }
  void onDrag(const ui::PointerEvent& e) override { dragged_x += e.delta.x; }
  void onEndDrag(const ui::PointerEvent&) override { note("endDrag"); }

 private:
  // The object's name goes in front so that two pads in one test can be told apart, as in
  // "Stick.down" and "Button.down".
  void note(const std::string& what) { journal().push_back(object().name() + "." + what); }
};

// Scripts name this type in `expect count ScriptProbe`, and a name that matches no behaviour type
// is refused when the script is parsed. AxisProbe, which no script names, does without such a
// line.
ENGINE_REGISTER(ScriptProbe) { t.field("record_input", &ScriptProbe::record_input); }

// Runs script text against a real world. GoogleTest builds a new fixture for each test, so worlds
// are not shared between tests, but several `run` calls in one test act on the same world and see
// what earlier ones left: positions, frame count, objects.
class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setEcho(false);
    engine::Log::clear();
    journal().clear();
  }

  static std::optional<Script> parse(const std::string& text, std::string* error = nullptr) {
    std::string e;
    auto s = Script::parse(text, "t.script", e);
    if (error) *error = e;
    return s;
  }

  // The app's loop: input edges cleared, the script's turn, one frame.
  Script::State run(const std::string& text, float frame_time = 1.0f / 60.0f, int max_frames = 600) {
    // A text that does not parse ends here as Failed, with the parse message in the test output
    // and `failure` left as it was. EXPECT is used because ASSERT cannot return from a function
    // that has a result.
    std::string error;
    auto script = parse(text, &error);
    EXPECT_TRUE(script) << error;
    if (!script) return Script::State::Failed;
    for (int f = 0; f < max_frames; ++f) {
      // The edges are cleared before the script's turn, not after it: input the script sets in
      // beforeFrame has to be still there when world.frame lets the behaviours read it.
      world.input().beginFrame();
      const Script::State s = script->beforeFrame(world, host);
      // Copied on every pass because the script is local and is gone once this function returns.
      failure = script->failure();
      // A failed script stops before the frame, while a finished one still gets the frame below,
      // so the effect of its last line reaches the behaviours. Frame counts in the tests include
      // that last frame.
      if (s == Script::State::Failed) return s;
      world.frame(frame_time);
      if (s == Script::State::Done) return s;
    }
    // With the default values the limit is 600 frames of 1/60 s, that is 10 s of world time; a
    // script with longer waits needs a larger max_frames or frame_time.
    ADD_FAILURE() << "the script did not end";
    return Script::State::Running;
  }

  World world;
  engine::ScriptHost host;
  // The message of the latest run, which tests print or search after `run` returns.
  std::string failure;
};

// A table of lines that must not parse, each with a piece of the message it must give. No world is
// involved, so everything here is decided from the text and the registered types alone.
TEST_F(ScriptTest, ABadLineIsRefusedBeforeTheRunNamingFileLineAndWhatIsWrong) {
  struct Case {
    const char* line;
    const char* says;
  };
  // The number cases sit at the edges of the types: 1e999 is too large even for a double and
  // counts as no number, 1e39 fits a double but not a float (about 3.4e38) and is out of range,
  // and 2147483648 is one more than the largest 32-bit int.
  for (const Case& c : {Case{"jump 3", "unknown command 'jump'"},
                        Case{"wait soon", "'soon' is not a number"},
                        Case{"frames 1.5", "'1.5' is not a frame count"},
                        Case{"tap 10", "usage: tap <x> <y>"},
                        Case{"tap 10 1e999", "'1e999' is not a number"},
                        Case{"drag 0 0 10 10 -1", "zero seconds or more"},
                        Case{"drag Stick 10 10", "usage: drag <x1> <y1> <x2> <y2> <seconds> or drag <Object>"},
                        Case{"drag Stick 10 up 0.5", "'up' is not a number"},
                        Case{"drag Stick 10 10 -1", "zero seconds or more"},
                        Case{"hold-touch Stick", "usage: hold-touch <Object> <seconds> [<dx> <dy>]"},
                        Case{"hold-touch Stick 1 20", "usage: hold-touch"},
                        Case{"hold-touch Stick -1", "zero seconds or more"},
                        Case{"hold-touch Stick 1 1e39 0", "'1e39' is out of range"},
                        Case{"hold-key Foo 1", "unknown key 'Foo'"},
                        Case{"hold-key W", "usage: hold-key"},
                        Case{"axis leftz 1", "unknown axis 'leftz'"},
                        Case{"axis leftx 2", "between -1 and 1"},
                        Case{"axis righttrigger -0.5", "between 0 and 1"},
                        Case{"hold-key W -1", "zero seconds or more"},
                        Case{"axis leftx 0.5 later", "'later' is not a number"},
                        Case{"key W sideways", "expected down, up or press"},
                        Case{"pad z press", "unknown gamepad button 'z'"},
                        Case{"pad a sideways", "expected down, up or press"},
                        Case{"teleport Car 1 2", "usage: teleport"},
                        Case{"teleport Car 1 2 z", "'z' is not a number"},
                        Case{"expect timescale ~ 1", "'~' is not one of"},
                        Case{"expect count NoSuchType == 1", "no behaviour type named 'NoSuchType'"},
                        Case{"expect count tag:Enemy == many", "'many' is not a number"},
                        Case{"expect position Car at 1 2 3 0.1", "usage: expect position"},
                        Case{"expect distance Car Tree <> 3", "'<>' is not one of"},
                        Case{"expect field A.b == {", "bad value '{'"},
                        Case{"expect sky blue", "unknown expectation 'sky'"},
                        Case{"watch position", "usage: watch position <Object>"},
                        Case{"expect active \"Main Camera", "a quote is not closed"},
                        Case{"wait -1", "zero seconds or more"},
                        Case{"frames -5", "'-5' is not a frame count"},
                        Case{"frames 1.5x", "'1.5x' is not a frame count"},
                        Case{"frames 1e300", "'1e300' is not a frame count"},
                        Case{"tilt a b c", "'a' is not a number"},
                        Case{"tap 1e39 0", "'1e39' is out of range"},
                        Case{"pref control int abc", "'abc' is not an int"},
                        Case{"pref control int 12abc", "'12abc' is not an int"},
                        Case{"pref control int 2147483648", "'2147483648' is not an int"},
                        Case{"pref control float 1e39", "'1e39' is out of range"},
                        Case{"move 0 1.5", "each axis is between -1 and 1"},
                        Case{"move 0.5", "usage: move <x> <y>"},
                        Case{"look 90 0 -2", "zero seconds or more"},
                        Case{"look left 0", "'left' is not a number"}}) {
    std::string error;
    EXPECT_FALSE(parse(std::string("wait 1\n") + c.line + "\n", &error)) << c.line;
    // rfind with start 0 can only match at the beginning, so this asks whether the message starts
    // with file and line.
    EXPECT_EQ(error.rfind("script t.script:2: ", 0), 0u) << c.line << " -> " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.line << " -> " << error;
  }
  std::string error;
  // The counterpart of the table: limits that are allowed, such as a drag of zero seconds and an
  // axis at -1, names in other letter cases, and objects that exist nowhere. Objects are looked up
  // when a line runs, so a missing one is no parse error.
  EXPECT_TRUE(parse("tap 1 2\ndrag 0 0 5 5 0\naxis RightY -1 0.5\nhold-key up 2\npad LeftShoulder press\n"
                    "expect count ScriptProbe >= 0\nexpect count tag:T == 0\nteleport A/B 0 0 -1\n"
                    "expect position A near 1 2 3 0.5\nbackground\nforeground\nwatch position A/B\n"
                    "drag Stick 0 40 0.5\nhold-touch Stick 2\nhold-touch \"A/B\" 2 0 -40\n",
                    &error))
      << error;
}

// The hold commands return at once, so all three holds start in the same frame and overlap; only
// the wait takes script time.
TEST_F(ScriptTest, HeldKeysAndSticksLastTheirTimeWhileTheScriptGoesOn) {
  world.createObject("Probe")->addComponent<ScriptProbe>()->record_input = true;
  // 0.1 s frames: the key is down for the frames at 0, 0.1 and 0.2 s, the
  // left stick for two, the right stick until the end.
  ASSERT_EQ(run("hold-key W 0.3\naxis leftx -0.5 0.2\naxis righty 1\nwait 0.5\n", 0.1f),
            Script::State::Done)
      << failure;
  // Six entries for a wait of 0.5 s: the frames at 0 to 0.5 s, the last being the one `run` adds
  // when the script is done. W is up from 0.3 s and the left stick is back at zero from 0.2 s.
  EXPECT_EQ(journal(), (std::vector<std::string>{
                           "W=1 lx=-0.5 ry=1.00", "W=1 lx=-0.5 ry=1.00", "W=1 lx=0.00 ry=1.00",
                           "W=0 lx=0.00 ry=1.00", "W=0 lx=0.00 ry=1.00", "W=0 lx=0.00 ry=1.00"}));
}

// Records the character's move axes and yaw axis every frame.
class AxisProbe : public engine::Behaviour {
 public:
  // One entry per frame, so the index is the frame number since the probe was added.
  std::vector<engine::Vec3> seen;  // move x, move y, rotate horizontal
  void update() override {
    using engine::kits::TpAxis;
    const auto& tp = engine::kits::thirdPersonInput(world());
    seen.push_back({tp.axis(TpAxis::MoveHorizontal), tp.axis(TpAxis::MoveVertical), tp.axis(TpAxis::RotateHorizontal)});
  }
};

// Move and look are held side by side for 0.25 s, which is no multiple of the frame time: the
// frame at 0.2 s is still inside, the one at 0.3 s is not. A move of 0.005 is small enough that a
// dead zone would turn it into zero.
TEST_F(ScriptTest, MoveAndLookHoldTheCharactersAxesWithoutADeadZoneForTheirTime) {
  auto* probe = world.createObject("Probe")->addComponent<AxisProbe>();
  // 0.1 s frames: held for the frames at 0, 0.1 and 0.2 s. 90 degrees per
  // second of yaw are 9 degrees a frame, the look axis 9 / (1000 x 0.1^2).
  ASSERT_EQ(run("move 0.005 -1 0.25\nlook 90 -45 0.25\nwait 0.5\n", 0.1f), Script::State::Done) << failure;
  // An ASSERT, since the loop below indexes the first five entries and must not run on a shorter
  // list.
  ASSERT_GE(probe->seen.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const bool held = i < 3;
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(probe->seen[i].x, held ? 0.005f : 0.0f) << "no dead zone";
    EXPECT_FLOAT_EQ(probe->seen[i].y, held ? -1.0f : 0.0f);
    EXPECT_NEAR(probe->seen[i].z, held ? 0.9f : 0.0f, 1e-4f);
  }
}

// The script never lets go of the key, stick or button itself, so only the trip to the background
// can have released them. They must also stay released after the return to the foreground.
TEST_F(ScriptTest, BackgroundAndForegroundPauseTheAppAndLetGoOfHeldInput) {
  world.createObject("Probe")->addComponent<ScriptProbe>();
  ASSERT_EQ(run("key W down\naxis leftx 1\npad a down\nframes 1\nbackground\nframes 1\nforeground\n"),
            Script::State::Done)
      << failure;
  // One call each way, although frames ran before and during the pause.
  EXPECT_EQ(journal(), (std::vector<std::string>{"pause", "resume"}));
  EXPECT_FALSE(world.input().getKey(engine::Key::W));
  EXPECT_EQ(world.input().gamepadAxis(engine::GamepadAxis::LeftX), 0.0f);
  EXPECT_FALSE(world.input().gamepadButton(engine::GamepadButton::A));
  EXPECT_FALSE(world.app().paused());
}

// The tree is A with children B and D, and B with children C and Main Camera, beside a second root
// B that has no children. D is inactive.
TEST_F(ScriptTest, ObjectsAreFoundByNameOrByPathAndInactiveOnesOnlyWhenAskedFor) {
  Object* a = world.createObject("A");
  Object* b = world.createObject("B", a);
  Object* c = world.createObject("C", b);
  Object* other_b = world.createObject("B");  // a root of the same name
  Object* d = world.createObject("D", a);
  d->setActive(false);
  Object* camera = world.createObject("Main Camera", b);
  struct Case {
    const char* name;
    bool include_inactive;
    Object* found;
  };
  // A path without a leading slash may start at any depth, so "B/C" finds C, while a leading slash
  // ties it to a root: "/B/C" fails because the root B has no C, and "/D" because D is no root.
  // Each step must be a direct child, as "A/C" shows, and an empty step as in "A//B" matches
  // nothing.
  for (const Case& k : {Case{"A/B/C", false, c}, Case{"A/B", false, b}, Case{"B/C", false, c},
                        Case{"C", false, c}, Case{"A/D", false, nullptr}, Case{"A/D", true, d},
                        Case{"D", true, d}, Case{"A/C", false, nullptr}, Case{"X/B", false, nullptr},
                        Case{"A/B/C/", false, nullptr}, Case{"A//B", false, nullptr}, Case{"/A", false, a}, Case{"/A/B/C", false, c}, Case{"/B/C", false, nullptr},
                        Case{"/A/D", true, d}, Case{"/D", true, nullptr},
                        Case{"\"A/B/Main Camera\"", false, camera}, Case{"\"Main Camera\"", false, camera}})
    EXPECT_EQ(engine::findScriptObject(world, k.name, k.include_inactive), k.found)
        << k.name << (k.include_inactive ? " (inactive too)" : "");
  EXPECT_NE(other_b, nullptr);

  // Quotes keep a name with a space together as one argument, and extra spaces between arguments
  // do no harm. The distance is from (5, 0, -2) to (1, 1, 1): the root of 16 + 1 + 9, about 5.1,
  // just over the 5 asked for.
  EXPECT_EQ(run("expect active A/B/C\nexpect inactive A/D\nexpect object A/B exists\n"
                "teleport A/B/C 5 0 -2\nexpect position A/B/C near 5 0 -2 0.0001\n"
                "teleport \"A/B/Main Camera\"   1 1 1\nexpect distance A/B/C \"Main Camera\" > 5\n"),
            Script::State::Done)
      << failure;
  EXPECT_EQ(run("wait 0\nexpect active A/D\n"), Script::State::Failed);
  EXPECT_EQ(failure.rfind("script t.script:2: expected 'A/D' active, it is inactive", 0), 0u) << failure;
}

// Each line runs as a script of its own on the same world, and none of them changes what the
// others measure.
TEST_F(ScriptTest, PlaceTimeAndCountExpectationsHoldOrSayWhatTheySaw) {
  Object* car = world.createObject("Car");
  car->setPosition({1, 2, 3});
  world.createObject("Tree")->setPosition({4, 6, 3});  // 5 m from the car
  world.createObject("E1")->setTag("Enemy");
  world.createObject("E2")->setTag("Enemy");
  // A third Enemy that is inactive: counts by tag must give 2, and a count by its name must give
  // 0.
  Object* hidden = world.createObject("E3");
  hidden->setTag("Enemy");
  hidden->setActive(false);
  car->addComponent<ScriptProbe>();
  // A second probe on an active object but disabled, so the count by type must stay at 1.
  world.createObject("Off")->addComponent<ScriptProbe>()->setEnabled(false);
  world.time().timeScale = 0.5f;
  struct Case {
    const char* line;
    const char* says;  // null: holds
  };
  for (const Case& c : {Case{"expect position Car near 1 2 3 0.001", nullptr},
                        Case{"expect position Car near 1 2 3.5 0.1", "0.500000 m away"},
                        Case{"expect position Nobody near 0 0 0 1", "no active object named 'Nobody'"},
                        Case{"expect distance Car Tree == 5", nullptr},
                        Case{"expect distance Tree Car >= 4.9", nullptr},
                        Case{"expect distance Car Tree < 5", "it is 5.000000 m"},
                        Case{"expect timescale == 0.5", nullptr},
                        Case{"expect timescale > 0.5", "but it is 0.5"},
                        Case{"expect count tag:Enemy == 2", nullptr},
                        Case{"expect count name:Car == 1", nullptr},
                        Case{"expect count name:E3 == 0", nullptr},
                        Case{"expect count ScriptProbe == 1", nullptr},
                        Case{"expect count ScriptProbe == 2", "but it is 1"}}) {
    // The lines are passed without a line break at the end, so this also needs the last line of a
    // script to work without one.
    const Script::State s = run(c.line);
    if (!c.says) {
      EXPECT_EQ(s, Script::State::Done) << c.line << ": " << failure;
    } else {
      EXPECT_EQ(s, Script::State::Failed) << c.line;
      EXPECT_NE(failure.find(c.says), std::string::npos) << c.line << " -> " << failure;
    }
  }
}

// Adds the interface to the world of the base fixture. The base SetUp has to be called explicitly,
// since this one overrides it and the journal would otherwise keep events from an earlier test.
class ScriptFingerTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    engine::installUi(world);
  }
  // A root canvas with a 200 x 100 pad whose bottom-left corner is at
  // canvas point (100, 100).
  Object* pad(const std::string& name, int sort_order, Vec2 size = {200, 100}) {
    // Each pad gets a canvas of its own, named after it, so that sort_order can decide which pad
    // lies on top and a test can remove a pad together with its canvas by name.
    Object* root = world.createObject(name + "_Canvas");
    root->addComponent<ui::Canvas>()->sort_order = sort_order;
    Object* o = world.createObject(name, root);
    // At the default size the pad covers x 100 to 300 and y 100 to 200 once the position below is
    // set, so its middle is (200, 150). The points in the finger tests are chosen from these
    // numbers.
    o->addComponent<ui::UiRect>()->set({0, 0}, {0, 0}, {0, 0}, size);
    o->setLocalPosition({100, 100, 0});
    o->addComponent<ui::Image>();
    o->addComponent<ScriptProbe>();
    return o;
  }
};

// Script points are canvas points, not pixels: the same numbers must hit the same corner on two
// 16:9 screens of different size and on a wider one.
TEST_F(ScriptFingerTest, ATapAtACanvasPointClicksWhatIsThereOnAnyScreenSize) {
  pad("Pad", 0);
  for (engine::Resolution screen : {engine::Resolution{1344, 756}, engine::Resolution{1920, 1080},
                                    engine::Resolution{2400, 1080}}) {
    // The display changes under the same pad, which is not built again, so its place on screen has
    // to follow the new size.
    world.app().setDisplay(screen);
    journal().clear();
    // Just inside the corner, then just outside: only the first is the pad's.
    ASSERT_EQ(run("tap 101 101\ntap 99 101\n"), Script::State::Done) << failure;
    EXPECT_EQ(journal(), (std::vector<std::string>{"Pad.down", "Pad.up", "Pad.click"}))
        << screen.width << "x" << screen.height;
  }
}

// The cover spans 100 to 2100 both ways and its canvas sorts above the pad's, so (150, 150) lies
// on both and only the upper one may react.
TEST_F(ScriptFingerTest, ACoverOnTopTakesTheTapAndTheButtonBelowGetsNothing) {
  pad("Pad", 0);
  pad("Cover", 10, {2000, 2000});  // over the whole pad
  ASSERT_EQ(run("tap 150 150\n"), Script::State::Done) << failure;
  EXPECT_EQ(journal(), (std::vector<std::string>{"Cover.down", "Cover.up", "Cover.click"}));
}

TEST_F(ScriptFingerTest, ATapOnAnObjectGoesDownAtItsMiddleAndIsHitTestedLikeAnyTap) {
  for (engine::Resolution screen : {engine::Resolution{1344, 756}, engine::Resolution{2400, 1080}}) {
    world.app().setDisplay(screen);
    journal().clear();
    pad("Pad", 0);
    ASSERT_EQ(run("tap Pad\n"), Script::State::Done) << failure;
    EXPECT_EQ(journal(), (std::vector<std::string>{"Pad.down", "Pad.up", "Pad.click"}))
        << screen.width << "x" << screen.height;
    // Removes the pad with its canvas before another of the same name is made; with two of them
    // `tap Pad` would no longer name one object. The frame that follows has zero length, so no
    // world time passes.
    world.destroy(world.find("Pad_Canvas"));
    world.frame(0.0f);
  }
  // Covered: the finger lands on what is on top, as a player's would.
  pad("Pad", 0);
  // The pad's middle (200, 150) is inside the cover too. Naming an object only chooses the point;
  // it does not send the tap to that object.
  pad("Cover", 10, {2000, 2000});
  journal().clear();
  ASSERT_EQ(run("tap Pad\n"), Script::State::Done) << failure;
  EXPECT_EQ(journal(), (std::vector<std::string>{"Cover.down", "Cover.up", "Cover.click"}));
  // The line parses, because objects are looked up only when it runs, and so the message arrives
  // through `failure`.
  EXPECT_EQ(run("tap Nowhere\n"), Script::State::Failed);
  EXPECT_NE(failure.find("no active object named 'Nowhere' to tap"), std::string::npos) << failure;
}

// From x 110 to 290 the finger stays on the pad, which ends at 300. That is why a click is
// expected as well, between the up and the end of the drag.
TEST_F(ScriptFingerTest, ADragMovesTheFingerOverItsTimeAndTheScriptWaitsForTheLift) {
  world.app().setDisplay({1344, 756});  // one canvas unit is one pixel
  auto* probe = pad("Pad", 0)->getComponent<ScriptProbe>();
  ASSERT_EQ(run("drag 110 150 290 150 0.5\nexpect count name:Pad == 1\n", 0.1f), Script::State::Done)
      << failure;
  EXPECT_EQ(journal(), (std::vector<std::string>{"Pad.down", "Pad.beginDrag", "Pad.up", "Pad.click",
                                                 "Pad.endDrag"}));
  // The sum of all deltas, 290 - 110 = 180, so neither the first nor the last stretch of the way
  // may be lost.
  EXPECT_FLOAT_EQ(probe->dragged_x, 180.0f);
  // Down at 0 s, moved at 0.1 .. 0.4 s, at the end at 0.5 s, lifted at
  // 0.6 s; the next line runs before the frame at 0.7 s: 8 frames in all.
  EXPECT_EQ(world.time().frameCount, 8u);
}

TEST_F(ScriptFingerTest, ADragFromAnObjectStartsAtItsMiddleAndMovesByTheOffset) {
  world.app().setDisplay({1344, 756});  // one canvas unit is one pixel
  auto* probe = pad("Pad", 0)->getComponent<ScriptProbe>();
  // The pad spans x 100..300: from its middle (200) 80 points right stays on it.
  ASSERT_EQ(run("drag Pad 80 0 0.3\n", 0.1f), Script::State::Done) << failure;
  EXPECT_EQ(journal(), (std::vector<std::string>{"Pad.down", "Pad.beginDrag", "Pad.up", "Pad.click",
                                                 "Pad.endDrag"}));
  EXPECT_FLOAT_EQ(probe->dragged_x, 80.0f);
  // A second script on the same world: a drag from an object that does not exist fails when the
  // line runs and names the object.
  EXPECT_EQ(run("drag Nowhere 1 1 0.1\n"), Script::State::Failed);
  EXPECT_NE(failure.find("no active object named 'Nowhere' to drag"), std::string::npos) << failure;
}

// Two fingers at once: hold-touch does not block the script, so the button is tapped while the
// stick is still held. Neither finger may disturb the other's events.
TEST_F(ScriptFingerTest, AHeldTouchStaysDownItsTimeWhileTheScriptTapsElsewhere) {
  world.app().setDisplay({1344, 756});
  auto* stick = pad("Stick", 0)->getComponent<ScriptProbe>();
  Object* button = pad("Button", 1);
  // The button now covers x 600 to 800, clear of the stick at 100 to 300, so each finger has one
  // possible target.
  button->setLocalPosition({600, 100, 0});
  // 0.1 s frames: the stick's finger slides 30 points right over 0.1 s and
  // is lifted 0.5 s after it went down; the tap on the button runs at once.
  ASSERT_EQ(run("hold-touch Stick 0.5 30 0\ntap Button\nexpect count name:Stick == 1\nwait 0.8\n", 0.1f),
            Script::State::Done)
      << failure;
  // The two downs come first because both commands start in the same frame. The stick's up follows
  // only after the button's whole tap, and the closing wait of 0.8 s keeps frames running past
  // that lift at 0.5 s.
  EXPECT_EQ(journal(), (std::vector<std::string>{"Stick.down", "Button.down", "Stick.beginDrag", "Button.up",
                                                 "Button.click", "Stick.up", "Stick.click", "Stick.endDrag"}));
  EXPECT_FLOAT_EQ(stick->dragged_x, 30.0f);
}

}  // namespace
