// The vehicle showroom on its scene file: arrows, next and back, the camera
// orbit and the drag area.
#include "frontend/camera_rotate_area.h"
#include "frontend/sound_player.h"
#include "frontend/vehicle_selection_camera.h"
#include "menu_fixture.h"
#include "vehicles/player_vehicle_creator.h"

namespace {

using menutest::MenuTest;

class ShowroomTest : public MenuTest {
 protected:
  // A failed ASSERT_TRUE here returns from open() alone, so the calling test runs on. The single
  // frame lets the scene's components run once before anything is checked.
  void open() {
    ASSERT_TRUE(world.loadSceneNow("Vehicle_Selection")) << errorText();
    frames(1);
  }
  Vehicle_Selection_Camera* camera() {
    return world.find("Camera_Rig")->getComponent<Vehicle_Selection_Camera>();
  }
  // Gives "" when no Car_Idle exists and "?" when it has no VehicleModel, so a failed comparison
  // tells the two apart. The model is read by name through the registry, which spares this test
  // the component's header.
  std::string shownModel() {
    engine::Object* car = world.find("Car_Idle");
    if (!car) return "";
    auto* model = car->getComponentByName("VehicleModel");
    return model ? engine::Registry::instance().find("VehicleModel")->field("model")->write(*model).get<std::string>() : "?";
  }
};

TEST_F(ShowroomTest, OpensOnVehicleOneWithTheNextButtonWhateverWasChosenBefore) {
  // Both the static and the saved key start at 5, so the checks below show that opening resets the
  // static to 1 and leaves the key alone.
  Player_Vehicle_Creator::vehicle_selected = 5;
  world.prefs().setInt("vehicle_selected", 5);
  open();
  EXPECT_EQ(Player_Vehicle_Creator::vehicle_selected, 1);
  EXPECT_EQ(Player_Vehicle_Creator::number_of_vehicles, 10);
  EXPECT_EQ(shownModel(), "vehicle_1");
  seconds(0.25f);
  EXPECT_TRUE(active("Button_Next"));
  EXPECT_FALSE(active("Button_Unlock"));
  // The saved key keeps the last arrow choice until an arrow is pressed.
  EXPECT_EQ(world.prefs().getInt("vehicle_selected"), 5);
}

TEST_F(ShowroomTest, ArrowsStepWithinTheListAndSaveEveryPress) {
  struct Case {
    int vehicles;     // length of the creator's list
    int start;        // vehicle shown before the press
    const char* arrow;
    int expected;     // vehicle shown (and saved) after it
  };
  open();
  auto* creator = world.find("Vehicles")->getComponent<Player_Vehicle_Creator>();
  const auto all = creator->vehicles;
  // The ends do not wrap: right from 10 of 10 stays at 10, and left from 1 stays at 1. The first
  // two cases have a list of one, where neither arrow can move.
  for (const Case c : {Case{1, 1, "Button_Right", 1}, Case{1, 1, "Button_Left", 1},
                       Case{10, 1, "Button_Left", 1}, Case{10, 1, "Button_Right", 2},
                       Case{10, 9, "Button_Right", 10}, Case{10, 10, "Button_Right", 10},
                       Case{10, 10, "Button_Left", 9}, Case{3, 3, "Button_Right", 3}}) {
    SCOPED_TRACE(std::string(c.arrow) + " from " + std::to_string(c.start) + " of " +
                 std::to_string(c.vehicles));
    // Only the count is changed, not the vehicles list, so the last case stops at 3 because of
    // number_of_vehicles. The size check after the loop confirms that the presses left the list
    // itself as it was.
    Player_Vehicle_Creator::number_of_vehicles = c.vehicles;
    Player_Vehicle_Creator::vehicle_selected = c.start;
    // No case expects 0, so a press that saves nothing fails even where the selection stays put.
    // The "idle" below does the same for the sound, which would otherwise still read "click" from
    // the case before.
    world.prefs().setInt("vehicle_selected", 0);
    Sound_Player::audio = "idle";
    press(c.arrow);
    EXPECT_EQ(Player_Vehicle_Creator::vehicle_selected, c.expected);
    EXPECT_EQ(world.prefs().getInt("vehicle_selected"), c.expected);
    EXPECT_EQ(Sound_Player::audio, "click");
  }
  EXPECT_EQ(creator->vehicles.size(), all.size());
}

TEST_F(ShowroomTest, EachArrowSwapsTheShownVehicleAndNeverShowsTwo) {
  open();
  std::vector<std::string> seen;
  for (const char* arrow : {"Button_Right", "Button_Right", "Button_Right", "Button_Left"}) {
    press(arrow);
    // The count is taken one frame after the press, when the old vehicle has to be gone and the
    // new one present. From vehicle 1, the four presses give 2, 3, 4 and back to 3.
    frames(1);
    EXPECT_EQ(world.findAll("Car_Idle").size(), 1u);
    seen.push_back(shownModel());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"vehicle_2", "vehicle_3", "vehicle_4", "vehicle_3"}));
  // The vehicle stands on the spawn point.
  engine::Object* marker = world.find("Vehicle_Creator");
  EXPECT_EQ(world.find("Car_Idle")->position(), marker->position());
}

TEST_F(ShowroomTest, NextAndBackLeadToTheDayNightChoiceAndTheMainMenu) {
  struct Case {
    const char* button;
    const char* scene;
  };
  for (const Case c : {Case{"Button_Next", "TimeSelection"}, Case{"Button_Back", "MainMenu"}}) {
    SCOPED_TRACE(c.button);
    // The scene is loaded again for each button, because the press in the previous pass left the
    // showroom.
    open();
    seconds(0.2f);
    Sound_Player::audio = "idle";
    press(c.button);
    EXPECT_EQ(Sound_Player::audio, "click");
    frames(1);
    EXPECT_EQ(world.sceneName(), c.scene);
  }
}

TEST_F(ShowroomTest, TheCameraOrbitsOnItsOwnAtItsIdleSpeed) {
  open();
  Vehicle_Selection_Camera* cam = camera();
  const float yaw0 = cam->rotation_y;
  const double physics0 = world.time().fixedTime;
  seconds(2.0f);
  // 10 degrees per second of physics time, every step.
  const float simulated = float(world.time().fixedTime - physics0);
  // The yaw is compared with the physics time that really passed, not with the 2 seconds asked
  // for, as the two may differ slightly. Exactly 2 seconds would give yaw0 - 20.
  EXPECT_NEAR(simulated, 2.0f, 0.021f);
  EXPECT_NEAR(cam->rotation_y, yaw0 - 10.0f * simulated, 1e-3f);
  // The rig's rotation is (-pitch, yaw, 0).
  const engine::Quat expected = engine::eulerDegrees({-cam->rotation_x, cam->rotation_y, 0.0f});
  // A quaternion and its negative are the same rotation, so the dot product may come out near -1
  // as well as 1; hence the absolute value.
  EXPECT_NEAR(std::abs(glm::dot(cam->object().localRotation(), expected)), 1.0f, 1e-5f);
}

TEST_F(ShowroomTest, DraggingStopsTheOrbitAndReleasingResumesItFromThere) {
  open();
  Vehicle_Selection_Camera* cam = camera();
  EXPECT_FALSE(Camera_Rotate_Area::can_rotate);
  hold("Rotate_Area");
  EXPECT_TRUE(Camera_Rotate_Area::can_rotate);
  const float held_yaw = cam->rotation_y;
  seconds(1.0f);
  EXPECT_FLOAT_EQ(cam->rotation_y, held_yaw);  // no pointer movement: it stands still

  // A finger moving 1/36 of the window's width to the right turns it by `speed`.
  const float width = 1344.0f;
  world.input().beginFrame();
  world.input().pointerDown(0, {600, 400});
  world.frame(kFrame);
  // 1344 / 36 is about 37.33 pixels, sent as four moves of about 9.33, so the turn has to add up
  // over several frames.
  for (int i = 0; i < 4; ++i) {
    world.input().beginFrame();
    world.input().pointerMove(0, {600 + (i + 1) * width / 36.0f / 4.0f, 400});
    world.frame(kFrame);
  }
  world.input().beginFrame();
  // The pointer goes up where the last move left it, so lifting it adds no movement of its own.
  world.input().pointerUp(0, {600 + width / 36.0f, 400});
  world.frame(kFrame);
  seconds(0.1f);
  // Orbiting during the last 0.1 seconds would take off about 1 degree, far beyond the 0.05
  // allowed, so this also checks that the orbit is still stopped.
  EXPECT_NEAR(cam->rotation_y, held_yaw + cam->speed, 0.05f);

  release("Rotate_Area");
  EXPECT_FALSE(Camera_Rotate_Area::can_rotate);
  const float released_yaw = cam->rotation_y;
  seconds(1.0f);
  // One second at 10 degrees per second should take off about 10; the bounds of 9 and 11 leave
  // room for physics steps that do not line up with the frames.
  EXPECT_LT(cam->rotation_y, released_yaw - 9.0f);
  EXPECT_GT(cam->rotation_y, released_yaw - 11.0f);
}

TEST_F(ShowroomTest, WhileDraggingThePitchIsKeptInItsRange) {
  struct Case {
    float pitch, kept;
  };
  open();
  Vehicle_Selection_Camera* cam = camera();
  hold("Rotate_Area");
  for (const Case c : {Case{-40, -26}, Case{20, 8}, Case{-10, -10}, Case{8, 8}}) {
    // The pitch is written straight to the field with no pointer movement, so a change can only
    // come from the limits: -40 becomes -26, 20 becomes 8, while -10 and the bound 8 itself stay.
    cam->rotation_x = c.pitch;
    seconds(0.05f);
    EXPECT_FLOAT_EQ(cam->rotation_x, c.kept);
    EXPECT_NEAR(cam->object().localEulerAngles().x, -c.kept, 1e-3f);
  }
}

TEST_F(ShowroomTest, TheRotateAreaStartsReleased) {
  Camera_Rotate_Area::can_rotate = true;  // left over from a drag when the scene changed
  open();
  EXPECT_FALSE(Camera_Rotate_Area::can_rotate);
}

}  // namespace

namespace {

class ShowroomFingerTest : public ShowroomTest {
 protected:
  // Sends one event of pointer 0 and runs one frame, in the order beginFrame, event, frame.
  // Successive calls therefore put a touch, its moves and its release in separate frames.
  void finger(engine::PointerPhase phase, engine::Vec2 at) {
    world.input().beginFrame();
    if (phase == engine::PointerPhase::Began) world.input().pointerDown(0, at);
    if (phase == engine::PointerPhase::Moved) world.input().pointerMove(0, at);
    if (phase == engine::PointerPhase::Ended) world.input().pointerUp(0, at);
    world.frame(kFrame);
  }
};

TEST_F(ShowroomFingerTest, AFingerOnTheVehicleTurnsItAndOneOnAnArrowSteps) {
  open();
  Vehicle_Selection_Camera* cam = camera();
  // Over the vehicle, in the middle of the screen: the rotate area.
  finger(engine::PointerPhase::Began, {672, 420});
  EXPECT_TRUE(Camera_Rotate_Area::can_rotate);
  const float yaw = cam->rotation_y;
  for (int i = 1; i <= 10; ++i) finger(engine::PointerPhase::Moved, {672 - i * 13.44f, 420});
  // The ten moves of 13.44 pixels end at this same point, 134.4 to the left, so the release adds
  // nothing to the turn.
  finger(engine::PointerPhase::Ended, {672 - 134.4f, 420});
  EXPECT_FALSE(Camera_Rotate_Area::can_rotate);
  seconds(0.05f);
  // A tenth of the width to the left: 3.6 axis units, 36 degrees back.
  EXPECT_NEAR(cam->rotation_y, yaw - 36.0f - 10.0f * 0.06f, 1.0f);

  // On the right arrow: a step, no drag.
  const engine::ui::Rect right = engine::ui::screenRect(*world.find("Button_Right"));
  finger(engine::PointerPhase::Began, right.center());
  EXPECT_FALSE(Camera_Rotate_Area::can_rotate);
  finger(engine::PointerPhase::Ended, right.center());
  // The showroom opens on vehicle 1, so 2 means that the tap stepped once and the drag before it
  // did not step at all.
  EXPECT_EQ(Player_Vehicle_Creator::vehicle_selected, 2);
}

}  // namespace
