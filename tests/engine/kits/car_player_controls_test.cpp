// The player's driving controls: SetNextCar binds "Car_Driving" and lets the
// car before it stand, the pedals and steering buttons reach the game's
// hooks on a finger entering and leaving, steering by buttons and by tilt
// with the sensitivity and the car's limit, keys and gamepad, the camera of
// the driven car, the rev counter's rpm and the "Buttons_Driving" name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/kits/car_chase_camera.h"
#include "engine/kits/car_physics_controller.h"
#include "engine/kits/car_player_controls.h"
#include "engine/kits/drivable_car.h"
#include "engine/kits/rev_counter.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_rect.h"
#include "tests/game_world.h"

namespace engine::test {
namespace {

using testworld::logText;

using kits::CarPlayerControls;
// Feeds fingers, keys, gamepad axes and tilt into a small driving panel and checks both ends: the
// fields of the bound car, and what the game's hooks were told. SetUp installs hooks that write
// into Heard and builds the panel hidden. A test then spawns a car, calls drive() to show the
// panel and bind the car by name, changes some input, and runs frames() before reading results.
// Checks made with no frame in between are deliberate: they show that an effect comes at once. The
// hooks belong to the class, not to one panel, so TearDown clears them.
constexpr float kFrame = 0.02f;

WorldOptions assetOptions() {
  WorldOptions o;
  o.assets_dir = STREETHEAT_ASSETS_DIR;
  return o;
}

// What the game would hear, and the settings it gives back.
struct Heard {
  // Keeps the order of the calls, so a repeated or extra report shows up; the fields below hold
  // only the latest value.
  std::vector<std::string> events;
  int steer = 0;
  bool braking = false;
  // Stays negative until the first report.
  float rpm = -1.0f;
  int rpm_calls = 0;
  // In the steering cases below, 0 steers by the buttons and 1 by tilt.
  int scheme = 0;
  float sensibility = 1.0f;
};

class CarPlayerControlsTest : public ::testing::Test {
 protected:
  CarPlayerControlsTest() : world(assetOptions()) {}

  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    installPhysics(world);
    installUi(world);
    Object* ground = world.createObject("Ground");
    ground->setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = Vec3(400, 1, 400);
    kits::CarControlHooks h;
    h.steer_buttons = [this](int s) {
      heard.steer = s;
      heard.events.push_back("steer " + std::to_string(s));
    };
    h.accelerator_entered = [this] { heard.events.push_back("accelerator entered"); };
    h.accelerator_left = [this] { heard.events.push_back("accelerator left"); };
    h.braking = [this](bool b) {
      heard.braking = b;
      heard.events.push_back(b ? "braking" : "not braking");
    };
    h.rpm = [this](float rpm) {
      heard.rpm = rpm;
      ++heard.rpm_calls;
    };
    // Asked for live, so a test can change the scheme or the sensitivity in the middle of a drive.
    h.control_scheme = [this] { return heard.scheme; };
    h.sensibility = [this] { return heard.sensibility; };
    CarPlayerControls::installHooks(std::move(h));
    buildPanel();
  }
  // The hooks hold a pointer to this fixture, so they must be replaced before it is destroyed.
  void TearDown() override { CarPlayerControls::installHooks({}); }

  // Buttons_Car > Driving > the four buttons (Brake without a Button: the
  // controls add one) and a rev counter; the car camera beside it.
  void buildPanel() {
    panel = world.createObject("Buttons_Car");
    // Hidden until drive(), so the controls have their references to the buttons and the camera
    // before they are first shown.
    panel->setActive(false);
    driving = world.createObject("Driving", panel);
    // Taken from the controls' own list, so the objects carry the names they look for.
    for (std::string_view name : CarPlayerControls::kButtonNames) {
      Object* b = world.createObject(std::string(name), driving);
      if (name != "Brake") b->addComponent<ui::Button>();
    }
    Object* gauge = world.createObject("RevCounter", driving);
    gauge->addComponent<ui::UiRect>()->size = {200, 200};
    rev = gauge->addComponent<kits::RevCounter>();
    rev->target_name = "";  // reads only what the controls bind
    camera = world.createObject("Camera_Car");
    camera->setActive(false);
    camera->addComponent<Camera>();
    chase = camera->addComponent<kits::CarChaseCamera>();
    controls = panel->addComponent<CarPlayerControls>();
    controls->driving_buttons = ObjectRef(driving);
    controls->camera = ObjectRef(camera);
  }
  kits::CarPhysicsController* spawn(const char* name, float x) {
    return kits::spawnDrivableCar(world, "vehicle_7", Vec3(x, 0.05f, 0), Quat(1, 0, 0, 0), name);
  }
  void frames(float s) {
    for (int i = 0; i < int(s / kFrame + 0.5f); ++i) {
      // Input set before the call is seen by the first frame, because beginFrame() comes after it.
      // A call of 0.1 s runs five frames.
      world.frame(kFrame);
      world.input().beginFrame();
    }
  }
  ui::Button& button(std::string_view name) {
    // Call this after drive(): Brake gets its Button from the controls, not from buildPanel().
    Object* o = world.find(objectName(name));
    EXPECT_NE(o, nullptr) << name;
    return *o->getComponent<ui::Button>();
  }
  static std::string objectName(std::string_view n) { return std::string(n); }
  // Shows the panel and binds the car named Car_Driving.
  void drive() {
    // A car named Car_Driving must already exist when a test expects one to be bound, as the name
    // is looked up during the message and not in a later frame.
    panel->setActive(true);
    ASSERT_TRUE(panel->sendMessage("SetNextCar", {}, MessageMode::Required)) << logText();
  }

  World world;
  Heard heard;
  Object* panel = nullptr;
  Object* driving = nullptr;
  Object* camera = nullptr;
  kits::RevCounter* rev = nullptr;
  kits::CarChaseCamera* chase = nullptr;
  CarPlayerControls* controls = nullptr;
};

TEST_F(CarPlayerControlsTest, SetNextCarBindsCarDrivingAndTheCarBeforeIsLeftStanding) {
  kits::CarPhysicsController* first = spawn("Car_Driving", 0);
  drive();
  EXPECT_EQ(controls->car(), first);
  EXPECT_EQ(rev->car.get(), first);
  EXPECT_EQ(chase->target.get(), &first->object());
  button("Accelerator").pointerEnter();
  frames(0.5f);
  EXPECT_EQ(first->throttle, 1.0f);
  EXPECT_FALSE(first->handbrake);

  // The player swaps cars: the new one is named Car_Driving, the old one not.
  first->object().setName("Car_Idle");
  kits::CarPhysicsController* second = spawn("Car_Driving", 20);
  // Set by hand to show that binding a car releases its handbrake.
  second->handbrake = true;
  ASSERT_TRUE(panel->sendMessage("SetNextCar", {}, MessageMode::Required));
  EXPECT_EQ(controls->car(), second);
  // No frame has run since the message, so SetNextCar itself must have cleared the old car's
  // inputs.
  EXPECT_EQ(first->throttle, 0.0f);
  EXPECT_EQ(first->brake, 0.0f);
  EXPECT_EQ(first->steer, 0.0f);
  EXPECT_TRUE(first->handbrake);
  EXPECT_FALSE(second->handbrake);
  EXPECT_EQ(chase->target.get(), &second->object());
  EXPECT_EQ(rev->car.get(), second);
  // The finger never left the accelerator, so its hold has to pass to the new car without a fresh
  // enter event.
  frames(3.0f);
  EXPECT_EQ(first->throttle, 0.0f);
  EXPECT_LT(first->speedKmh(), 1.0f) << "the car left behind rolls";
  EXPECT_GT(second->speedKmh(), 10.0f) << "the held pedal drives the new car";
}

TEST_F(CarPlayerControlsTest, WithoutACarDrivingNothingIsBoundAndTheErrorSaysSo) {
  kits::CarPhysicsController* old = spawn("Car_Driving", 0);
  drive();
  old->object().setName("Car_Idle");
  // Cleared after the successful binding, so the text searched below comes from the failed one.
  Log::clear();
  ASSERT_TRUE(panel->sendMessage("SetNextCar", {}, MessageMode::Required));
  EXPECT_EQ(controls->car(), nullptr);
  EXPECT_TRUE(old->handbrake) << "released all the same";
  EXPECT_NE(logText().find("no active object named 'Car_Driving'"), std::string::npos) << logText();
  frames(0.1f);
  EXPECT_FALSE(camera->activeSelf());
  // Keys do nothing without a car: the game hears no pedal.
  world.input().setKey(Key::W, true);
  frames(0.1f);
  // Nothing was recorded since the start of the test either: letting go of pedals that were not
  // pressed is not reported.
  EXPECT_TRUE(heard.events.empty());
}

TEST_F(CarPlayerControlsTest, EachButtonReportsAFingerEnteringAndLeaving) {
  spawn("Car_Driving", 0);
  drive();
  frames(0.1f);
  struct Case {
    std::string_view button;
    std::vector<std::string> on_enter, on_leave;
  };
  const Case cases[] = {
      {"RightArrow", {"steer 1"}, {"steer 0"}},
      {"LeftArrow", {"steer -1"}, {"steer 0"}},
      {"Accelerator", {"accelerator entered"}, {"accelerator left"}},
      {"Brake", {"braking"}, {"not braking"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button));
    heard.events.clear();
    button(c.button).pointerEnter();
    // Checked before any frame runs, so the report must come from the pointer event itself and not
    // from the update.
    EXPECT_EQ(heard.events, c.on_enter) << "at once, in the same frame";
    frames(0.2f);
    EXPECT_EQ(heard.events, c.on_enter) << "once, not every frame";
    heard.events.clear();
    button(c.button).pointerExit();
    EXPECT_EQ(heard.events, c.on_leave);
  }
  // Two fingers on the brake: letting one go keeps it held.
  heard.events.clear();
  ui::Button& brake = button("Brake");
  // The state changes with the first finger in and the last one out. The second enter and the
  // first exit report nothing, which leaves two events for four calls.
  brake.onPointerEnter({.pointer_id = 1});
  brake.onPointerEnter({.pointer_id = 2});
  brake.onPointerExit({.pointer_id = 1});
  EXPECT_TRUE(heard.braking);
  brake.onPointerExit({.pointer_id = 2});
  EXPECT_FALSE(heard.braking);
  EXPECT_EQ(heard.events, (std::vector<std::string>{"braking", "not braking"}));
}

TEST_F(CarPlayerControlsTest, AButtonHiddenUnderAFingerOrThePanelHiddenLetsGo) {
  kits::CarPhysicsController* car = spawn("Car_Driving", 0);
  drive();
  button("Brake").pointerEnter();
  button("RightArrow").pointerEnter();
  frames(0.1f);
  ASSERT_TRUE(heard.braking);
  // The control set switched under the finger: no leave event comes.
  world.find("Brake")->setActive(false);
  // Hiding a single button is noticed only when a frame runs, unlike hiding the panel further
  // down, which is checked with no frame between.
  frames(0.05f);
  EXPECT_FALSE(heard.braking);
  EXPECT_EQ(car->brake, 0.0f);
  // The other finger is still down, so losing the brake must not release the steering.
  EXPECT_EQ(heard.steer, 1);
  // The whole panel hidden: everything let go, the car held by its handbrake.
  panel->setActive(false);
  EXPECT_EQ(heard.steer, 0);
  EXPECT_EQ(car->steer, 0.0f);
  EXPECT_TRUE(car->handbrake);
  EXPECT_EQ(controls->car(), car) << "still bound";
}

TEST_F(CarPlayerControlsTest, SteeringFollowsTheSchemeTheSensitivityAndTheCarsLimit) {
  struct Case {
    const char* what;
    int scheme;
    float sensibility;
    Vec3 tilt;          // g
    bool right_button;  // RightArrow held
    // The request is before the cut, the steer after it, held to the range -1 to 1. The tilt cases
    // come to 1.8 per g times the sensitivity: 0.5 g at sensitivity 2 requests 1.8 and steers 1.0.
    // A held arrow requests 1 times the sensitivity.
    float requested, steer;
  };
  // Gravity as the phone feels it, with a length of about 1. The x part is the sideways tilt: 0.5
  // g is a roll of 30 degrees.
  const Vec3 flat{0, 0, -1}, half_g{0.5f, -0.866f, 0}, left_03{-0.3f, -0.954f, 0};
  const Case cases[] = {
      {"tilt 0.5 g, sensitivity 1", 1, 1.0f, half_g, false, 0.9f, 0.9f},
      {"tilt 0.5 g, sensitivity 2: cut to the maximum", 1, 2.0f, half_g, false, 1.8f, 1.0f},
      {"tilt 0.3 g left", 1, 1.0f, left_03, false, -0.54f, -0.54f},
      {"tilt, phone flat", 1, 2.0f, flat, false, 0.0f, 0.0f},
      {"tilt scheme ignores the arrows", 1, 1.0f, flat, true, 0.0f, 0.0f},
      {"buttons, sensitivity 1", 0, 1.0f, half_g, true, 1.0f, 1.0f},
      {"buttons, sensitivity 0.5", 0, 0.5f, flat, true, 0.5f, 0.5f},
      {"buttons, sensitivity 2: cut", 0, 2.0f, flat, true, 2.0f, 1.0f},
      {"buttons scheme ignores the tilt", 0, 1.0f, half_g, false, 0.0f, 0.0f},
  };
  kits::CarPhysicsController* car = spawn("Car_Driving", 0);
  drive();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    heard.scheme = c.scheme;
    heard.sensibility = c.sensibility;
    world.input().setAcceleration(c.tilt);
    if (c.right_button) button("RightArrow").pointerEnter();
    // Long enough for the steer value to ease to its target and for the wheels to follow it.
    frames(1.5f);
    EXPECT_NEAR(controls->requestedSteer(), c.requested, 1e-3f);
    EXPECT_NEAR(car->steer, c.steer, 1e-3f);
    // At a standstill the limit is the car's maximum angle; the wheels have
    // turned all the way to the share asked for.
    EXPECT_NEAR(car->steerAngle(), c.steer * car->steerLimit(), 0.05f * car->steerLimit());
    if (c.right_button) button("RightArrow").pointerExit();
    // All the cases share one car, so each ends level and with the arrow released, and waits until
    // the steering is centred for the next.
    world.input().setAcceleration(flat);
    frames(1.0f);
    EXPECT_NEAR(car->steer, 0.0f, 1e-4f);
  }
}

TEST_F(CarPlayerControlsTest, ButtonSteeringEasesInAndBackAtAnyFrameRate) {
  kits::CarPhysicsController* car = spawn("Car_Driving", 0);
  drive();
  frames(0.1f);
  button("LeftArrow").pointerEnter();
  // One frame alone, to catch the first step of the easing. With the 0.2 s that follow, the button
  // has been held for 0.22 s, the time used in the check below.
  world.frame(kFrame);
  EXPECT_LT(car->steer, 0.0f);
  EXPECT_GT(car->steer, -0.2f) << "not a jump to full lock";
  frames(0.2f);
  const float after_a_fifth = car->steer;
  EXPECT_NEAR(after_a_fifth, -controls->steer_rate * 0.22f, 0.02f);
  frames(0.5f);
  // Exact, because the easing stops on its target and does not overshoot it.
  EXPECT_EQ(car->steer, -1.0f);
  button("LeftArrow").pointerExit();
  frames(0.1f);
  EXPECT_NEAR(car->steer, -1.0f + controls->steer_return_rate * 0.1f, 0.03f) << "returns faster than it goes";
  frames(0.2f);
  // Exactly zero after 0.3 s in all, so the return also ends on centre and does not swing past it.
  EXPECT_EQ(car->steer, 0.0f);
  // Straight from full left to right: the way back to centre at the return rate.
  button("LeftArrow").pointerEnter();
  frames(1.0f);
  button("LeftArrow").pointerExit();
  button("RightArrow").pointerEnter();
  frames(0.2f);
  // A full lock undone in 0.2 s means a return rate of about 5 a second. Only past the centre does
  // the slower steering rate take over.
  EXPECT_NEAR(car->steer, 0.0f, 0.03f);
  frames(1.0f);
  EXPECT_EQ(car->steer, 1.0f);
}

TEST_F(CarPlayerControlsTest, KeysAndTheGamepadDriveTheBoundCarAndTheGameHearsThem) {
  kits::CarPhysicsController* car = spawn("Car_Driving", 0);
  drive();
  frames(0.1f);
  Input& in = world.input();
  struct Case {
    const char* what;
    Key key;
    float throttle, brake;
    bool handbrake;
    // Null where the game is to hear nothing, as for the handbrake key.
    const char* heard_on, *heard_off;
  };
  const Case keys[] = {
      {"W", Key::W, 1, 0, false, "accelerator entered", "accelerator left"},
      {"Up", Key::Up, 1, 0, false, "accelerator entered", "accelerator left"},
      {"S", Key::S, 0, 1, false, "braking", "not braking"},
      {"Down", Key::Down, 0, 1, false, "braking", "not braking"},
      {"D", Key::D, 0, 0, false, "steer 1", "steer 0"},
      {"Left", Key::Left, 0, 0, false, "steer -1", "steer 0"},
      {"Space", Key::Space, 0, 0, true, nullptr, nullptr},
  };
  for (const Case& c : keys) {
    SCOPED_TRACE(c.what);
    heard.events.clear();
    in.setKey(c.key, true);
    frames(0.1f);
    EXPECT_EQ(car->throttle, c.throttle);
    EXPECT_EQ(car->brake, c.brake);
    EXPECT_EQ(car->handbrake, c.handbrake);
    in.setKey(c.key, false);
    // The longer wait lets the steering return to centre before the next key.
    frames(0.5f);
    EXPECT_EQ(car->throttle, 0.0f);
    EXPECT_FALSE(car->handbrake);
    std::vector<std::string> want;
    if (c.heard_on) want = {c.heard_on, c.heard_off};
    EXPECT_EQ(heard.events, want);
  }
  // Gamepad: analog triggers and stick (its dead zone taken out).
  in.setGamepadAxis(GamepadAxis::RightTrigger, 0.4f);
  in.setGamepadAxis(GamepadAxis::LeftX, -0.56f);
  frames(0.1f);
  EXPECT_FLOAT_EQ(car->throttle, 0.4f);
  // The dead zone of 0.12 is taken off and the rest stretched so that full deflection still gives
  // 1: 0.44 / 0.88 = 0.5, to the left.
  EXPECT_NEAR(car->steer, -(0.56f - 0.12f) / 0.88f, 1e-4f);
  in.setGamepadAxis(GamepadAxis::RightTrigger, 0.0f);
  // Inside the dead zone, so the steer must be exactly zero and not merely small.
  in.setGamepadAxis(GamepadAxis::LeftX, 0.05f);
  in.setGamepadAxis(GamepadAxis::LeftTrigger, 0.7f);
  in.setGamepadButton(GamepadButton::X, true);
  frames(0.1f);
  EXPECT_EQ(car->throttle, 0.0f);
  EXPECT_FLOAT_EQ(car->brake, 0.7f);
  EXPECT_EQ(car->steer, 0.0f);
  EXPECT_TRUE(car->handbrake);
  // The car gets the analog 0.7, while the game is told only yes or no.
  EXPECT_TRUE(heard.braking) << "a trigger pressed past half way lights the brakes";
}

TEST_F(CarPlayerControlsTest, TheCarCameraIsOnExactlyWhileThePanelIsShownWithACarBound) {
  panel->setActive(true);
  frames(0.1f);
  EXPECT_FALSE(camera->activeSelf()) << "no car yet";
  kits::CarPhysicsController* car = spawn("Car_Driving", 0);
  ASSERT_TRUE(panel->sendMessage("SetNextCar", {}, MessageMode::Required));
  // Switched on by the message itself, before a frame runs. Hiding and showing the panel below act
  // just as directly.
  EXPECT_TRUE(camera->activeSelf());
  frames(0.5f);
  EXPECT_EQ(chase->currentTarget(), &car->object());
  EXPECT_EQ(Camera::main(world), camera->getComponent<Camera>());
  panel->setActive(false);
  EXPECT_FALSE(camera->activeSelf());
  frames(0.1f);
  EXPECT_FALSE(camera->activeSelf()) << "stays off with the panel";
  panel->setActive(true);
  EXPECT_TRUE(camera->activeSelf()) << "the car is still bound";
  world.destroy(&car->object());
  // The destroyed car sends the controls no message; they find it gone when the frames run.
  frames(0.1f);
  EXPECT_FALSE(camera->activeSelf()) << "the car is gone";
}

TEST_F(CarPlayerControlsTest, TouchButtonsShowOnTouchScreensAndTheHornKeyPressesTheHorn) {
  Object* touch = world.createObject("Touch", driving);
  Object* horn = world.createObject("Horn", driving);
  auto* horn_button = horn->addComponent<ui::Button>();
  int honks = 0;
  horn_button->addListener(ui::ButtonEvent::Down, [&] { ++honks; });
  controls->touch_controls = ObjectRef(touch);
  controls->horn = ObjectRef(horn);
  spawn("Car_Driving", 0);
  // The panel is shown only on the first pass. The later two change the platform while it is
  // already on screen, so the controls must keep following the setting.
  for (bool mobile : {false, true, false}) {
    SCOPED_TRACE(mobile);
    world.app().setMobile(mobile);
    if (!panel->activeSelf()) drive();
    frames(0.05f);
    EXPECT_EQ(touch->activeSelf(), mobile);
  }
  // The same key twice, to show that a release leaves the horn ready to be pressed again.
  for (Key k : {Key::H, Key::H}) {
    world.input().setKey(k, true);
    frames(0.05f);
    EXPECT_TRUE(horn_button->pressed());
    world.input().setKey(k, false);
    frames(0.05f);
    EXPECT_FALSE(horn_button->pressed());
  }
  world.input().setGamepadButton(GamepadButton::Y, true);
  frames(0.05f);
  EXPECT_TRUE(horn_button->pressed());
  // The gamepad button is still held here, so only the hiding of the panel can release the horn.
  panel->setActive(false);
  EXPECT_FALSE(horn_button->pressed()) << "let go with the panel";
  // Two presses by key and one by gamepad; a held key must not count again on later frames.
  EXPECT_EQ(honks, 3);
}

TEST_F(CarPlayerControlsTest, TheRevCounterPassesTheBoundCarsRpmAndTheControlsKeepTheirName) {
  kits::CarPhysicsController* car = spawn("Car_Driving", 0);
  EXPECT_EQ(heard.rpm_calls, 0);
  drive();
  EXPECT_EQ(driving->name(), "Buttons_Driving") << "named when created";
  EXPECT_EQ(world.find("Buttons_Driving"), driving);
  button("Accelerator").pointerEnter();
  frames(2.0f);
  // Two seconds are 100 frames with about one report each; the bound leaves a little room.
  EXPECT_GT(heard.rpm_calls, 90);
  // The last report must carry the rpm the car has now, not that of an earlier frame.
  EXPECT_FLOAT_EQ(heard.rpm, car->rpm());
  EXPECT_GT(heard.rpm, car->tuning().idle_rpm);
  // Renamed by someone else: back to its name by the next frame.
  driving->setName("Driving");
  frames(kFrame);
  EXPECT_EQ(world.find("Buttons_Driving"), driving);
  // Hidden, the rev counter stops updating, and so does the rpm.
  driving->setActive(false);
  // Counted after hiding, so a report made up to that moment does not matter.
  const int calls = heard.rpm_calls;
  frames(0.2f);
  EXPECT_EQ(heard.rpm_calls, calls);
}

}  // namespace
}  // namespace engine::test
