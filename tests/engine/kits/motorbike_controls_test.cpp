// The motorbike from scene data (DrivableMotorbike) and its controls: only
// the ridden bike is driven, the buttons answer a finger entering and
// leaving, the steering walks 0.07 a step from the buttons and 0.4 from the
// tilt, the scheme and sensitivity come through the game's hook.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/application.h"
#include "engine/core/input.h"
#include "engine/kits/drivable_motorbike.h"
#include "engine/kits/moto_camera.h"
#include "engine/ui/button.h"
#include "moto_fixture.h"

namespace engine::kits::test {
namespace {

using json = nlohmann::json;

// Builds one scene object as JSON. The keys of extra are merged last with update(), so position,
// children or active can be added, and a key that is already there would be overwritten.
json object(const std::string& name, json components = json::array(), json extra = json::object()) {
  json o = {{"name", name}, {"components", components}};
  o.update(extra);
  return o;
}

// The braces decide the JSON type here: a list made only of string-led pairs becomes an object, so
// the inner braces give {"type": "Button"} and the outer ones wrap it in a one-element component
// array.
json button(const std::string& name) { return object(name, {{{"type", "Button"}}}); }

// A bike as scene data: the body given in the data is the one used.
json bikeData(const std::string& name, float x, const std::string& model = "motorbike") {
  // The order of the components matters: the bad data test edits the DrivableMotorbike entry by
  // its index, 1. The rider starts inactive, so nobody rides the bike until ride() switches it on,
  // and its path begins with the bike's own name so that two bikes in one scene stay apart.
  return object(name,
                {{{"type", "RigidBody"}},
                 {{"type", "DrivableMotorbike"}, {"model", model}, {"tuning_file", ""}, {"rider", name + "/Rider"}}},
                {{"position", {x, 0, 0}},
                 {"children",
                  {object("Rider", {{{"type", "MotorbikeRider"}}}, {{"active", false}})}}});
}

class ControlsTest : public MotoTest {
 protected:
  // The hook captures this fixture and returns the current value of settings whenever it is
  // called, so a test can change settings after the scene has loaded. TearDown must clear it, or
  // the hook would go on pointing at a destroyed fixture.
  void SetUp() override { setMotorbikeSettingsHook([this] { return settings; }); }
  void TearDown() override { setMotorbikeSettingsHook({}); }

  // Loads a fresh scene from the given bikes plus a road and the control panel. The road is 1 m
  // thick and centred at y = -0.5, so its top lies at y = 0, where bikeData puts the bikes. A test
  // may call this several times; object pointers taken before a call must be looked up again after
  // it.
  void open(std::vector<json> bikes) {
    // The fixture's ground goes with the scene it was made in.
    bikes.push_back(object("Road", {{{"type", "BoxCollider"}, {"size", {800, 1, 800}}}}, {{"position", {0, -0.5, 0}}}));
    bikes.push_back(object("Panel",
                           {{{"type", "MotorbikeControls"},
                             {"throttle_button", "Panel/Accelerator"},
                             {"brake_button", "Panel/Brake"},
                             {"left_button", "Panel/Steer/LeftArrow"},
                             {"right_button", "Panel/Steer/RightArrow"},
                             {"steer_buttons", "Panel/Steer"},
                             {"touch_controls", "Panel/Touch"},
                             {"horn_button", "Panel/Horn"}}},
                           {{"children",
                             {button("Accelerator"), button("Brake"), button("Horn"), object("Touch"),
                              object("Steer", json::array(), {{"children", {button("LeftArrow"), button("RightArrow")}}})}}}));
    world.scenes().addScene("Ride", {{"objects", bikes}});
    // A failed ASSERT leaves only this helper, not the calling test, and controls then keeps its
    // earlier value.
    ASSERT_TRUE(world.loadSceneNow("Ride"));
    controls = world.find("Panel")->getComponent<MotorbikeControls>();
    steps(2);
  }
  MotorbikePhysicsController* bikeNamed(const std::string& name) {
    Object* o = world.find(name);
    return o ? o->getComponent<MotorbikePhysicsController>() : nullptr;
  }
  // Getting on and off is just the Rider child being shown or hidden. The bike must exist and have
  // that child, as neither lookup is checked.
  void ride(const std::string& name, bool on) { world.find(name)->findChild("Rider")->setActive(on); }
  ui::Button* buttonNamed(const std::string& name) { return world.find(name)->getComponent<ui::Button>(); }

  MotorbikeControlSettings settings;
  MotorbikeControls* controls = nullptr;
};

TEST_F(ControlsTest, TheTouchButtonsShowOnAPhoneOnly) {
  // The second false checks that the touch controls go away again after a scene that showed them.
  // The horn has to stay in each case.
  for (bool mobile : {false, true, false}) {
    world.app().setMobile(mobile);
    open({bikeData("Bike", 0)});
    EXPECT_EQ(world.find("Panel")->findChild("Touch")->activeSelf(), mobile);
    EXPECT_TRUE(world.find("Panel")->findChild("Horn")->activeSelf());
  }
}

TEST_F(ControlsTest, SceneDataBuildsTheBikeAroundItsOwnBodyAndRider) {
  for (const char* model : {"motorbike", "vehicle_10"}) {  // by name or by showroom slot
    SCOPED_TRACE(model);
    Log::clear();
    open({bikeData("Bike", 0, model)});
    EXPECT_EQ(Log::count(LogLevel::Error), 0u);
    MotorbikePhysicsController* b = bikeNamed("Bike");
    ASSERT_TRUE(b);
    EXPECT_EQ(world.find("Bike")->getComponents<RigidBody>().size(), 1u) << "the data's body, not a second one";
    EXPECT_EQ(b->rider.get(), world.find("Bike")->findChild("Rider"));
    // The scene data lists no wheels, so finding both shows that the component built them.
    EXPECT_TRUE(b->front_wheel.get() && b->rear_wheel.get());
    seconds(1.0f);
    EXPECT_GT(world.find("Bike")->up().y, 0.99f) << "it stands on its wheels";
  }
}

TEST_F(ControlsTest, BadSceneDataIsReportedWithTheObjectAndTheField) {
  struct Case { json data; const char* says; };
  json stray = bikeData("Stray", 0);
  // Index 1 is the DrivableMotorbike entry of bikeData.
  stray["components"][1]["rider"] = "Elsewhere";
  for (const Case& c : {Case{bikeData("Bike", 0, "hovercraft"), "field 'model': unknown model \"hovercraft\""},
                        Case{bikeData("Bike", 0, "car_sedan"), "\"car_sedan\" is not a motorbike"},
                        Case{stray, "field 'rider': 'Elsewhere' is not under the bike"}}) {
    SCOPED_TRACE(c.says);
    Log::clear();
    // Elsewhere exists and carries a MotorbikeRider, so the stray case can fail only because that
    // object is outside the bike, not because it is missing.
    open({c.data, object("Elsewhere", {{{"type", "MotorbikeRider"}}})});
    EXPECT_TRUE(Log::contains(LogLevel::Error, c.says));
  }
}

TEST_F(ControlsTest, OnlyTheRiddenBikeIsDrivenAndFollowedAndALeftBikeIsHeld) {
  // The camera starts on Bike_A, so finding it on Bike_B later proves that the controls moved it.
  open({bikeData("Bike_A", 0), bikeData("Bike_B", 6),
        object("Camera_Moto", {{{"type", "Camera"}}, {{"type", "MotoCamera"}, {"target", "Bike_A"}}})});
  buttonNamed("Accelerator")->pointerEnter();  // a thumb slides onto the pedal
  steps(1);
  EXPECT_EQ(controls->bound(), nullptr) << "nobody rides";
  EXPECT_EQ(bikeNamed("Bike_A")->throttle, 0.0f);
  // The thumb is still on the pedal from before, so the newly ridden bike gets full throttle
  // without a new touch.
  ride("Bike_B", true);
  steps(1);
  EXPECT_EQ(controls->bound(), bikeNamed("Bike_B"));
  EXPECT_EQ(world.find("Camera_Moto")->getComponent<MotoCamera>()->target.get(), world.find("Bike_B"));
  EXPECT_EQ(bikeNamed("Bike_B")->throttle, 1.0f);
  EXPECT_EQ(bikeNamed("Bike_A")->throttle, 0.0f);
  buttonNamed("Accelerator")->pointerExit();
  steps(1);
  EXPECT_EQ(bikeNamed("Bike_B")->throttle, 0.0f);
  // The pedal is held again before the rider leaves, so the zero throttle that follows comes from
  // letting the bike go and not from a lifted thumb.
  buttonNamed("Accelerator")->pointerEnter();
  steps(1);
  // Off the bike: it is let go with the rear brake on, and the controls
  // take the other one when its rider shows.
  ride("Bike_B", false);
  steps(1);
  EXPECT_EQ(controls->bound(), nullptr);
  EXPECT_EQ(bikeNamed("Bike_B")->throttle, 0.0f);
  EXPECT_EQ(bikeNamed("Bike_B")->rear_brake, 1.0f);
  ride("Bike_A", true);
  steps(1);
  EXPECT_EQ(controls->bound(), bikeNamed("Bike_A"));
  EXPECT_EQ(bikeNamed("Bike_A")->throttle, 1.0f);
  EXPECT_EQ(world.find("Camera_Moto")->getComponent<MotoCamera>()->target.get(), world.find("Bike_A"))
      << "the camera turned from the bike left to the one ridden now";
  // The panel closing lets go as well.
  world.find("Panel")->setActive(false);
  // There is no step in between: switching the panel off must release the bike at once.
  EXPECT_EQ(bikeNamed("Bike_A")->throttle, 0.0f);
  EXPECT_EQ(bikeNamed("Bike_A")->rear_brake, 1.0f);
}

TEST_F(ControlsTest, SteeringStepsAreSevenHundredthsByButtonsAndFourTenthsByTilt) {
  struct Case { int control; float sensibility; Vec3 gravity; const char* hold; std::vector<float> steer; };
  // The tilt target is 1.8 x sensibility x sideways g, held to 1, and the last step is cut short
  // to land on it: 0.3 g gives 0.54, reached as 0.4 and then 0.14 more. In the last case an arrow
  // is held under the tilt scheme and must change nothing.
  for (const Case& c : {Case{0, 1.0f, {0, -1, 0}, "RightArrow", {0.07f, 0.14f, 0.21f}},
                        Case{0, 1.0f, {0, -1, 0}, "LeftArrow", {-0.07f, -0.14f, -0.21f}},
                        Case{1, 1.0f, {0.5f, -0.866f, 0}, "", {0.4f, 0.8f, 0.9f}},  // 1.8 x 0.5 g
                        Case{1, 2.0f, {0.5f, -0.866f, 0}, "", {0.4f, 0.8f, 1.0f}},  // at the limit
                        Case{1, 1.0f, {-0.3f, -0.954f, 0}, "", {-0.4f, -0.54f, -0.54f}},  // 0.3 g turns it
                        Case{1, 2.0f, {0.15f, 0.05f, -0.985f}, "", {0.0f, 0.0f, 0.0f}},  // lying flat
                        Case{1, 1.0f, {0.5f, -0.866f, 0}, "RightArrow", {0.4f, 0.8f, 0.9f}}}) {
    SCOPED_TRACE(std::to_string(c.control) + " " + c.hold);
    // Every case starts in the buttons scheme, so the tilt can settle for a second while the
    // steering stays at zero; the scheme under test is switched on afterwards.
    settings = {0, c.sensibility};
    open({bikeData("Bike", 0)});
    ride("Bike", true);
    world.input().setAcceleration(c.gravity);
    seconds(1.0f);  // the tilt's smoothing settles, the buttons scheme keeps the bike straight
    MotorbikePhysicsController* b = bikeNamed("Bike");
    ASSERT_NEAR(b->steer(), 0.0f, 1e-6f);
    EXPECT_NEAR(controls->tilt(), tiltSideways(c.gravity), 1e-3f);
    settings.control = c.control;
    if (*c.hold) buttonNamed(c.hold)->pointerEnter();
    steps(1);  // the controls write the inputs; each physics step after it takes one step
    std::vector<float> got;
    for (size_t i = 0; i < c.steer.size(); ++i) {
      steps(1);
      got.push_back(b->steer());
    }
    // The tolerance leaves room for the smoothed tilt: an error of 0.001 g becomes 0.0018 of
    // steering at sensibility 1.
    for (size_t i = 0; i < c.steer.size(); ++i) EXPECT_NEAR(got[i], c.steer[i], 2e-3f) << "step " << i;
    EXPECT_EQ(world.find("Panel")->findChild("Steer")->activeSelf(), c.control == 0)
        << "the steering buttons show with the buttons scheme only";
  }
}

TEST_F(ControlsTest, KeysAndGamepadRideOnDesktopAndDamagedSettingsSteerByButtons) {
  open({bikeData("Bike", 0)});
  ride("Bike", true);
  MotorbikePhysicsController* b = bikeNamed("Bike");
  struct Case { Key key; float throttle, brake, rear, steer; };
  // The columns are throttle, brake, rear brake and steering input. Each key is released before
  // the next is pressed, so the zeros also show that the previous key's input was dropped.
  for (const Case c : {Case{Key::W, 1, 0, 0, 0}, Case{Key::Up, 1, 0, 0, 0}, Case{Key::S, 0, 1, 0, 0},
                       Case{Key::Space, 0, 0, 1, 0}, Case{Key::A, 0, 0, 0, -1}, Case{Key::Right, 0, 0, 0, 1}}) {
    SCOPED_TRACE(std::string(keyName(c.key)));
    world.input().setKey(c.key, true);
    steps(1);
    EXPECT_EQ(b->throttle, c.throttle);
    EXPECT_EQ(b->brake, c.brake);
    EXPECT_EQ(b->rear_brake, c.rear);
    // This is the raw input, which jumps straight to its full value; steer() would still be
    // walking there in small steps.
    EXPECT_EQ(b->steer_input, c.steer);
    world.input().setKey(c.key, false);
  }
  // The horn key presses the panel's horn button while held.
  int horn_downs = 0, horn_ups = 0;
  buttonNamed("Horn")->addListener(ui::ButtonEvent::Down, [&] { ++horn_downs; });
  buttonNamed("Horn")->addListener(ui::ButtonEvent::Up, [&] { ++horn_ups; });
  // GamepadButton::Count is no real button here; it marks the pass that uses the H key instead.
  for (GamepadButton pad : {GamepadButton::Count, GamepadButton::Y}) {
    const bool key = pad == GamepadButton::Count;
    if (key) world.input().setKey(Key::H, true);
    else world.input().setGamepadButton(pad, true);
    steps(3);
    EXPECT_TRUE(buttonNamed("Horn")->pressed());
    if (key) world.input().setKey(Key::H, false);
    else world.input().setGamepadButton(pad, false);
    steps(1);
    EXPECT_FALSE(buttonNamed("Horn")->pressed());
  }
  // One press for each pass, although each was held for three steps: holding must not repeat the
  // Down event.
  EXPECT_EQ(horn_downs, 2);
  EXPECT_EQ(horn_ups, 2);

  world.input().setGamepadAxis(GamepadAxis::RightTrigger, 0.6f);
  world.input().setGamepadAxis(GamepadAxis::LeftX, 0.1f);  // inside the stick's dead zone
  steps(1);
  EXPECT_FLOAT_EQ(b->throttle, 0.6f);
  EXPECT_EQ(b->steer_input, 0.0f);
  // Past the dead zone the stick value arrives unscaled, so -0.7 stays -0.7.
  world.input().setGamepadAxis(GamepadAxis::LeftX, -0.7f);
  steps(1);
  EXPECT_FLOAT_EQ(b->steer_input, -0.7f);

  // An unknown scheme, 5, falls back to the buttons, 0. A NaN or negative sensibility is replaced
  // by 1 while the valid tilt scheme beside it is kept.
  for (const MotorbikeControlSettings s : {MotorbikeControlSettings{5, 1.0f},
                                           MotorbikeControlSettings{1, std::numeric_limits<float>::quiet_NaN()},
                                           MotorbikeControlSettings{1, -2.0f}}) {
    settings = s;
    steps(1);
    EXPECT_EQ(b->control, s.control == 1 ? 1 : 0);
    EXPECT_EQ(b->sensibility, 1.0f);
  }
}

}  // namespace
}  // namespace engine::kits::test
