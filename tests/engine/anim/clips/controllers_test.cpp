// The state machines of the characters (assets/anim/controllers): each reads
// against the stored clip set with no missing clip or parameter, carries the
// parameters the characters' code writes (names and kinds exactly), and
// plays through its states on the Animator: triggers, bools, blend spaces,
// the armed layer, and events reaching the methods they name.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/anim/anim_library.h"
#include "engine/anim/animator.h"
#include "engine/anim/clips/body_pose.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine::anim::clips::test {

// Hears every method the player's clips call.
class PlayerEvents : public Behaviour {
 public:
  // Counts calls per method name. Reading a name through operator[] creates it at 0, so a test
  // that expects 1 fails with 0 when the event was missed.
  std::map<std::string, int> heard;
  void hear(const char* m) { ++heard[m]; }
  void roll() { hear("roll"); }
  void rollout() { hear("rollout"); }
  void nomove() { hear("nomove"); }
  void move() { hear("move"); }
  void noik() { hear("noik"); }
  void ik() { hear("ik"); }
  void reload() { hear("reload"); }
  void bulletcasing() { hear("bulletcasing"); }
  void Lpunch() { hear("Lpunch"); }
  void Rpunch() { hear("Rpunch"); }
  void uppunch() { hear("uppunch"); }
};

}  // namespace engine::anim::clips::test

namespace engine {
using engine::anim::clips::test::PlayerEvents;
// Ties each method to the name an animation event calls it by, case included (Lpunch, but
// uppunch). Renaming a C++ function alone keeps its event arriving; changing the string cuts it
// off, and the count for it stays at 0.
ENGINE_REGISTER_AS(PlayerEvents, "ClipsPlayerEvents", ClipsPlayerEvents) {
  t.method("roll", &PlayerEvents::roll);
  t.method("rollout", &PlayerEvents::rollout);
  t.method("nomove", &PlayerEvents::nomove);
  t.method("move", &PlayerEvents::move);
  t.method("noik", &PlayerEvents::noik);
  t.method("ik", &PlayerEvents::ik);
  t.method("reload", &PlayerEvents::reload);
  t.method("bulletcasing", &PlayerEvents::bulletcasing);
  t.method("Lpunch", &PlayerEvents::Lpunch);
  t.method("Rpunch", &PlayerEvents::Rpunch);
  t.method("uppunch", &PlayerEvents::uppunch);
}
}  // namespace engine

namespace engine::anim::clips::test {
namespace {

// Gives the whole file as one string. A file that can't be opened gives an empty string and no
// error here, so the caller has to tell a missing file from an empty one.
std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string kAssets = STREETHEAT_ASSETS_DIR;

// Reads a stored controller with the stored clips, the way the game's
// library does (its checked readers), remembering which clips it named.
std::shared_ptr<const Controller> loadController(const std::string& name, std::set<std::string>* used = nullptr) {
  // Lives for this one call: a clip named by several states is parsed once and its states share
  // the same object. The lookup below captures the cache by reference, so it must not be kept
  // beyond this function.
  std::map<std::string, std::shared_ptr<const Clip>> cache;
  ClipLookup lookup = [&](std::string_view clip, std::string& error) -> std::shared_ptr<const Clip> {
    const std::string n(clip);
    // The name is noted before the file is looked for or the cache consulted, so the set holds
    // every clip the controller asked for, found or not.
    if (used) used->insert(n);
    if (auto it = cache.find(n); it != cache.end()) return it->second;
    const std::string file = kAssets + "/anim/clips/" + n + ".json";
    // Opened just to see whether the file exists. Without this, a missing clip would reach the
    // parser as empty text and be reported as bad content instead of as a missing file.
    std::ifstream probe(file);
    if (!probe) {
      error = file + ": no such clip";
      return nullptr;
    }
    auto c = parseClip(readText(file), file, n, error);
    cache[n] = c;
    return c;
  };
  const std::string file = kAssets + "/anim/controllers/" + name + ".json";
  std::string error;
  auto c = parseController(readText(file), file, name, lookup, error);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void. After
  // a failure the null still goes back to the caller, so a caller that reads through the pointer
  // must check it first.
  EXPECT_TRUE(c) << error;
  return c;
}

// What one controller must hold. The parameters are a map, so their order in the file doesn't
// matter; the layers are a vector, so their order does, since code addresses a layer by its index.
struct Spec {
  const char* controller;
  std::map<std::string, ParamKind> params;
  std::vector<std::string> layers;
};

using K = ParamKind;
// The parameters each character's code writes, and its layers (the player's
// armed upper body is layer 1).
const Spec kSpecs[] = {
    {"player",
     {{"vertical", K::Float}, {"horizontal", K::Float}, {"velocity", K::Float}, {"bodyrotation", K::Float},
      {"armed", K::Bool}, {"crouched", K::Bool}, {"isgrounded", K::Bool}, {"jumping", K::Bool},
      {"running", K::Bool}, {"driving", K::Bool}, {"die", K::Trigger}, {"roll", K::Trigger},
      {"punch", K::Trigger}, {"reload", K::Trigger}, {"pullbolt", K::Trigger}},
     {"Base", "Armed"}},
    {"pedestrian",
     {{"run", K::Bool}, {"aim_pistol", K::Bool}, {"shoot_pistol", K::Bool}, {"fall_back", K::Bool},
      {"fall_front", K::Bool}},
     {"Base", "Scream"}},
    {"police_officer", {{"walking", K::Bool}, {"dead", K::Bool}}, {"Base", "Weapon"}},
    {"police_officer_seated", {}, {"Base"}},
    {"police_officer_exiting", {}, {"Base"}},
    {"traffic_driver", {{"driver_out", K::Bool}}, {"Base"}},
    {"driver_enter", {{"driver_inside", K::Bool}}, {"Base"}},
    {"driver_seated", {{"turn_right", K::Bool}, {"turn_left", K::Bool}}, {"Base"}},
    {"driver_exit", {}, {"Base"}},
    {"moto_rider", {{"lean", K::Float}}, {"Base"}},
    {"moto_mount", {}, {"Base"}},
    {"moto_dismount", {}, {"Base"}},
    {"car_door", {{"OpenClose", K::Bool}, {"driver_inside", K::Bool}}, {"Base"}},  // a car's driver door
};

TEST(Controllers, ReadAgainstTheClipSetWithTheCharactersParameters) {
  // Gathers clip names over all the controllers in the table, because the check on the clip folder
  // at the end needs the sum of them.
  std::set<std::string> used;
  for (const Spec& s : kSpecs) {
    const auto c = loadController(s.controller, &used);
    ASSERT_TRUE(c) << s.controller;
    std::map<std::string, ParamKind> got;
    for (const ParamDef& p : c->params) got[p.name] = p.kind;
    // Whole maps are compared, so a missing parameter, an extra one and one of the wrong kind each
    // fail. A new parameter in a controller therefore needs its entry in kSpecs too.
    EXPECT_EQ(got, s.params) << s.controller;
    std::vector<std::string> layers;
    for (const LayerDef& l : c->layers) layers.push_back(l.name);
    EXPECT_EQ(layers, s.layers) << s.controller;
    // Every transition of every state can be told apart from doing nothing.
    for (const LayerDef& l : c->layers)
      for (const Transition& t : l.transitions)
        EXPECT_TRUE(!t.conditions.empty() || t.has_exit_time) << s.controller << " " << l.name;
  }
  // Every clip file is played by some character, but for the spare poses
  // kept for scenes (hit reactions, upper-body holds, the rifle's kick).
  static const std::set<std::string> kSpare = {"hit_front",   "hit_back",    "upper_unarmed",
                                               "upper_pistol", "upper_rifle", "fire_rifle"};
  // The opposite direction to the lookup: that one finds clips named without a file, this one
  // finds files named by nothing. The stem drops the extension, so hit_front.json is compared as
  // hit_front.
  for (const auto& entry : std::filesystem::directory_iterator(kAssets + "/anim/clips")) {
    const std::string name = entry.path().stem().string();
    EXPECT_TRUE(used.count(name) || kSpare.count(name)) << name << " is played by no character";
  }
}

// The player's armed layer covers the trunk, arms and head and leaves the legs
// to the locomotion under it.
TEST(Controllers, PlayerArmedLayerMasksTheUpperBody) {
  World world;
  Log::setEcho(false);
  installAnimation(world);
  Object* o = world.createObject("Player");
  Animator* a = o->addComponent<Animator>();
  a->setSkeleton(authoringSkeleton());
  a->setController(loadController("player"));
  world.frame(1.0f / 60.0f);
  ASSERT_EQ(a->layerIndex("Armed"), 1);
  a->setBool("armed", true);
  a->setLayerWeight(1, 1.0f);
  const Skeleton& s = authoringSkeleton();
  // Two thirds of a second (40 / 60), time for the base layer to settle into its armed state
  // before the pose is taken.
  for (int i = 0; i < 40; ++i) world.frame(1.0f / 60.0f);
  // A copy, not a reference: the next frame writes a new pose, and the two are compared
  // afterwards.
  const LocalPose armed = a->localPose();
  a->setLayerWeight(1, 0.0f);
  // A frame of zero length works the pose out again with the layer at weight 0 while the clips
  // stand still. With a real time step the legs would move on by themselves and the leg checks
  // would measure that instead of the mask.
  world.frame(0.0f);
  const LocalPose bare = a->localPose();
  // Compares rotations only: the turn from the bare to the armed pose, as Euler angles in radians,
  // whose vector must be longer than 0.05 (about 3 degrees). A smaller difference counts as
  // unmoved.
  auto moved = [&](HumanBone b) {
    const size_t i = static_cast<size_t>(s.find(b));
    return glm::length(glm::eulerAngles(glm::inverse(bare[i].rotation) * armed[i].rotation)) > 0.05f;
  };
  EXPECT_TRUE(moved(HumanBone::RightUpperArm));
  EXPECT_TRUE(moved(HumanBone::LeftLowerArm));
  for (HumanBone b : {HumanBone::LeftUpperLeg, HumanBone::RightLowerLeg, HumanBone::Hips})
    EXPECT_FALSE(moved(b)) << humanBoneName(b);
}

// A player with the stored controller and a listener for its events, stepped at 60 frames a
// second. The tests set parameters, run frames, then read the state name and the event counts.
class PlayerRun : public ::testing::Test {
 protected:
  PlayerRun() {
    Log::setEcho(false);
    // The log is shared by the whole process, so lines left by an earlier test would spoil the
    // error counts checked at the end of these tests.
    Log::clear();
    installAnimation(world);
    o = world.createObject("Player");
    events = o->addComponent<PlayerEvents>();
    a = o->addComponent<Animator>();
    a->setSkeleton(authoringSkeleton());
    a->setController(loadController("player"));
    frames(1);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(1.0f / 60.0f);
  }
  // Frames until the base layer plays `state` (at most `limit`); false when it never does.
  // (A trigger set during a cross-fade waits for the fade to end.)
  bool until(const std::string& state, int limit = 240, int layer = 0) {
    // Looks before stepping, so a state already playing returns true with no time passed. The
    // default limit of 240 frames is four seconds.
    for (int i = 0; i < limit; ++i) {
      if (a->currentStateName(layer) == state) return true;
      frames(1);
    }
    // The last step of the loop hasn't been looked at yet; this catches a state entered on exactly
    // that frame.
    return a->currentStateName(layer) == state;
  }
  World world;
  Object* o = nullptr;
  PlayerEvents* events = nullptr;
  Animator* a = nullptr;
};

TEST_F(PlayerRun, RollsOutAndBackWithItsEventsOnce) {
  a->setFloat("velocity", 1.5f);
  frames(30);
  EXPECT_EQ(a->currentStateName(), "Locomotion");
  a->setTrigger("roll");
  frames(2);
  EXPECT_EQ(a->currentStateName(), "Roll");
  EXPECT_TRUE(until("Locomotion", 90));
  EXPECT_EQ(events->heard["roll"], 1);
  EXPECT_EQ(events->heard["rollout"], 1);
  // One more second back in Locomotion: a trigger still set would start a second roll in that time
  // and raise the count.
  frames(60);
  EXPECT_EQ(events->heard["roll"], 1) << "the trigger was consumed once";
  EXPECT_EQ(Log::count(LogLevel::Error), 0u);
}

TEST_F(PlayerRun, ThreePunchesChainAndLandTheirHits) {
  a->setTrigger("punch");
  frames(3);
  EXPECT_EQ(a->currentStateName(), "Punch1");
  // Lets the fade into the first punch end while the punch is still playing. Pressed too early,
  // the trigger would wait; pressed after the return to Locomotion, it would start Punch1 again
  // instead of Punch2.
  frames(10);
  a->setTrigger("punch");
  frames(3);
  EXPECT_EQ(a->currentStateName(), "Punch2");
  frames(12);
  a->setTrigger("punch");
  frames(3);
  EXPECT_EQ(a->currentStateName(), "Punch3");
  EXPECT_TRUE(until("Locomotion", 90));
  EXPECT_EQ(events->heard["Lpunch"], 1);
  EXPECT_EQ(events->heard["Rpunch"], 1);
  EXPECT_EQ(events->heard["uppunch"], 1);
  // One punch alone returns after the jab.
  a->setTrigger("punch");
  // Waits rather than counting frames, since the fade back to Locomotion may still be running and
  // would hold the trigger up.
  EXPECT_TRUE(until("Punch1", 20));
  EXPECT_TRUE(until("Locomotion", 60));
  // Counts run on through the test: one jab from the chain plus this one makes 2.
  EXPECT_EQ(events->heard["Lpunch"], 2);
}

TEST_F(PlayerRun, JumpFallsAndLandsOnTheGroundFlag) {
  a->setBool("jumping", true);
  // Both flags change before the next frame, so the controller sees the jump and the loss of
  // ground together.
  a->setBool("isgrounded", false);
  frames(3);
  EXPECT_EQ(a->currentStateName(), "Jump");
  frames(30);
  a->setBool("jumping", false);
  EXPECT_TRUE(until("Fall", 60));
  frames(30);
  EXPECT_EQ(a->currentStateName(), "Fall") << "falls for as long as it is in the air";
  a->setBool("isgrounded", true);
  frames(3);
  EXPECT_EQ(a->currentStateName(), "Land");
  EXPECT_TRUE(until("Locomotion", 60));
}

TEST_F(PlayerRun, CrouchArmedDriveAndDeathFollowTheirFlags) {
  struct Step {
    const char* param;
    bool value;
    const char* state;
  };
  // The steps run on one player and the flags add up, so the same change can lead to different
  // states: clearing crouched gives Locomotion at first, but Armed once armed is set. Crouch wins
  // over Armed while both are set. Reordering the steps changes the expected states.
  for (const Step& s : {Step{"crouched", true, "Crouch"}, Step{"crouched", false, "Locomotion"},
                        Step{"armed", true, "Armed"}, Step{"crouched", true, "Crouch"},
                        Step{"crouched", false, "Armed"}, Step{"armed", false, "Locomotion"},
                        Step{"driving", true, "Drive"}, Step{"driving", false, "Locomotion"}}) {
    a->setBool(s.param, s.value);
    frames(3);
    EXPECT_EQ(a->currentStateName(), s.state) << s.param << " " << s.value;
    // Half a second for the cross-fade to finish, so that the next flag is judged from a settled
    // state.
    frames(30);
  }
  a->setTrigger("die");
  frames(3);
  EXPECT_EQ(a->currentStateName(), "Die");
  a->setTrigger("roll");
  frames(30);
  EXPECT_EQ(a->currentStateName(), "Die") << "nothing leads out of death";
}

TEST_F(PlayerRun, ArmedLayerReloadsAndPullsTheBoltOnItsTriggers) {
  a->setBool("armed", true);
  // The layer's weight is separate from the armed flag, so the test raises it itself.
  a->setLayerWeight(1, 1.0f);
  frames(10);
  EXPECT_EQ(a->currentStateName(1), "Hold");
  a->setTrigger("reload");
  frames(3);
  EXPECT_EQ(a->currentStateName(1), "Reload");
  // Up to three seconds for the reload to play out. The loop also ends when time runs out, so the
  // check after it decides the result.
  for (int i = 0; i < 180 && a->currentStateName(1) != "Hold"; ++i) frames(1);
  EXPECT_EQ(a->currentStateName(1), "Hold");
  EXPECT_EQ(events->heard["reload"], 1);
  EXPECT_EQ(events->heard["noik"], 1);
  EXPECT_EQ(events->heard["ik"], 1);
  a->setTrigger("pullbolt");
  EXPECT_TRUE(until("PullBolt", 20, 1));
  EXPECT_TRUE(until("Hold", 90, 1));
  EXPECT_EQ(events->heard["bulletcasing"], 1);
  EXPECT_EQ(Log::count(LogLevel::Error), 0u);
}

// The other characters play every state their flags reach without calling a
// method nobody on them receives (each would be an error line).
TEST(Controllers, OtherCharactersPlayTheirStatesWithoutStrayEvents) {
  // One parameter change and the base layer state expected a second later. A single float carries
  // both kinds of value; the parameter's kind in the controller picks the setter.
  struct Step {
    const char* param;
    float value;  // bools: 0 or 1
    const char* state;
  };
  struct Case {
    const char* controller;
    std::vector<Step> steps;
  };
  // Flags stay set from step to step within a case: with shoot_pistol back at 0 the pedestrian
  // returns to Aim, since aim_pistol is still 1. The forward fall has a case of its own because it
  // needs a pedestrian that hasn't already fallen. The rider's lean swings from -1 to 1 without
  // leaving Ride.
  const Case cases[] = {
      {"pedestrian",
       {{"run", 1, "Run"}, {"aim_pistol", 1, "Aim"}, {"shoot_pistol", 1, "Shoot"}, {"shoot_pistol", 0, "Aim"},
        {"fall_back", 1, "FallBack"}}},
      {"pedestrian", {{"fall_front", 1, "FallFront"}}},
      {"police_officer", {{"walking", 1, "Walk"}, {"walking", 0, "Aim"}, {"dead", 1, "Dead"}}},
      {"traffic_driver", {{"driver_out", 1, "PulledOut"}}},
      {"driver_enter", {{"driver_inside", 1, "EnterPullingDriver"}}},
      {"driver_seated", {{"turn_left", 1, "TurnLeft"}, {"turn_left", 0, "Drive"}, {"turn_right", 1, "TurnRight"}}},
      {"moto_rider", {{"lean", -1, "Ride"}, {"lean", 1, "Ride"}}},
  };
  for (const Case& c : cases) {
    // A new world and a cleared log for each case, so that no flag, state or error line carries
    // over to the next character.
    World world;
    Log::setEcho(false);
    Log::clear();
    installAnimation(world);
    Object* o = world.createObject(c.controller);
    Animator* a = o->addComponent<Animator>();
    a->setSkeleton(authoringSkeleton());
    a->setController(loadController(c.controller));
    world.frame(1.0f / 60.0f);
    for (const Step& s : c.steps) {
      const Controller* def = a->controllerData();
      ASSERT_TRUE(def);
      const int p = def->findParam(s.param);
      // Stops the test before a negative index, meaning no such parameter, is cast to size_t and
      // used on the params.
      ASSERT_GE(p, 0) << s.param;
      if (def->params[static_cast<size_t>(p)].kind == ParamKind::Float)
        a->setFloat(s.param, s.value);
      else
        a->setBool(s.param, s.value != 0.0f);
      // Sixty frames make one second, so the state is entered and its clip runs on far enough for
      // events along the way to fire.
      for (int i = 0; i < 60; ++i) world.frame(1.0f / 60.0f);
      EXPECT_EQ(a->currentStateName(), s.state) << c.controller << " " << s.param;
    }
    // The message shows the newest log line of any level; the empty check is there because back()
    // on an empty list is undefined.
    EXPECT_EQ(Log::count(LogLevel::Error), 0u) << c.controller << ": " << (Log::lines().empty() ? "" : Log::lines().back().text);
  }
}

}  // namespace
}  // namespace engine::anim::clips::test
