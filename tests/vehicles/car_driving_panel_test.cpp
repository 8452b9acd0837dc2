// The car panel as the game ships it (assets/templates/City_Hud.json):
// fingers sliding onto and off the driving buttons reach the shared state
// the steering wheel, the pops and bangs and the brake lights read; the rev
// counter's rpm; tilt with the saved sensitivity; the car camera; and where
// its touch controls sit on the phones it is laid out for.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/core/application.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/kits/car_physics_controller.h"
#include "engine/kits/car_player_controls.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "frontend/controller.h"
#include "vehicles/brakelights.h"
#include "vehicles/buttons_controller.h"
#include "vehicles/player_enter_exit_controller.h"
#include "vehicles/pops_and_bangs.h"
#include "vehicles/steering_wheel.h"
#include "tests/game_world.h"
#include "tests/phone_layout.h"

using json = nlohmann::json;
using engine::kits::CarPhysicsController;
using engine::kits::CarPlayerControls;

namespace {

using testworld::gameAssets;
using testworld::logText;

// Simulated time: each call to frame() advances the world by a sixtieth of a second, however long
// it takes to run.
constexpr float kFrame = 1.0f / 60.0f;

// Sets up a world with physics and interface but no audio; the test that needs sound installs it
// itself. open() has to run before driving(), middleOf(), car_ or panel_ are used, except in the
// city test, which loads its own scene.
class CarDrivingPanelTest : public ::testing::Test {
 protected:
  CarDrivingPanelTest() : world(gameAssets()) {}

  void SetUp() override {
    engine::Log::setEcho(false);
    engine::Log::clear();
    // The shared state is static and outlives the world, so it is reset both before a test and
    // after it. Tests that choose a control scheme set it after this point and before open().
    engine::Registry::instance().resetShared();
    world.app().setDisplay({1344, 756});
    engine::installPhysics(world);
    engine::installUi(world);
  }
  void TearDown() override { engine::Registry::instance().resetShared(); }

  // The city's interface and a car named Car_Driving on a flat yard; the car
  // panel shown and told to take the car, as the mode switch does.
  void open(bool mobile = true) {
    // Set before the scene loads, so the panel comes up in the right form from its first frame.
    world.app().setMobile(mobile);
    // The box is 1 high and centred at -0.5, which puts its top at height 0; the car starts 0.05
    // above it.
    const json ground = {{"name", "Ground"},
                         {"position", {0, -0.5, 0}},
                         {"components", {{{"type", "BoxCollider"}, {"size", {400, 1, 400}}}}}};
    const json car = {{"name", "Car_Driving"},
                      {"position", {0, 0.05, 0}},
                      {"components", {{{"type", "DrivableCar"}, {"model", "vehicle_7"}}}}};
    // The scene is added once per fixture, so a second open() would only load it again.
    if (!added_) world.scenes().addScene("PanelYard", {{"objects", {ground, car, {{"name", "Hud"}, {"template", "City_Hud"}}}}});
    added_ = true;
    ASSERT_TRUE(world.loadSceneNow("PanelYard")) << logText();
    car_ = world.find("Car_Driving")->getComponent<CarPhysicsController>();
    ASSERT_NE(car_, nullptr);
    panel_ = world.find("Hud")->findChild("Buttons_Car");
    // A failed ASSERT leaves open() but not the test that called it. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE where they must not go on with a null car_ or panel_.
    ASSERT_NE(panel_, nullptr);
    panel_->setActive(true);
    ASSERT_TRUE(panel_->sendMessage("SetNextCar", {}, engine::MessageMode::Required)) << logText();
    frame();
  }
  // The world runs first and beginFrame() follows, so whatever input a test sets before calling
  // frame() is in place for that frame.
  void frame() {
    world.frame(kFrame);
    world.input().beginFrame();
  }
  void seconds(float s) {
    // The added half rounds to the nearest whole frame: 1.0 s gives 60 and 0.1 s gives 6. Plain
    // truncation could lose a frame when the float quotient falls just short.
    for (int i = 0; i < int(s / kFrame + 0.5f); ++i) frame();
  }
  // Finds an object by its path below Buttons_Driving, afresh on each call. A missing panel is
  // recorded as a failure and gives null; a missing child just gives null.
  engine::Object* driving(const char* path) {
    engine::Object* d = world.find("Buttons_Driving");
    EXPECT_NE(d, nullptr);
    return d ? d->findChild(path) : nullptr;
  }
  // The path must exist, since the result of driving() is dereferenced unchecked.
  engine::Vec2 middleOf(const char* path) { return engine::ui::screenRect(*driving(path)).center(); }

  engine::World world;
  CarPhysicsController* car_ = nullptr;
  engine::Object* panel_ = nullptr;
  bool added_ = false;
};

TEST_F(CarDrivingPanelTest, AFingerSlidingOntoAndOffEachButtonSetsTheSharedState) {
  open();
  ASSERT_TRUE(driving("Touch/Controls_Buttons")->activeInHierarchy());
  engine::Input& in = world.input();
  // Down on empty screen between the two button groups, then onto the
  // button: only the enter event presses it.
  const engine::Vec2 empty{672, 300};
  // If a control lay under this point, the finger would start on it and the test would no longer
  // show that sliding on is enough.
  ASSERT_EQ(engine::ui::pointAt(world, empty), nullptr);
  struct Case {
    const char* button;
    int steer;
    bool start, stop, braking;  // while on it
  };
  // The arrows touch the steering alone, the accelerator raises only the start flag, and the brake
  // only the braking flag.
  for (const Case c : {Case{"Touch/Controls_Buttons/RightArrow", 1, false, false, false},
                       Case{"Touch/Controls_Buttons/LeftArrow", -1, false, false, false},
                       Case{"Touch/Controls_Buttons/Accelerator", 0, true, false, false},
                       Case{"Touch/Controls_Buttons/Brake", 0, false, false, true}}) {
    SCOPED_TRACE(c.button);
    // Both flags stay set once raised. Without this, the stop left by the accelerator row would
    // fail the brake row, which expects none.
    PopsAndBangs::acceleration_start = PopsAndBangs::acceleration_stop = false;
    in.pointerDown(7, empty);
    // A frame between the press and the move makes them two separate events, so the finger really
    // arrives from outside the button.
    frame();
    in.pointerMove(7, middleOf(c.button));
    frame();
    EXPECT_EQ(SteeringWheel::steer, c.steer);
    EXPECT_EQ(PopsAndBangs::acceleration_start, c.start);
    EXPECT_FALSE(PopsAndBangs::acceleration_stop);
    EXPECT_EQ(Brakelights::braking, c.braking);
    in.pointerMove(7, empty);
    frame();
    EXPECT_EQ(SteeringWheel::steer, 0);
    // The expected stop equals c.start: leaving the accelerator raises it, while leaving an arrow
    // or the brake must not.
    EXPECT_EQ(PopsAndBangs::acceleration_stop, c.start) << "a stop only after a start";
    EXPECT_FALSE(Brakelights::braking);
    // Lifted on empty screen, so the next row can press afresh with the same finger id.
    in.pointerUp(7, empty);
    frame();
  }
  // A finger put straight down on the accelerator and lifted there.
  PopsAndBangs::acceleration_start = PopsAndBangs::acceleration_stop = false;
  // This time there is no slide: pressing directly on the button must drive the car just the same,
  // and lifting the finger must count as leaving it.
  in.pointerDown(8, middleOf("Touch/Controls_Buttons/Accelerator"));
  seconds(1.0f);
  EXPECT_TRUE(PopsAndBangs::acceleration_start);
  EXPECT_EQ(car_->throttle, 1.0f);
  EXPECT_GT(car_->speedKmh(), 3.0f);
  in.pointerUp(8, middleOf("Touch/Controls_Buttons/Accelerator"));
  frame();
  EXPECT_TRUE(PopsAndBangs::acceleration_stop);
  EXPECT_EQ(car_->throttle, 0.0f);
}

TEST_F(CarDrivingPanelTest, TheRevCounterWritesTheDrivenCarsRpm) {
  open();
  ASSERT_NE(driving("RevCounter"), nullptr);
  // Calls the button's enter handler directly, without a finger. No exit follows, so the
  // accelerator stays held for the two seconds.
  world.find("Buttons_Driving")->findChild("Touch/Controls_Buttons/Accelerator")->getComponent<engine::ui::Button>()->pointerEnter();
  seconds(2.0f);
  // The engine has to be above idle first; otherwise the equality below could hold for a counter
  // that never moved from its resting value.
  EXPECT_GT(car_->rpm(), car_->tuning().idle_rpm);
  EXPECT_FLOAT_EQ(PopsAndBangs::car_rpm, car_->rpm());
}

// One row of the tilt test: the saved sensitivity, the reading of the phone's accelerometer, and
// the steering expected from them.
struct TiltCase {
  const char* name;
  float sensibility;
  engine::Vec3 tilt;  // g
  float steer;        // share of the car's maximum angle
};

class CarDrivingPanelTiltTest : public CarDrivingPanelTest, public ::testing::WithParamInterface<TiltCase> {};

TEST_P(CarDrivingPanelTiltTest, TiltSteersWithTheSavedSensitivityAndShowsTheTiltSet) {
  const TiltCase& c = GetParam();
  // Scheme 1 is the tilt set. Both settings are written before open(), as saved settings would
  // already be there when the panel appears.
  Controller::control = 1;
  Controller::sensibility = c.sensibility;
  ASSERT_NO_FATAL_FAILURE(open());
  world.input().setAcceleration(c.tilt);
  seconds(1.0f);
  // activeSelf() looks at the object's own switch, so it tells which of the two sets was chosen
  // whatever the state of their parents.
  EXPECT_FALSE(driving("Touch/Controls_Buttons")->activeSelf());
  EXPECT_TRUE(driving("Touch/Controls_Tilt")->activeSelf());
  EXPECT_NEAR(car_->steer, c.steer, 1e-3f);
}

// The rows agree with steer = sideways tilt x sensitivity x 1.8, limited to 1. At 0.5 g and
// sensitivity 1 that is 0.9, and at 0.3 g it is 0.54; 0.5 g at sensitivity 2 would be 1.8 and is
// held at 1.0. The flat row has no sideways part and stays at 0 even when twice as sensitive.
INSTANTIATE_TEST_SUITE_P(Tilts, CarDrivingPanelTiltTest,
                         ::testing::Values(TiltCase{"half_g", 1.0f, {0.5f, -0.866f, 0}, 0.9f},
                                           TiltCase{"half_g_twice_as_sensitive", 2.0f, {0.5f, -0.866f, 0}, 1.0f},
                                           TiltCase{"turn_03g", 1.0f, {0.3f, -0.954f, 0}, 0.54f},
                                           TiltCase{"flat", 2.0f, {0.0f, 0.05f, -0.998f}, 0.0f}),
                         [](const ::testing::TestParamInfo<TiltCase>& info) { return std::string(info.param.name); });

TEST_F(CarDrivingPanelTest, TheCarCameraIsTheOnlyCameraWhileDriving) {
  open();
  engine::Object* cam = world.find("Hud")->findChild("Camera_Car");
  ASSERT_NE(cam, nullptr);
  EXPECT_TRUE(cam->activeInHierarchy());
  // The search counts cameras on active objects, which is why it comes back empty at the end, once
  // the panel and the camera with it are switched off.
  EXPECT_EQ(world.findObjectsOfType<engine::Camera>().size(), 1u);
  EXPECT_EQ(engine::Camera::main(world), cam->getComponent<engine::Camera>());
  // Hiding the panel stands for getting out: the camera goes with it, and the car must not roll
  // away without a driver.
  panel_->setActive(false);
  EXPECT_FALSE(cam->activeInHierarchy());
  EXPECT_TRUE(car_->handbrake) << "the car left behind holds still";
  EXPECT_TRUE(world.findObjectsOfType<engine::Camera>().empty());
}

TEST_F(CarDrivingPanelTest, OnTheDesktopKeysDriveAndHonkAndTheTouchButtonsAreHidden) {
  ASSERT_NO_FATAL_FAILURE(open(/*mobile=*/false));
  // Touch is the parent of both control sets, so switching it off hides the buttons and the tilt
  // set together. The rev counter and the horn lie outside it and stay.
  EXPECT_FALSE(driving("Touch")->activeSelf());
  EXPECT_TRUE(driving("RevCounter")->activeInHierarchy());
  engine::Object* horn = driving("Button_Horn");
  ASSERT_NE(horn, nullptr);
  EXPECT_TRUE(horn->activeInHierarchy());
  engine::Input& in = world.input();
  // The key stays down for the rest of the test, since it is never set back to false.
  in.setKey(engine::Key::W, true);
  seconds(1.0f);
  EXPECT_TRUE(PopsAndBangs::acceleration_start);
  EXPECT_GT(car_->speedKmh(), 3.0f);
  in.setKey(engine::Key::H, true);
  frame();
  // The key works through the on-screen horn, so the button itself must read as pressed and then
  // released although no finger touched it.
  EXPECT_TRUE(horn->getComponent<engine::ui::Button>()->pressed());
  in.setKey(engine::Key::H, false);
  frame();
  EXPECT_FALSE(horn->getComponent<engine::ui::Button>()->pressed());
  // The same panel on a phone shows its buttons.
  world.app().setMobile(true);
  // One frame is enough for the open panel to follow the change, with no reload of the scene.
  frame();
  EXPECT_TRUE(driving("Touch")->activeSelf());
}

TEST_F(CarDrivingPanelTest, InTheCityGettingInSwitchesToTheCarCameraAndGettingOutSwitchesBack) {
  world.app().setMobile(true);
  engine::AudioOptions silent;
  // The null device lets the listener be checked without sound hardware, and warm-up is left off
  // because this test plays nothing that it checks.
  silent.device = engine::AudioDeviceKind::Null;
  silent.warm_up_clips = false;
  engine::AudioSystem& audio = engine::installAudio(world, silent);
  // The sounds are heard where the camera that is shown stands.
  auto listenerOn = [&](engine::Object* camera) {
    // A missing listener or camera gives false instead of a crash, so the expectation fails with
    // its own message.
    return audio.activeListener() && camera && audio.activeListener()->gameObject() == camera;
  };
  ASSERT_TRUE(world.loadSceneNow("City_1")) << logText();
  seconds(0.6f);  // past the mode switch's look-up of the driving controls
  // Searches again on each call, because the set of active cameras changes with every switch
  // below.
  auto activeCameras = [&] { return world.findObjectsOfType<engine::Camera>().size(); };
  EXPECT_EQ(activeCameras(), 1u) << "on foot: the character's camera";
  engine::Object* foot_camera = world.findPath("CamPivot/Main Camera");
  EXPECT_TRUE(listenerOn(foot_camera)) << "on foot: the character's camera hears";
  // Walk into the entry volume of the player's parked car.
  const auto cars = world.findObjectsOfType<Player_EnterExit_Controller>();
  ASSERT_FALSE(cars.empty());
  engine::Object* trigger = cars.front()->gameObject()->findChild("Enter_Trigger");
  ASSERT_NE(trigger, nullptr);
  engine::Object* player = world.find("Player");
  ASSERT_NE(player, nullptr);
  // Puts the player straight into the volume instead of walking there; the six frames that follow
  // give the trigger time to notice and set player_on_spot.
  player->setPosition(trigger->position());
  seconds(0.1f);
  ASSERT_TRUE(Buttons_Controller::player_on_spot);
  // Looked up before getting in, so it can be compared below with the car the controls took over.
  engine::Object* car_object = world.find("Car_Driving");
  ASSERT_NE(car_object, nullptr);
  auto* modes = world.find("Buttons_Controller")->getComponent<Buttons_Controller>();
  // Only a request: the mode switch acts on it during later frames, so the result is read a second
  // afterwards. exit_car below works the same way.
  modes->enter_car = true;
  seconds(1.0f);
  ASSERT_TRUE(Buttons_Controller::driving_car);
  auto* controls = world.find("Hud")->findChild("Buttons_Car")->getComponent<CarPlayerControls>();
  ASSERT_NE(controls, nullptr);
  // The panel must have taken this very car, not merely some car.
  EXPECT_EQ(controls->car(), car_object->getComponent<CarPhysicsController>());
  engine::Object* cam = world.find("Hud")->findChild("Camera_Car");
  EXPECT_TRUE(cam->activeInHierarchy());
  EXPECT_EQ(activeCameras(), 1u) << "driving: the car camera alone";
  EXPECT_EQ(engine::Camera::main(world), cam->getComponent<engine::Camera>());
  EXPECT_TRUE(listenerOn(cam)) << "driving: the car camera hears";
  ASSERT_NE(world.find("Buttons_Driving"), nullptr);
  world.find("Buttons_Driving")->findChild("Touch/Controls_Buttons/Accelerator")->getComponent<engine::ui::Button>()->pointerEnter();
  seconds(1.5f);
  EXPECT_GT(controls->car()->speedKmh(), 5.0f);
  // Lets go of the accelerator before getting out, so the exit starts with the pedal released.
  world.find("Buttons_Driving")->findChild("Touch/Controls_Buttons/Accelerator")->getComponent<engine::ui::Button>()->pointerExit();
  modes->exit_car = true;
  seconds(1.0f);
  EXPECT_FALSE(Buttons_Controller::driving_car);
  EXPECT_FALSE(cam->activeInHierarchy());
  EXPECT_EQ(activeCameras(), 1u) << "on foot again: the character's camera";
  EXPECT_TRUE(listenerOn(foot_camera)) << "on foot again: the character's camera hears";
  // The controls still refer to the car after the player has left it, which lets the handbrake be
  // read through them.
  EXPECT_TRUE(controls->car()->handbrake) << "the car left behind holds still";
}

// --- where the touch controls sit --------------------------------------------

using phonelayout::Phone;
using phonelayout::Placed;

// Each run takes a phone and a control scheme, 0 for the button set and 1 for tilt.
class CarDrivingPanelLayoutTest : public CarDrivingPanelTest,
                                  public ::testing::WithParamInterface<std::tuple<Phone, int>> {
 protected:
  // Collects the screen rectangles of what is shown at the moment of the call, so it has to run
  // after the layout has settled. The last value of an entry is true for a button and false for a
  // box that is only looked at.
  std::vector<Placed> placed() {
    std::vector<Placed> out;
    for (engine::ui::Button* b : world.findObjectsOfType<engine::ui::Button>())
      out.push_back({b->gameObject()->path(), engine::ui::screenRect(*b->gameObject()), true});
    // A box that is not found is left out without a failure; the count in the test is what notices
    // a missing one.
    for (const char* name : {"RevCounter", "Tilt_Hint"})
      if (engine::Object* o = world.find(name)) out.push_back({name, engine::ui::screenRect(*o), false});
    return out;
  }
  void expectClearAndThumbSized(const std::vector<Placed>& all) {
    phonelayout::expectClearAndThumbSized(world, std::get<0>(GetParam()), all);
  }
};

TEST_P(CarDrivingPanelLayoutTest, EveryTouchControlIsThumbSizedInsideTheSafeAreaAndOverlapsNothing) {
  const auto& [p, scheme] = GetParam();
  // The phone, the mobile flag and the scheme are all set before open(), so the panel is laid out
  // for them from the start.
  phonelayout::usePhone(world, p);
  world.app().setMobile(true);
  Controller::control = scheme;
  ASSERT_NO_FATAL_FAILURE(open());
  // The enter/exit buttons share the screen with the driving panel: the
  // mode switch shows them while the player may get out.
  for (const char* button : {"Button_Enter_Car", "Button_Enter_Moto"}) world.find("Hud")->findChild(button)->setActive(true);
  // Gives the two buttons just switched on a few frames to be laid out before their rectangles are
  // read.
  seconds(0.1f);
  const auto all = placed();
  std::string names;
  for (const Placed& e : all) names += e.name + " ";
  // Buttons: four (two pedals in the tilt set), the horn, the pause button,
  // the two enter/exit buttons; boxes: the rev counter (and the tilt hint).
  EXPECT_EQ(all.size(), scheme == 0 ? 9u : 8u) << names;
  expectClearAndThumbSized(all);
}

// Combine pairs every phone with both schemes, so a phone added to phones() is tested twice
// without a change here.
INSTANTIATE_TEST_SUITE_P(
    Phones, CarDrivingPanelLayoutTest,
    ::testing::Combine(::testing::ValuesIn(phonelayout::phones()), ::testing::Values(0, 1)),
    [](const ::testing::TestParamInfo<std::tuple<Phone, int>>& info) {
      // Test names must be unique, so the scheme is appended to the phone's name.
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_tilt" : "_buttons");
    });

}  // namespace
