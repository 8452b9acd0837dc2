// The driving mode switch (Buttons_Controller) and the enter/exit buttons, on
// a small scene: panels and cameras as empty objects, a stand-in car panel
// whose probe answers "SetNextCar", a car with its getting-in controller.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/kits/third_person_input.h"
#include "frontend/music_player.h"
#include "state/shared_state.h"
#include "vehicles/button_enter_exit.h"
#include "vehicles/buttons_controller.h"
#include "vehicles/enter_trigger_moto.h"
#include "vehicles/player_enter_exit_controller.h"

namespace {

using json = nlohmann::json;

// The car controls' side of "SetNextCar": records which car was named
// "Car_Driving" when the message came.
class CarControlsProbe : public engine::Behaviour {
 public:
  void SetNextCar() {
    engine::Object* car = world().find("Car_Driving");
    taken.push_back(car ? car->path() : "<none>");
  }
  // One entry per message, in order of arrival, so its size also shows whether the message was
  // sent twice.
  std::vector<std::string> taken;
};

}  // namespace

// Lets scene data create the probe by its type name and makes the method reachable by the string
// "SetNextCar".
ENGINE_REGISTER(CarControlsProbe) { t.method("SetNextCar", &CarControlsProbe::SetNextCar); }

namespace {

// The timing checks sit 0.02 s or 0.05 s to either side of an expected moment, so a frame has to
// stay shorter than that. At 0.01 s a step due at 0.8 s falls two frames after the check at 0.78 s
// and two before the one at 0.82 s.
constexpr float kFrame = 0.01f;  // s: fine enough to place the sequences' steps

// `extra` is merged at the top level and wins over an equal key: {"active", false} is added beside
// the name, while a "components" entry in it would replace the argument of that name.
json object(const std::string& name, json components = json::array(), json extra = json::object()) {
  json o = {{"name", name}, {"components", components}};
  o.update(extra);
  return o;
}

class ModeSwitchTest : public ::testing::Test {
 protected:
  // The mode flags are static and the log is global, so both would carry over from the test
  // before. The check for a logged "SetNextCar" error also relies on starting with an empty log.
  void SetUp() override {
    state::resetSharedState();
    engine::Log::setEcho(false);
    engine::Log::clear();
  }

  // with_probe: the car panel answers "SetNextCar"; driving_name: the name of
  // the scene-data driving controls.
  void open(bool with_probe = true, const std::string& driving_name = "Driving_Controls") {
    // Made an array explicitly, so without the probe the panel gets an empty list of components
    // and not a JSON null.
    json car_panel_components = json::array();
    if (with_probe) car_panel_components.push_back({{"type", "CarControlsProbe"}});
    const json controller = object(
        "Buttons_Controller",
        {{{"type", "Buttons_Controller"},
          {"buttons_on_foot", "OnFoot_Panel"},
          {"buttons_car", "Car_Panel"},
          {"buttons_moto", "Moto_Panel"},
          {"camera_on_foot", "CamPivot"},
          {"camera_moto", "Camera_Moto"},
          {"buttons_driving", "Car_Panel/" + driving_name},
          {"button_enter_car", "Hud/Button_Enter_Car"},
          {"button_enter_moto", "Hud/Button_Enter_Moto"}}});
    // Both buttons start inactive, so a button that shows later was shown by the behaviours under
    // test.
    const json hud = object("Hud", json::array(),
                            {{"children",
                              {object("Button_Enter_Car", {{{"type", "Button_EnterExit"}}}, {{"active", false}}),
                               object("Button_Enter_Moto", {{{"type", "Button_EnterExit"}}}, {{"active", false}})}}});
    const json drivers = {object("Driver_Enter", json::array(), {{"active", false}}),
                          object("Driver_Seated", json::array(), {{"active", false}}),
                          object("Driver_Exit", json::array(), {{"active", false}})};
    const json peec_data = {{"type", "Player_EnterExit_Controller"},
                            {"player_enter", "Car_Idle/Enter_Exit/Driver_Enter"},
                            {"player_driving", "Car_Idle/Enter_Exit/Driver_Seated"},
                            {"player_exit", "Car_Idle/Enter_Exit/Driver_Exit"}};
    // json::array spells out the one-element list. Bare braces around a single json value can be
    // read as a copy of that value, which would leave an object where a list is needed.
    const json enter_exit_o = object("Enter_Exit", json::array({peec_data}), {{"children", drivers}});
    const json car = object("Car_Idle", json::array(), {{"children", json::array({enter_exit_o})}});
    // The panels start in the on-foot state, matching kOnFoot. Neither the player nor the car has
    // a collider here, so being at the car is set by hand in standAtCar().
    const json objects = {
        controller,
        object("OnFoot_Panel"),
        object("CamPivot"),
        object("Car_Panel", car_panel_components,
               {{"active", false}, {"children", {object(driving_name)}}}),
        object("Moto_Panel", json::array(), {{"active", false}}),
        object("Camera_Moto", json::array(), {{"active", false}}),
        hud,
        car,
        object("Player", json::array(), {{"position", {1.5, 0, 0}}}),
    };
    world.scenes().addScene("City", {{"objects", objects}});
    // ASSERT_ macros return from the function they stand in, so open() has to return void.
    ASSERT_TRUE(world.loadSceneNow("City"));
    // Looked up again on every call, because some tests call open() several times in one world and
    // need the pointers of the newest scene.
    bc = world.find("Buttons_Controller")->getComponent<Buttons_Controller>();
    car_root = world.find("Car_Idle");
    enter_exit = car_root->findChild("Enter_Exit");
    peec = enter_exit->getComponent<Player_EnterExit_Controller>();
    ASSERT_TRUE(bc && peec);
  }
  // By path from the roots, inactive objects included.
  engine::Object* at(const std::string& path) const {
    // Splits at the first slash: "Car_Panel/Driving_Controls" gives the root "Car_Panel" and the
    // child path "Driving_Controls". Without a slash the position is npos and substr yields the
    // whole name.
    const size_t slash = path.find('/');
    // The first root with a matching name decides; a later root of the same name is not tried,
    // even when the child is missing under the first.
    for (engine::Object* r : world.roots())
      if (r->name() == path.substr(0, slash))
        return slash == std::string::npos ? r : r->findChild(path.substr(slash + 1));
    return nullptr;
  }
  // Reads the object's own flag and not its parents', so a child can count as shown inside a
  // hidden panel. A path that leads nowhere reads as hidden.
  bool shown(const std::string& path) const {
    engine::Object* o = at(path);
    return o && o->activeSelf();
  }
  // The input frame turns over after the world step, so a key that a test sets just before
  // frames() belongs to the step that follows.
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) {
      world.frame(kFrame);
      world.input().beginFrame();
    }
  }
  // Runs until `seconds` of game time have passed since `since`.
  void runUntil(double since, double seconds) {
    while (world.time().time < since + seconds - 1e-6) frames();
  }
  // The player stands at the car, named "Car_Driving" as its volume does.
  void standAtCar() {
    // Sets by hand the state the mode switch reads: the on-spot flag and the recorded car. The
    // reference goes to the Enter_Exit child, which holds the getting-in controller, and not to
    // the car's root.
    Buttons_Controller::player_on_spot = true;
    Buttons_Controller::car_player_is_driving = engine::ObjectRef(enter_exit);
    // From here on paths begin with "Car_Driving"; at("Car_Idle/...") finds nothing, while
    // car_root still points to the same object.
    car_root->setName("Car_Driving");
  }
  // Goes through at(), so the probe can be read while the car panel is hidden. A panel without a
  // probe gives the same empty list as a probe that got no message.
  std::vector<std::string> carsTaken() {
    engine::Object* panel = at("Car_Panel");
    auto* probe = panel ? panel->getComponent<CarControlsProbe>() : nullptr;
    return probe ? probe->taken : std::vector<std::string>{};
  }
  struct Panels {
    bool on_foot, camera_on_foot, car, driving, moto, camera_moto;
    // Compares all six flags, so one EXPECT_EQ checks what must be hidden as well as what must be
    // shown.
    bool operator==(const Panels&) const = default;
  };
  // The values are positional and must follow the member order of Panels. The driving controls are
  // read through the controller's own reference, because its look-up may replace the scene-data
  // object.
  Panels panels() {
    return {shown("OnFoot_Panel"), shown("CamPivot"), shown("Car_Panel"),
            bc->buttons_driving.get() && bc->buttons_driving->activeSelf(), shown("Moto_Panel"),
            shown("Camera_Moto")};
  }
  // In the order on_foot, camera_on_foot, car, driving, moto, camera_moto. kCar has both cameras
  // off and is the one state with the driving controls on.
  static constexpr Panels kOnFoot{true, true, false, false, false, false};
  static constexpr Panels kCar{false, false, true, true, false, false};
  static constexpr Panels kMoto{false, false, false, false, true, true};

  // Owns the scene's objects; the pointers below only refer into it and go stale when the car is
  // destroyed or another scene is loaded.
  engine::World world;
  Buttons_Controller* bc = nullptr;
  Player_EnterExit_Controller* peec = nullptr;
  engine::Object* car_root = nullptr;
  engine::Object* enter_exit = nullptr;
};

TEST_F(ModeSwitchTest, ACityStartsOnFootWithTheDrivingControlsHiddenAndTheMusicOff) {
  // Set before open() because SetUp has just cleared the shared state: the flags must be dirty
  // when the scene starts for its own reset to show.
  Buttons_Controller::driving_car = true;
  Buttons_Controller::driving_moto = true;
  Buttons_Controller::player_on_spot = true;
  Buttons_Controller::enter_moto = true;  // left for the motorbike's own reset
  MusicPlayer::can_play_music = true;
  open();
  EXPECT_FALSE(Buttons_Controller::driving_car);
  EXPECT_FALSE(Buttons_Controller::driving_moto);
  EXPECT_FALSE(Buttons_Controller::player_on_spot);
  EXPECT_TRUE(Buttons_Controller::enter_moto);
  EXPECT_FALSE(MusicPlayer::can_play_music);
  EXPECT_FALSE(at("Car_Panel/Driving_Controls")->activeSelf());  // hidden at once
}

// The look-up 0.4 s after creation sees active objects only: an active
// "Buttons_Driving" replaces the reference and is hidden; when none is found
// the scene-data reference stays (or the controls would never show again).
TEST_F(ModeSwitchTest, TheDrivingControlsLookUpKeepsTheSceneDataReferenceWhenNothingIsFound) {
  struct Case {
    bool active_controls_elsewhere;
    const char* expected_path;
  };
  for (const Case c : {Case{false, "Car_Panel/Driving_Controls"}, Case{true, "Other_Controls"}}) {
    SCOPED_TRACE(c.expected_path);
    open();
    const double t0 = world.time().time;
    engine::Object* other = nullptr;
    if (c.active_controls_elsewhere) {
      // Active from its creation and then renamed to the name the look-up searches for, so it can
      // be found, unlike the controls inside the hidden car panel.
      other = world.createObject("Other_Controls");
      other->setName("Buttons_Driving");
    }
    // The checks at 0.35 s and 0.45 s enclose the look-up at 0.4 s: the first still sees the
    // scene-data reference, the second sees the outcome.
    runUntil(t0, 0.35);
    EXPECT_EQ(bc->buttons_driving.get(), at("Car_Panel/Driving_Controls"));
    runUntil(t0, 0.45);
    ASSERT_NE(bc->buttons_driving.get(), nullptr);
    EXPECT_EQ(bc->buttons_driving.get(), c.active_controls_elsewhere ? other : at("Car_Panel/Driving_Controls"));
    EXPECT_FALSE(bc->buttons_driving->activeSelf());
    // Removed, with a frame to follow, so that an active "Buttons_Driving" does not linger into a
    // case added after this one.
    if (other) world.destroy(other);
    frames();
  }
}

TEST_F(ModeSwitchTest, GettingInSwitchesAtTheRequestAndDrivesAfterPointEightSeconds) {
  open();
  // Gets past the look-up at 0.4 s first, since it hides the driving controls and could otherwise
  // fall into the middle of the sequence.
  runUntil(0.0, 0.5);
  standAtCar();
  bc->enter_car = true;
  const double pressed = world.time().time;
  frames();
  EXPECT_FALSE(bc->enter_car);
  // The car's controller may still hold the request or may already have begun on it within this
  // frame, depending on which behaviour ran first, so either sign is accepted.
  EXPECT_TRUE(peec->enter_car || at("Car_Driving/Enter_Exit/Driver_Enter")->activeSelf());
  EXPECT_EQ(panels(), kCar);
  EXPECT_EQ(carsTaken(), std::vector<std::string>{"Car_Driving"});
  // The panels have switched by now but the flag has not: between the press and 0.8 s the car
  // controls show while driving_car is still false.
  EXPECT_FALSE(Buttons_Controller::driving_car);
  runUntil(pressed, 0.78);
  EXPECT_FALSE(Buttons_Controller::driving_car);
  runUntil(pressed, 0.82);
  EXPECT_TRUE(Buttons_Controller::driving_car);
  EXPECT_EQ(panels(), kCar);
  // Still one message after the sequence has ended, so "SetNextCar" goes out at the request and is
  // not repeated when driving begins.
  EXPECT_EQ(carsTaken().size(), 1u);
}

TEST_F(ModeSwitchTest, GettingOutKeepsTheCarControlsForPointSixFiveSeconds) {
  open();
  runUntil(0.0, 0.5);
  standAtCar();
  bc->enter_car = true;
  runUntil(world.time().time, 1.0);
  ASSERT_TRUE(Buttons_Controller::driving_car);
  // Set on the mode switch alone; the exit model showing one frame later proves that the request
  // was passed on to the car's controller.
  bc->exit_car = true;
  const double pressed = world.time().time;
  frames();
  EXPECT_TRUE(at("Car_Driving/Enter_Exit/Driver_Exit")->activeSelf());  // the car's own getting out
  runUntil(pressed, 0.63);
  EXPECT_EQ(panels(), kCar);
  EXPECT_TRUE(Buttons_Controller::driving_car);
  runUntil(pressed, 0.67);
  EXPECT_EQ(panels(), kOnFoot);
  EXPECT_FALSE(Buttons_Controller::driving_car);
  // The controls are found again under their name while shown, and kept.
  EXPECT_EQ(bc->buttons_driving.get(), at("Car_Panel/Driving_Controls"));
}

TEST_F(ModeSwitchTest, CarRequestsWithNoCarRecordedOrItsCarGoneDoNothing) {
  struct Case {
    const char* what;
    bool destroy_car;
    bool exit;
  };
  for (const Case c : {Case{"nothing recorded, enter", false, false}, Case{"nothing recorded, exit", false, true},
                       Case{"car destroyed, enter", true, false}, Case{"car destroyed, exit", true, true}}) {
    SCOPED_TRACE(c.what);
    // SetUp runs once per test and not once per case, so the flags and the recorded car are
    // cleared here.
    state::resetSharedState();
    open();
    // Counted from the current time, not from 0.0, because one world and its clock serve all the
    // cases.
    runUntil(world.time().time, 0.5);
    if (c.destroy_car) {
      // Records the car before destroying it, so the request meets a reference whose object is
      // gone, which is a different case from one that was never set.
      standAtCar();
      world.destroy(car_root);
      frames();
    }
    if (c.exit) Buttons_Controller::driving_car = true;
    (c.exit ? bc->exit_car : bc->enter_car) = true;
    // One second outlasts both sequences, 0.8 s for getting in and 0.65 s for getting out, so a
    // switch that was merely late would show too.
    runUntil(world.time().time, 1.0);
    EXPECT_EQ(panels(), kOnFoot);
    // The flag keeps its starting value: false for the enter cases, and true for the exit cases
    // because the getting out that would clear it does not run.
    EXPECT_EQ(Buttons_Controller::driving_car, c.exit);
    EXPECT_TRUE(carsTaken().empty());
  }
}

TEST_F(ModeSwitchTest, AMissingSetNextCarReceiverIsAnErrorAndThePanelsSwitchAllTheSame) {
  open(/*with_probe=*/false);
  runUntil(0.0, 0.5);
  standAtCar();
  bc->enter_car = true;
  frames();
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error, "SetNextCar"));
  EXPECT_EQ(panels(), kCar);
  runUntil(world.time().time, 0.9);
  EXPECT_TRUE(Buttons_Controller::driving_car);
}

TEST_F(ModeSwitchTest, TheMotorbikeSwitchesInTheRequestFrameAndAsksForTheRiderSequences) {
  open();
  runUntil(0.0, 0.5);
  // The motorbike requests are static and set through the class, while the car's enter_car and
  // exit_car belong to the controller instance.
  Buttons_Controller::enter_moto = true;
  frames();
  EXPECT_FALSE(Buttons_Controller::enter_moto);
  // Stays set for the check because this scene holds no Enter_Trigger_Moto that would consume it.
  EXPECT_TRUE(Enter_Trigger_Moto::enter_animation);
  EXPECT_TRUE(Buttons_Controller::driving_moto);
  EXPECT_EQ(panels(), kMoto);
  Buttons_Controller::exit_moto = true;
  frames();
  EXPECT_FALSE(Buttons_Controller::exit_moto);
  EXPECT_TRUE(Enter_Trigger_Moto::exit_animation);
  EXPECT_FALSE(Buttons_Controller::driving_moto);
  EXPECT_EQ(panels(), kOnFoot);
}

// Each button shows exactly while its vehicle may be entered or left; the car
// button hides on the motorbike and the motorbike button in a car.
TEST_F(ModeSwitchTest, EachEnterButtonShowsWhileItsVehicleIsAtHandAndNotWhileInTheOther) {
  struct Case {
    bool on_spot, on_trigger, driving_car, driving_moto;
    bool car_button, moto_button;
  };
  open();
  // In the last two cases both vehicles are at hand and the riding flag alone decides: driving the
  // car leaves the car button, riding leaves the motorbike's.
  for (const Case c : {Case{false, false, false, false, false, false}, Case{true, false, false, false, true, false},
                       Case{false, true, false, false, false, true}, Case{true, true, false, false, true, true},
                       Case{true, true, true, false, true, false}, Case{true, true, false, true, false, true}}) {
    SCOPED_TRACE(testing::Message() << c.on_spot << c.on_trigger << c.driving_car << c.driving_moto);
    Buttons_Controller::player_on_spot = c.on_spot;
    Enter_Trigger_Moto::player_on_trigger = c.on_trigger;
    Buttons_Controller::driving_car = c.driving_car;
    Buttons_Controller::driving_moto = c.driving_moto;
    frames();
    EXPECT_EQ(shown("Hud/Button_Enter_Car"), c.car_button);
    EXPECT_EQ(shown("Hud/Button_Enter_Moto"), c.moto_button);
  }
}

TEST_F(ModeSwitchTest, TheMotorbikeButtonStaysHiddenWhileGettingIntoACar) {
  open();
  runUntil(0.0, 0.5);
  standAtCar();
  Enter_Trigger_Moto::player_on_trigger = true;
  frames();
  ASSERT_TRUE(shown("Hud/Button_Enter_Moto"));
  bc->enter_car = true;
  frames();
  // Driving has not begun yet, so the button must be hidden by the getting-in sequence itself and
  // not by the driving_car flag.
  EXPECT_FALSE(Buttons_Controller::driving_car);
  EXPECT_FALSE(shown("Hud/Button_Enter_Moto"));
}

class EnterButtonTest : public ModeSwitchTest {
 protected:
  // Uses at(), so a button is found whether or not it is showing.
  Button_EnterExit* button(const std::string& name) {
    return at("Hud/" + name)->getComponent<Button_EnterExit>();
  }
};

TEST_F(EnterButtonTest, ACarButtonPressAsksToGetInOnFootAndOutWhileDriving) {
  open();
  standAtCar();
  frames();
  Button_EnterExit* b = button("Button_Enter_Car");
  // Called directly with no frame afterwards, so the request can be read before the mode switch
  // consumes it.
  b->Player_EnterExit();
  EXPECT_TRUE(bc->enter_car);
  EXPECT_FALSE(bc->exit_car);
  EXPECT_FALSE(peec->exit_car);
  bc->enter_car = false;
  Buttons_Controller::driving_car = true;
  // Lifts by hand the lock the first press left; otherwise the second press would be ignored until
  // 1.2 s had passed.
  b->button_active = true;
  b->Player_EnterExit();
  EXPECT_TRUE(bc->exit_car);
  // Getting out is asked of both the mode switch and the car's controller, while the press for
  // getting in left the latter's exit request unset.
  EXPECT_TRUE(peec->exit_car);
  EXPECT_FALSE(bc->enter_car);
}

TEST_F(EnterButtonTest, TheMotorbikeButtonMountsOrDismountsByTheRidingFlag) {
  open();
  Enter_Trigger_Moto::player_on_trigger = true;
  frames();
  Button_EnterExit* b = button("Button_Enter_Moto");
  // Both buttons carry the same component with no settings in the scene data, so the test first
  // makes sure this one counts as the motorbike's.
  ASSERT_TRUE(b->isMotorbikeButton());
  b->Player_EnterExit();
  EXPECT_TRUE(Buttons_Controller::enter_moto);
  EXPECT_FALSE(bc->enter_car);  // no car request from the motorbike button
  Buttons_Controller::enter_moto = false;
  Buttons_Controller::driving_moto = true;
  b->button_active = true;
  b->Player_EnterExit();
  EXPECT_TRUE(Buttons_Controller::exit_moto);
}

TEST_F(EnterButtonTest, APressLocksTheButtonForOnePointTwoSecondsUnlessItIsShownAgain) {
  open();
  standAtCar();
  frames();
  Button_EnterExit* b = button("Button_Enter_Car");
  b->Player_EnterExit();
  const double pressed = world.time().time;
  EXPECT_FALSE(b->button_active);
  // Cleared so that a second press getting through the lock would show as a new request.
  bc->enter_car = false;
  b->Player_EnterExit();  // ignored
  EXPECT_FALSE(bc->enter_car);
  runUntil(pressed, 1.18);
  EXPECT_FALSE(b->button_active);
  runUntil(pressed, 1.22);
  EXPECT_TRUE(b->button_active);

  b->Player_EnterExit();
  EXPECT_FALSE(b->button_active);
  // Hiding and showing the button unlocks it at once, with no frame or waiting time in between.
  b->object().setActive(false);
  b->object().setActive(true);
  EXPECT_TRUE(b->button_active);
}

// F (gamepad Y) presses the shown button: the car's on foot, the motorbike's
// when riding it or when no car button shows.
TEST_F(EnterButtonTest, TheEnterVehicleKeyPressesTheShownButton) {
  struct Case {
    bool on_spot, on_trigger, driving_moto;
    bool car_request, moto_request;
  };
  for (const Case c : {Case{true, false, false, true, false}, Case{false, true, false, false, true},
                       Case{true, true, false, true, false}, Case{false, true, true, false, true},
                       Case{false, false, false, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.on_spot << c.on_trigger << c.driving_moto);
    state::resetSharedState();
    open();
    Buttons_Controller::player_on_spot = c.on_spot;
    Enter_Trigger_Moto::player_on_trigger = c.on_trigger;
    Buttons_Controller::driving_moto = c.driving_moto;
    // A press of the car button concerns the recorded car, so the reference is set in the cases
    // where the player stands at one.
    if (c.on_spot) Buttons_Controller::car_player_is_driving = engine::ObjectRef(enter_exit);
    frames();  // the buttons show
    // The mode switch acts on requests in its own step: watch them instead.
    bc->setEnabled(false);
    world.input().setKey(engine::Key::F, true);
    frames();
    // Released again so that the next case starts with the key up and its press is a new one.
    world.input().setKey(engine::Key::F, false);
    EXPECT_EQ(bc->enter_car, c.car_request);
    // Either request counts, since the riding flag picks which: {false, true, false} should mount
    // and {false, true, true} should dismount.
    EXPECT_EQ(Buttons_Controller::enter_moto || Buttons_Controller::exit_moto, c.moto_request);
  }
}

}  // namespace
