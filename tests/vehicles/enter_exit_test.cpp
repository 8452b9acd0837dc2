// Getting into and out of a car: the entry volume (with real trigger events),
// the car's getting-in controller with its driver models, door and sounds,
// and the steering wheel. A small scene: ground, a car standing still, the
// character as a kinematic capsule moved in and out of the volume.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/anim_library.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "frontend/scene_names.h"
#include "state/shared_state.h"
#include "vehicles/buttons_controller.h"
#include "vehicles/enter_trigger_car.h"
#include "vehicles/player_enter_exit_controller.h"
#include "vehicles/steering_wheel.h"

namespace {

using json = nlohmann::json;
using engine::Vec3;

// At 0.01 s a frame, two checks can bracket a change closely: the getting-out test looks at 0.58 s
// and again at 0.62 s, four frames later.
constexpr float kFrame = 0.01f;  // s

// Builds one scene object as JSON. The keys of extra are merged last, so a key it shares with the
// first two, such as "components", replaces the value given here.
json object(const std::string& name, json components = json::array(), json extra = json::object()) {
  json o = {{"name", name}, {"components", components}};
  o.update(extra);
  return o;
}

// Where the character stands: inside the volume beside the driver's door, or
// well away from the car.
const Vec3 kAtDoor{-1.7f, 0.1f, 0.2f};
const Vec3 kAway{-8.0f, 0.1f, 0.0f};

// Runs the real scene loader, physics, audio and animation on a scene made in code. A test calls
// open() first, since the object pointers are null until then, then moves the character with
// walkTo() and sets the controller's request flags by hand in place of the buttons.
class EnterExitTest : public ::testing::Test {
 protected:
  // Static because the constructor calls it while initialising world, before the other members
  // exist.
  static engine::WorldOptions withAssets() {
    engine::WorldOptions o;
    o.assets_dir = STREETHEAT_ASSETS_DIR;  // the driver and door controllers
    return o;
  }
  EnterExitTest() : world(withAssets()) {}
  // The driving flags are static members that outlive a test's world, so they are reset before
  // anything is loaded. The physics, audio and animation systems go in before open() loads
  // components that belong to them.
  void SetUp() override {
    state::resetSharedState();
    engine::Log::setEcho(false);
    engine::Log::clear();
    engine::installPhysics(world);
    engine::installAudio(world, /*headless=*/true);
    engine::anim::installAnimation(world);
  }

  // Builds and loads the scene, then fetches the pointers again, so a test may call it once per
  // case. The car stands at the origin, turned by car_euler in degrees. It returns void because
  // the ASSERT macros need that.
  void open(const std::string& scene_name = "City", bool driver_inside = false, const Vec3& car_euler = Vec3(0)) {
    // Cleared for each load, so that the error check at the end covers this scene and not an
    // earlier case.
    engine::Log::clear();
    // The three driver models start inactive; which one is active later tells the tests the stage
    // of the sequence. Driver_Enter has an offset of its own, the place it must start from each
    // time.
    const json drivers = {object("Driver_Enter", {{{"type", "Animator"}, {"controller", "driver_enter"}}},
                                 {{"active", false}, {"position", {-0.3, 0.3, 0.1}}}),
                          object("Driver_Seated", {{{"type", "Animator"}, {"controller", "driver_seated"}}},
                                 {{"active", false}}),
                          object("Driver_Exit", {{{"type", "Animator"}, {"controller", "driver_exit"}}},
                                 {{"active", false}})};
    // Door_Hinge is an otherwise empty child, there because the animator names it in extra_bones.
    const json door = object("Door_Left",
                             {{{"type", "Animator"},
                               {"controller", "car_door"},
                               {"root_bone", "Door_Left"},
                               {"extra_bones", {"Door_Hinge"}}}},
                             {{"position", {-0.9, 0.5, 0.9}}, {"children", {object("Door_Hinge")}}});
    // With play_on_awake off, a sound found playing was started by the controller and not by the
    // load.
    auto sound = [](const std::string& name, const std::string& clip) {
      return object(name, {{{"type", "AudioSource"}, {"clip", clip}, {"play_on_awake", false}}});
    };
    json children = drivers;
    children.push_back(door);
    children.push_back(sound("Door_Open", "door_open"));
    children.push_back(sound("Door_Close", "door_close"));
    // With the car unturned the box spans x from -2.4 to -1.0, y from 0 to 2 and z from -0.8 to
    // 1.2, which puts kAtDoor in the middle of its floor area. As a trigger it reports the
    // character without pushing him.
    children.push_back(object("Enter_Trigger",
                              {{{"type", "BoxCollider"}, {"size", {1.4, 2.0, 2.0}}, {"is_trigger", true}},
                               {{"type", "Enter_Trigger_Car"}}},
                              {{"position", {-1.7, 1.0, 0.2}}}));
    // The paths begin with the root's name at load, Car_Idle, although the root is renamed while
    // the player is at the door. The scream is different: it names the template added below, not
    // an object in the scene.
    const json peec_data = {{"type", "Player_EnterExit_Controller"},
                       {"player_enter", "Car_Idle/Enter_Exit/Driver_Enter"},
                       {"player_driving", "Car_Idle/Enter_Exit/Driver_Seated"},
                       {"player_exit", "Car_Idle/Enter_Exit/Driver_Exit"},
                       {"door_left", "Car_Idle/Enter_Exit/Door_Left"},
                       {"audio_open", "Car_Idle/Enter_Exit/Door_Open"},
                       {"audio_close", "Car_Idle/Enter_Exit/Door_Close"},
                       {"audio_scream_short_male", "Scream"},
                       {"driver_inside", driver_inside}};
    const json car = object("Car_Idle", json::array(),
                            {{"rotation", {car_euler.x, car_euler.y, car_euler.z}},
                             {"children", {object("Enter_Exit", json::array({peec_data}), {{"children", children}})}}});
    // Kinematic and without gravity, so the character stays exactly where a test puts him, and the
    // positions compared later are not disturbed by physics.
    const json player = object("Player",
                               {{{"type", "RigidBody"}, {"is_kinematic", true}, {"use_gravity", false}},
                                {{"type", "CapsuleCollider"}, {"center", {0, 0.9, 0}}, {"radius", 0.3}, {"height", 1.8}}},
                               {{"tag", "Player"}, {"position", {kAway.x, kAway.y, kAway.z}}});
    // The same body as the player but with no tag, so the tag and the name are what set the two
    // apart for the entry volume.
    const json stranger = object("Pedestrian",
                                 {{{"type", "RigidBody"}, {"is_kinematic", true}, {"use_gravity", false}},
                                  {{"type", "CapsuleCollider"}, {"center", {0, 0.9, 0}}, {"radius", 0.3}, {"height", 1.8}}},
                                 {{"position", {kAway.x, kAway.y, kAway.z + 4}}});
    // Only a template: no scream is in the scene until the controller makes one, so counting
    // objects of this name counts the screams.
    world.scenes().addTemplate("Scream", object("Scream", {{{"type", "AudioSource"}, {"clip", "scream_short_male"}}},
                                                {{"tag", "scream"}}));
    world.scenes().addScene(scene_name, {{"objects", {car, player, stranger}}});
    ASSERT_TRUE(world.loadSceneNow(scene_name));
    car_root = world.find("Car_Idle");
    enter_exit = car_root->findChild("Enter_Exit");
    peec = enter_exit->getComponent<Player_EnterExit_Controller>();
    volume = enter_exit->findChild("Enter_Trigger");
    character = world.find("Player");
    ASSERT_TRUE(peec && volume && character);
    // The components get two frames to start, so errors from their first updates are caught as
    // well as those from loading.
    frames(2);
    EXPECT_FALSE(engine::Log::contains(engine::LogLevel::Error, "")) << "scene errors";
  }
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) world.frame(kFrame);
  }
  // Counts from a moment on the world clock, not from the call, so successive checks against one
  // start time do not drift. The 1e-6 keeps rounding in the summed time from adding a frame. A
  // moment already past runs nothing.
  void runUntil(double since, double seconds) {
    while (world.time().time < since + seconds - 1e-6) frames();
  }
  // A jump with no path between: the trigger events come from physics comparing the overlaps
  // before and after it.
  void walkTo(engine::Object* who, const Vec3& p) {
    who->setPosition(p);
    frames(3);  // a physics step or two to see the trigger
  }
  // Reads the model's own flag, so an inactive parent does not alter the answer.
  bool shown(const char* driver) const { return enter_exit->findChild(driver)->activeSelf(); }
  // Reads the animator parameter that the controller sets, not the pose of the door, so the checks
  // do not depend on how far the swing has got.
  bool door(const char* parameter) const {
    return enter_exit->findChild("Door_Left")->getComponent<engine::anim::Animator>()->getBool(parameter);
  }
  bool playing(const char* sound) const {
    return enter_exit->findChild(sound)->getComponent<engine::AudioSource>()->isPlaying();
  }

  // The pointers below are borrowed from this world. They go stale when their object is destroyed,
  // and open() replaces them.
  engine::World world;
  engine::Object* car_root = nullptr;
  engine::Object* enter_exit = nullptr;
  engine::Object* volume = nullptr;
  engine::Object* character = nullptr;
  Player_EnterExit_Controller* peec = nullptr;
};

TEST_F(EnterExitTest, WalkingInMarksTheCarAndWalkingOutLeavesItRecordedButIdle) {
  open();
  walkTo(world.find("Pedestrian"), kAtDoor);  // not the player: ignored
  EXPECT_FALSE(Buttons_Controller::player_on_spot);
  EXPECT_EQ(car_root->name(), "Car_Idle");
  // The pedestrian goes back to his starting place first, so that what follows can only come from
  // the player.
  walkTo(world.find("Pedestrian"), kAway + Vec3(0, 0, 4));

  walkTo(character, kAtDoor);
  EXPECT_TRUE(Buttons_Controller::player_on_spot);
  // The record holds the object with the controller, neither the car's root nor the volume. It
  // stays after the player walks out; player_on_spot is what says whether he is there.
  EXPECT_EQ(Buttons_Controller::car_player_is_driving.get(), enter_exit);
  EXPECT_EQ(car_root->name(), "Car_Driving");
  walkTo(character, kAway);
  EXPECT_FALSE(Buttons_Controller::player_on_spot);
  EXPECT_EQ(car_root->name(), "Car_Idle");
  EXPECT_EQ(Buttons_Controller::car_player_is_driving.get(), enter_exit);
}

// No leave event comes for a volume that goes away under the character: it
// clears the spot itself, so the button hides and nobody gets into a wreck.
TEST_F(EnterExitTest, AVolumeOrCarGoneWithThePlayerInItClearsTheSpot) {
  enum class Gone { VolumeOff, CarOff, CarDestroyed };
  for (Gone gone : {Gone::VolumeOff, Gone::CarOff, Gone::CarDestroyed}) {
    SCOPED_TRACE(int(gone));
    // The case before leaves its static flags behind, and a new scene alone does not clear them.
    state::resetSharedState();
    open();
    walkTo(character, kAtDoor);
    ASSERT_TRUE(Buttons_Controller::player_on_spot);
    if (gone == Gone::VolumeOff) volume->setActive(false);
    if (gone == Gone::CarOff) car_root->setActive(false);
    if (gone == Gone::CarDestroyed) world.destroy(car_root);
    frames();
    EXPECT_FALSE(Buttons_Controller::player_on_spot);
    // After the destroy car_root points at a dead object, so the name is read only in the other
    // two cases.
    if (gone != Gone::CarDestroyed) {
      EXPECT_EQ(car_root->name(), "Car_Idle");
    }
  }
}

TEST_F(EnterExitTest, AnotherCarGoneLeavesTheSpotAtThisOne) {
  open();
  walkTo(character, kAtDoor);
  // The player has since walked to a second car, recorded now.
  engine::Object* other = world.createObject("Other_Car");
  // A bare object stands in for the second car's controller; only the record matters here. This
  // car's volume finds another car recorded when it goes off, and must leave the spot alone.
  Buttons_Controller::car_player_is_driving = engine::ObjectRef(world.createObject("Enter_Exit", other));
  volume->setActive(false);
  EXPECT_TRUE(Buttons_Controller::player_on_spot);
}

// Hiding the character takes his collider out of the volume, much as walking away would. The spot
// and the car's name must survive it, or the car would turn idle under its driver.
TEST_F(EnterExitTest, HidingTheCharacterInTheSeatIsNoWalkingOut) {
  open();
  walkTo(character, kAtDoor);
  peec->enter_car = true;
  frames(5);
  EXPECT_FALSE(character->activeSelf());
  EXPECT_TRUE(Buttons_Controller::player_on_spot);
  EXPECT_EQ(car_root->name(), "Car_Driving");
}

// The getting in, step by step: s after the request -> what shows.
TEST_F(EnterExitTest, GettingInHidesTheCharacterPlaysTheModelsAndSwingsTheDoor) {
  struct Step {
    float at;
    bool enter, seated, door_open;
  };
  struct Case {
    bool driver_inside;
    std::vector<Step> steps;
  };
  // The checks sit in pairs around each change. With an empty seat the models swap between 0.58
  // and 0.63 s and the door shuts between 0.78 and 0.84 s. Pulling a driver out moves both changes
  // 0.6 s later, to 1.18 to 1.23 s and 1.38 to 1.44 s.
  const Case cases[] = {
      {false, {{0.01f, true, false, true}, {0.58f, true, false, true}, {0.63f, false, true, true},
               {0.78f, false, true, true}, {0.84f, false, true, false}}},
      {true, {{0.01f, true, false, true}, {1.18f, true, false, true}, {1.23f, false, true, true},
              {1.38f, false, true, true}, {1.44f, false, true, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver_inside ? "pulling a driver out" : "empty seat");
    state::resetSharedState();
    open("City", c.driver_inside);
    walkTo(character, kAtDoor);
    const Vec3 stood = character->position();
    peec->enter_car = true;
    frames();
    // One frame has already run since the request, so the start time is set back by a frame.
    const double asked = world.time().time - kFrame;
    EXPECT_FALSE(character->activeSelf());
    EXPECT_EQ(character->parent(), car_root);  // under the parent of the controller's object
    // Hanging the character under the car must keep his world position, which is where getting out
    // starts from.
    EXPECT_NEAR(glm::distance(character->position(), stood), 0.0f, 1e-4f);
    EXPECT_FALSE(shown("Driver_Exit"));
    EXPECT_FALSE(peec->driver_inside);  // the traffic driver sees the seat empty at once
    EXPECT_TRUE(playing("Door_Open"));
    // The door's animator keeps the old answer while the controller's own flag is already cleared,
    // because the pull-out is still to be played.
    EXPECT_EQ(door("driver_inside"), c.driver_inside);
    EXPECT_EQ(world.findAll("Scream").size(), c.driver_inside ? 1u : 0u);
    // The times must ascend, since runUntil() cannot go back.
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.at);
      runUntil(asked, s.at);
      EXPECT_EQ(shown("Driver_Enter"), s.enter);
      EXPECT_EQ(shown("Driver_Seated"), s.seated);
      EXPECT_EQ(door("OpenClose"), s.door_open);
      if (s.seated) {
        EXPECT_FALSE(door("driver_inside"));
        EXPECT_TRUE(playing("Door_Close"));
      }
    }
  }
}

TEST_F(EnterExitTest, GettingInAgainAfterThePullOutTakesTheShortWay) {
  open("City", /*driver_inside=*/true);
  walkTo(character, kAtDoor);
  peec->enter_car = true;
  // The long way is over by 1.44 s, so 1.6 s leaves the driver seated before he is asked out.
  runUntil(world.time().time, 1.6);
  peec->exit_car = true;
  runUntil(world.time().time, 1.0);
  ASSERT_TRUE(character->activeSelf());
  // Root motion carried the getting-in model to the seat last time; it
  // starts from the door again.
  engine::Object* model = enter_exit->findChild("Driver_Enter");
  const Vec3 at_door = model->localPosition();
  model->setLocalPosition(at_door + Vec3(0.75f, 0, 0));
  peec->enter_car = true;
  frames();
  EXPECT_NEAR(glm::distance(model->localPosition(), at_door), 0.0f, 1e-5f);
  const double asked = world.time().time - kFrame;
  // 0.63 s is enough only for the short way; with a driver to pull out the seat would fill after
  // 1.18 s.
  runUntil(asked, 0.63);
  EXPECT_TRUE(shown("Driver_Seated"));
  EXPECT_EQ(world.findAll("Scream").size(), 1u);  // one scream, the first time
}

// Out on a slope: upright (no pitch or roll), the heading kept, where it stood.
TEST_F(EnterExitTest, GettingOutPutsTheCharacterBackUprightBesideTheDoor) {
  open("City", false, Vec3(6.0f, 30.0f, -8.0f));
  walkTo(character, car_root->transformPoint(kAtDoor));
  // Kept in the car's own coordinates, because the car moves before he gets out and the world
  // position would no longer mean beside the door.
  const Vec3 stood_local = car_root->inverseTransformPoint(character->position());
  peec->enter_car = true;
  runUntil(world.time().time, 1.0);
  // The car drives off and turns with the character hung under it.
  car_root->setPosition(car_root->position() + Vec3(20, 0, 35));
  car_root->setEulerAngles(car_root->eulerAngles() + Vec3(0, 40, 0));
  // Read after the car has turned, so the heading to keep includes the 40 degrees he was carried
  // round.
  const float heading = character->eulerAngles().y;
  peec->exit_car = true;
  frames();
  const double asked = world.time().time - kFrame;
  EXPECT_TRUE(shown("Driver_Exit"));
  EXPECT_FALSE(shown("Driver_Seated"));
  EXPECT_TRUE(door("OpenClose"));
  runUntil(asked, 0.58);
  EXPECT_FALSE(character->activeSelf());
  runUntil(asked, 0.62);
  EXPECT_TRUE(character->activeSelf());
  EXPECT_EQ(character->parent(), nullptr);
  EXPECT_FALSE(shown("Driver_Exit"));
  EXPECT_FALSE(door("OpenClose"));
  const Vec3 e = character->eulerAngles();
  EXPECT_NEAR(e.x, 0.0f, 1e-3f);
  EXPECT_NEAR(e.z, 0.0f, 1e-3f);
  EXPECT_NEAR(e.y, heading, 1e-2f);
  EXPECT_NEAR(glm::distance(car_root->inverseTransformPoint(character->position()), stood_local), 0.0f, 1e-3f);
}

TEST_F(EnterExitTest, TwoExitRequestsOfOnePressGiveOneGettingOut) {
  open();
  walkTo(character, kAtDoor);
  peec->enter_car = true;
  runUntil(world.time().time, 1.0);
  peec->exit_car = true;
  frames();
  peec->exit_car = true;  // the mode switch's own request, a frame later
  frames();
  // Two frames have run since the first request, and the timing must count from that one, not from
  // the repeat.
  const double asked = world.time().time - 2 * kFrame;
  runUntil(asked, 0.62);
  EXPECT_TRUE(character->activeSelf());
  // A little past the end of the first getting-out, where a second one begun by the repeated
  // request would show the exit model again.
  runUntil(asked, 0.7);
  EXPECT_TRUE(character->activeSelf());
  EXPECT_FALSE(shown("Driver_Exit"));
}

TEST_F(EnterExitTest, TheSeatedDriverTurnsWithTheSteeringButtons) {
  struct Case {
    int steer;
    bool right, left;
  };
  open();
  walkTo(character, kAtDoor);
  peec->enter_car = true;
  runUntil(world.time().time, 1.0);
  auto* driver = enter_exit->findChild("Driver_Seated")->getComponent<engine::anim::Animator>();
  // Goes from left straight to right, so setting one side must also clear the other, and 0 must
  // clear both.
  for (const Case c : {Case{-1, false, true}, Case{1, true, false}, Case{0, false, false}}) {
    SteeringWheel::steer = c.steer;
    frames();
    EXPECT_EQ(driver->getBool("turn_right"), c.right) << c.steer;
    EXPECT_EQ(driver->getBool("turn_left"), c.left) << c.steer;
  }
}

TEST_F(EnterExitTest, InTheShowroomTheCarsControllerDoesNothing) {
  open(std::string(scene::kVehicleSelection));
  walkTo(character, kAtDoor);
  peec->enter_car = true;
  // Elsewhere a single frame is enough to take the request and hide the character, so ten leave no
  // doubt.
  frames(10);
  EXPECT_TRUE(peec->enter_car);  // never taken
  EXPECT_TRUE(character->activeSelf());
  EXPECT_FALSE(shown("Driver_Enter"));
}

// Frames of 0.05 s: held right, -20 then -40 where it holds; released, back
// to 0 in one frame. The limit is tested before the step.
TEST(SteeringWheelTest, TheWheelTurnsAtFourHundredDegreesASecondUpToForty) {
  struct Case {
    int steer;
    float dt;
    std::vector<float> angles;  // after each frame, from 0
  };
  // Steering right turns the angle negative. A frame of 0.05 s is a step of 400 * 0.05 = 20
  // degrees. At 0.03 s the step is 12: -36 is still within 40, so one more step is taken and the
  // wheel holds at -48.
  const Case cases[] = {
      {1, 0.05f, {-20, -40, -40, -40}},
      {-1, 0.05f, {20, 40, 40}},
      {1, 0.03f, {-12, -24, -36, -48, -48}},
      {0, 0.05f, {0, 0}},
  };
  for (const Case& c : cases) {
    float angle = 0.0f;
    for (size_t i = 0; i < c.angles.size(); ++i) {
      angle = SteeringWheel::step(angle, c.steer, c.dt);
      EXPECT_NEAR(angle, c.angles[i], 1e-3f) << "steer " << c.steer << " dt " << c.dt << " frame " << i;
    }
  }
  struct Release {
    float from, dt, expected;
  };
  // A release takes off a share of the angle, 400 * dt and at most all of it, not a fixed number
  // of degrees. From -48 with 0.001 s the share is 0.4, leaving -28.8; at 1/60 s it would be 6.7,
  // so the wheel is at 0 in one frame.
  for (const Release r : {Release{-40, 0.05f, 0}, Release{-48, 0.001f, -48 + 48 * 0.4f}, Release{40, 1 / 60.f, 0}})
    EXPECT_NEAR(SteeringWheel::step(r.from, 0, r.dt), r.expected, 1e-3f) << r.from << " " << r.dt;
}

TEST(SteeringWheelTest, EveryWheelFollowsTheSharedValueAboutItsOwnZAxis) {
  state::resetSharedState();
  engine::World world;
  engine::Object* column = world.createObject("Column");
  // The tilted parent shows whether the wheel turns in its own frame: Wheel_A must read the same
  // local angles as Wheel_B, which has no parent.
  column->setLocalEulerAngles({-25, 0, 0});
  engine::Object* a = world.createObject("Wheel_A", column);
  engine::Object* b = world.createObject("Wheel_B");
  a->addComponent<SteeringWheel>();
  b->addComponent<SteeringWheel>();
  SteeringWheel::steer = 1;
  // Two frames of 20 degrees bring both wheels to -40.
  world.frame(0.05f);
  world.frame(0.05f);
  for (engine::Object* w : {a, b}) {
    EXPECT_NEAR(w->localEulerAngles().z, -40.0f, 1e-3f) << w->name();
    EXPECT_NEAR(w->localEulerAngles().x, 0.0f, 1e-3f) << w->name();
  }
  EXPECT_NEAR(column->localEulerAngles().x, -25.0f, 1e-3f);  // the column keeps its tilt
  SteeringWheel::steer = 0;
  // One frame of 0.05 s is long enough for the release to bring the wheel all the way back.
  world.frame(0.05f);
  EXPECT_NEAR(a->getComponent<SteeringWheel>()->steer_angle, 0.0f, 1e-4f);
}

}  // namespace
