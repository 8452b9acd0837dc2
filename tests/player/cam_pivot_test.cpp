// The camera pivot: turning, following, camera placement (on foot, aiming,
// armed, riding, dead), walls, and the slow motion it owns.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/kits/third_person_input.h"
#include "engine/kits/virtual_controls.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "player/cam_pivot_controller.h"
#include "player/third_person_controller.h"
#include "player/weapon.h"

using json = nlohmann::json;
using engine::Vec3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;  // s of real time per frame

// Each axis is held to the tolerance on its own, so a point may be off by up to 1.73 times the
// tolerance in distance. The checks are not fatal, and one call can report all three axes.
void expectNear(const Vec3& got, const Vec3& want, float tolerance, const char* what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// A character standing at the origin facing +Z with its spine 1.4 above its
// feet, and the rig: a pivot with the camera as its child. The character's
// own behaviour is switched off after the load: the tests write its flags as
// its frame would and nothing else moves it.
class CamPivotTest : public ::testing::Test {
 protected:
  // Physics is installed before a test calls open(), whose scene holds box colliders.
  void SetUp() override {
    engine::Log::setEcho(false);
    engine::Log::clear();
    engine::installPhysics(world);
  }
  // Loads the rig and looks up the pointers the tests use. The caller's pivot_fields are kept
  // except for type and PlayerTarget, which are overwritten; the collision layer is filled in only
  // when missing. Tests call it again inside their loops, so pointers taken from an earlier rig
  // must not be used after the next call.
  void open(json pivot_fields = json::object(), json extra = json::array()) {
    pivot_fields["type"] = "CamPivotController";
    pivot_fields["PlayerTarget"] = "Player";
    if (!pivot_fields.contains("CameraCollisionLayer")) pivot_fields["CameraCollisionLayer"] = {"Walls"};
    // The numbers here return in the tests: the ground's top is at y = 0, the camera starts at a
    // field of view of 50 and the gun asks for 30. Objects passed in extra are added at the top
    // level, beside these.
    json objects = {
        {{"name", "Ground"}, {"position", {0, -0.5, 0}}, {"layer", 9},
         {"components", {{{"type", "BoxCollider"}, {"size", {40, 1, 40}}}}}},
        {{"name", "Player"},
         {"components", {{{"type", "ThirdPersonController"}}}},
         {"children", {{{"name", "Spine"}, {"position", {0, 1.4, 0}}},
                       {{"name", "Gun"}, {"position", {0.2, 1.3, 0.5}},
                        {"components", {{{"type", "Weapon"}, {"AimMode", "camera_approach"}, {"CameraFOV", 30}}}}}}}},
        {{"name", "CamPivot"},
         {"components", {pivot_fields}},
         {"children", {{{"name", "Main Camera"}, {"components", {{{"type", "Camera"}, {"field_of_view", 50}}}}}}}},
    };
    for (const json& o : extra) objects.push_back(o);
    world.scenes().addScene("Rig", {{"objects", objects}});
    ASSERT_TRUE(world.loadSceneNow("Rig"));
    player = world.find("Player")->getComponent<ThirdPersonController>();
    ASSERT_NE(player, nullptr);
    player->setEnabled(false);
    // The spine is handed over by the test as the character's behaviour is off; the pivot's
    // expected height of 1.4 comes from this object.
    player->HumanoidSpine = engine::Handle<engine::Object>(world.find("Spine"));
    pivot = world.find("CamPivot")->getComponent<CamPivotController>();
    ASSERT_NE(pivot, nullptr);
    camera = world.find("Main Camera")->getComponent<engine::Camera>();
    ASSERT_NE(camera, nullptr);
  }
  // Input set before the call is what this frame sees, because beginFrame comes only after the
  // world has run. Swapping the two lines would move the input on before the game had read it.
  void frame(float dt = kFrame) {
    world.frame(dt);
    world.input().beginFrame();
  }
  // Frames of real time.
  void run(float seconds) {
    // Rounds to the nearest whole frame, since 0.25 s divided by kFrame may come out just below 15
    // and truncation would then lose a frame.
    for (int i = 0, n = int(std::lround(seconds / kFrame)); i < n; ++i) frame();
  }
  Vec3 cameraPosition() const { return camera->object().position(); }
  engine::Object& pivotObject() const { return pivot->object(); }
  float timeScale() const { return world.time().timeScale; }

  engine::World world;
  // These point into the loaded scene and own nothing; each open() sets them anew.
  ThirdPersonController* player = nullptr;
  CamPivotController* pivot = nullptr;
  engine::Camera* camera = nullptr;
};

TEST_F(CamPivotTest, FollowsTheSpineAndSitsBehindAndBesideIt) {
  open();
  EXPECT_FLOAT_EQ(pivot->StartCameraFOV, 50.0f) << "the child camera's field of view at creation";
  run(3.0f);
  expectNear(pivotObject().position(), {0, 1.4f, 0}, 1e-3f, "pivot at the spine");
  EXPECT_NEAR(pivot->ActualDistance, 3.0f, 1e-3f) << "eased from 5 to the unarmed distance";
  expectNear(cameraPosition(), {0.6f, 1.85f, -3.0f}, 1e-2f, "behind, right and above");

  // The character walks on: the pivot eases after it at MovementSpeed per
  // second, one physics step at a time.
  player->object().setPosition({0, 0, 1});
  // This frame is as long as one physics step of 0.02 s. A frame of kFrame is shorter than a step
  // and could pass without one, leaving the pivot where it was.
  frame(0.02f);
  EXPECT_NEAR(pivotObject().position().z, 0.5f, 1e-3f) << "Lerp by 25 x 0.02 in one step";
}

TEST_F(CamPivotTest, LookInputTurnsThePivotAndThePitchIsBounded) {
  open();
  struct Case {
    engine::GamepadAxis axis;
    float value;
    float seconds;
    float rot_x, rot_y;  // degrees after the input
  };
  // The right stick gives 160 degrees a second; the pitch stops at the bounds.
  const Case cases[] = {
      {engine::GamepadAxis::RightX, 1.0f, 0.5f, 0.0f, 80.0f},
      {engine::GamepadAxis::RightX, -1.0f, 0.25f, 0.0f, 40.0f},
      {engine::GamepadAxis::RightY, 1.0f, 0.25f, -40.0f, 40.0f},   // up looks up
      {engine::GamepadAxis::RightY, 1.0f, 2.0f, -80.0f, 40.0f},    // MinRotation
      {engine::GamepadAxis::RightY, -1.0f, 3.0f, 80.0f, 40.0f},    // MaxRotation
  };
  // The rows build on each other, as the rig is opened only once. Yaw goes 160 x 0.5 = 80, then
  // back by 40 to 40. Pitch goes to -40, then would reach -360 but stops at -80, then rises by up
  // to 480 and stops at 80. Reordering or removing a row changes the values expected after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.axis)) + " " + std::to_string(c.value));
    world.input().setGamepadAxis(c.axis, c.value);
    run(c.seconds);
    world.input().setGamepadAxis(c.axis, 0.0f);
    // One more frame with the stick released: the angles must stay where they are, not drift on.
    frame();
    EXPECT_NEAR(pivot->rotX, c.rot_x, 0.5f);
    EXPECT_NEAR(pivot->rotY, c.rot_y, 0.5f);
    // The angle read back may differ from rotY by a full turn; the remainder folds the difference
    // into -180 to 180 so that only the direction counts.
    const Vec3 e = pivotObject().eulerAngles();
    EXPECT_NEAR(std::remainder(e.y - c.rot_y, 360.0f), 0.0f, 0.5f) << "the pivot carries the yaw";
  }
  // A kick pitches the view down; it may go past the bound for one frame.
  pivot->rotX = 0.0f;
  pivot->Shake(4.0f);
  // No frame has run since the call, so Shake itself must have written rotX: a kick of 4 adds 2.
  // With kicks switched off, the next call must leave that 2 alone.
  EXPECT_FLOAT_EQ(pivot->rotX, 2.0f);
  pivot->CameraShakeWhenShooting = false;
  pivot->Shake(4.0f);
  EXPECT_FLOAT_EQ(pivot->rotX, 2.0f) << "kicks switched off";
}

TEST_F(CamPivotTest, ArmingShortensTheDistanceSmoothly) {
  open();
  run(3.0f);
  ASSERT_NEAR(pivot->ActualDistance, 3.0f, 1e-3f);
  player->IsArmed = true;
  frame();
  // The first frame covers 5/60 of the gap of 2, which gives 2.833. Another 12 frames at that rate
  // leave about 1.65, hence the bound of 1.2 below, which a jump to the armed distance of 1 would
  // miss.
  EXPECT_NEAR(pivot->ActualDistance, 3.0f + (1.0f - 3.0f) * 5.0f * kFrame, 1e-4f) << "rate 5 per second";
  run(0.2f);
  EXPECT_GT(pivot->ActualDistance, 1.2f) << "not a jump";
  run(2.0f);
  EXPECT_NEAR(pivot->ActualDistance, 1.0f, 1e-3f);
  expectNear(cameraPosition(), {0.6f, 1.85f, -1.0f}, 1e-2f, "closer behind the shoulder");
}

TEST_F(CamPivotTest, AimingMovesTheCameraOverTheWeaponAndEasesTheFieldOfView) {
  open();
  run(1.0f);
  Weapon* gun = world.find("Gun")->getComponent<Weapon>();
  struct Case {
    WeaponAimMode mode;
    bool over_weapon;
  };
  // The rig is shared by the three modes, so each pass must hand the next one a camera back at 50;
  // the run at the end of the loop does that.
  for (const Case c : {Case{WeaponAimMode::CameraApproach, true}, Case{WeaponAimMode::Scope, true},
                       Case{WeaponAimMode::None, false}}) {
    SCOPED_TRACE(int(c.mode));
    gun->AimMode = c.mode;
    player->WeaponInUse = engine::Handle<Weapon>(gun);
    player->IsArmed = true;
    player->IsAiming = true;
    frame();
    // Worked out after the frame, from where the gun and pivot are now: 0.1 up along the gun's own
    // up axis and 0.2 back along the pivot's view. Taken before the frame, it could be compared
    // with an outdated pose.
    const Vec3 want = gun->object().position() + gun->object().up() * 0.1f + pivotObject().forward() * -0.2f;
    if (c.over_weapon) {
      expectNear(cameraPosition(), want, 1e-4f, "at the weapon's aiming offset");
      // In one frame the field of view covers 15/60 of the way from 50 to 30 and reaches 45.
      EXPECT_NEAR(camera->field_of_view, 50.0f + (30.0f - 50.0f) * 15.0f * kFrame, 1e-3f) << "rate 15";
      run(1.0f);
      EXPECT_NEAR(camera->field_of_view, 30.0f, 1e-2f);
    } else {
      EXPECT_GT(glm::distance(cameraPosition(), want), 0.5f) << "a weapon without an aim mode keeps the view";
      EXPECT_NEAR(camera->field_of_view, 50.0f, 1e-2f);
    }
    player->IsAiming = false;
    const float before = camera->field_of_view;
    frame();
    // Going back from 30, one frame covers 10/60 of the gap of 20 and reaches 33.3. In the mode
    // without aiming the view is already at 50, and the same formula expects it to stay.
    EXPECT_NEAR(camera->field_of_view, before + (50.0f - before) * 10.0f * kFrame, 1e-3f) << "back at rate 10";
    run(1.0f);
    EXPECT_NEAR(camera->field_of_view, 50.0f, 1e-2f);
  }
}

TEST_F(CamPivotTest, AWallBetweenShoulderAndCameraPullsTheCameraInFrontOfIt) {
  // A wall 1.4 behind the spine: its near face at z = -1.4.
  auto wall = [](int layer) {
    return json{{"name", "Wall"}, {"position", {0, 1.5, -1.5}}, {"layer", layer},
                {"components", {{{"type", "BoxCollider"}, {"size", {10, 6, 0.2}}}}}};
  };
  struct Case {
    int layer;
    bool stops;
  };
  // Layer 10 belongs to the "Walls" mask that open() fills in, layer 0 does not. The second pass
  // proves that the mask decides, not the mere presence of a collider.
  for (const Case c : {Case{10, true}, Case{0, false}}) {
    SCOPED_TRACE(c.layer);
    open(json::object(), {wall(c.layer)});
    run(3.0f);
    if (c.stops) {
      // Along the line from the shoulder point (0.3, 1.625, 0) to where the
      // camera would be (0.6, 1.85, -3), at the face, then 0.05 out of it.
      const float t = 1.4f / 3.0f;
      // The shoulder point is half of the camera's sideways and upward offset from the pivot: 0.6
      // / 2 and 1.4 + 0.45 / 2. With t = 0.467 the line meets the face at x = 0.44 and y = 1.73;
      // the last 0.05 is added along z only, from -1.4 to -1.35.
      expectNear(cameraPosition(), {0.3f + 0.3f * t, 1.625f + 0.225f * t, -1.35f}, 1e-3f, "0.05 in front");
    } else {
      expectNear(cameraPosition(), {0.6f, 1.85f, -3.0f}, 1e-2f, "a layer outside the mask is no obstacle");
    }
  }
}

TEST_F(CamPivotTest, WhileRidingTheViewSwingsBehindTheVehicleThreeSecondsAfterTheLastInput) {
  open();
  player->IsDriving = true;
  player->object().setEulerAngles({0, 90, 0});  // the ridden vehicle faces +X
  world.input().setGamepadAxis(engine::GamepadAxis::RightX, -1.0f);
  run(0.25f);
  world.input().setGamepadAxis(engine::GamepadAxis::RightX, 0.0f);
  EXPECT_FALSE(pivot->VehicleCameraAutoRotation);
  const float yaw_after_input = pivot->rotY;
  EXPECT_NEAR(yaw_after_input, -40.0f, 0.5f);

  int frames = 0;
  // The limit of 600 frames, 10 s, ends the loop if the automatic turn does not start; the frame
  // count checked afterwards then fails.
  while (!pivot->VehicleCameraAutoRotation && frames < 600) {
    frame();
    ++frames;
    if (!pivot->VehicleCameraAutoRotation) {
      ASSERT_FLOAT_EQ(pivot->rotY, yaw_after_input) << "still before 3 s";
    }
  }
  EXPECT_NEAR(frames * kFrame, 3.0f, 1.5f * kFrame) << "exactly 3 s after the last input";
  run(4.0f);
  // Compared modulo a full turn, because rotY may reach the vehicle's heading of 90 by way of
  // another whole turn.
  EXPECT_NEAR(std::remainder(pivot->rotY - 90.0f, 360.0f), 0.0f, 0.5f) << "behind the vehicle";
  EXPECT_NEAR(pivot->CurrentTimeToAutoRotation, 0.0f, 1e-6f);

  // Any input hands the view back to the player and restarts the wait.
  world.input().setGamepadAxis(engine::GamepadAxis::RightX, 1.0f);
  frame();
  world.input().setGamepadAxis(engine::GamepadAxis::RightX, 0.0f);
  EXPECT_FALSE(pivot->VehicleCameraAutoRotation);
  // The input resets the timer and the same frame is already counted, so it stands at one frame
  // and not at 0.
  EXPECT_NEAR(pivot->CurrentTimeToAutoRotation, kFrame, 1e-5f);

  // The pivot follows the vehicle, lifted and led ahead of it.
  run(3.5f);
  // The vehicle stands at the origin facing +X, so a lead of 1 puts the pivot at x = 1.
  expectNear(pivotObject().position(), {1.0f, 0.0f, 0.0f}, 1e-3f, "Z_adjustDriving ahead of the vehicle");
  // Taken from the pivot's present direction, so the check holds even if the automatic turn,
  // restarted about half a second ago, has not finished.
  const Vec3 back = pivotObject().position() - pivotObject().forward() * 7.0f;
  expectNear(cameraPosition(), back, 1e-2f, "DistanceCarDriving behind the pivot");
}

TEST_F(CamPivotTest, AfterDeathTheCameraOrbitsTheBodyAndLookInputIsIgnored) {
  open();
  run(1.0f);
  player->IsDead = true;
  player->object().setPosition({2, 0, 2});
  // On a living character this stick held for 0.5 s would turn the view by 80 degrees; here the
  // yaw has to stay at 0.
  world.input().setGamepadAxis(engine::GamepadAxis::RightX, 1.0f);
  run(0.5f);
  EXPECT_NEAR(pivot->rotY, 0.0f, 1e-4f) << "no turning once dead";
  const Vec3 spine{2, 1.4f, 2};
  expectNear(pivotObject().position(), spine, 1e-4f, "snapped to the spine");
  // The body was moved to (2, 0, 2), so the camera belongs at (3, 1.4, -1), level with the spine.
  expectNear(cameraPosition(), spine + Vec3(1, 0, -3), 1e-3f, "Distance behind, 1 to the right");
  const Vec3 look = camera->object().forward();
  expectNear(look, glm::normalize(spine - cameraPosition()), 1e-3f, "looking at the body");
}

// --- slow motion --------------------------------------------------------------

TEST_F(CamPivotTest, ACharacterThatDiesWithSlowMotionOnAsksThePivotForIt) {
  // The first pass ends with slow motion still running, and the second expects a scale of 1. The
  // test therefore also relies on opening the rig anew to bring back normal time.
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    open();
    player->SlowmotionWhenDie = enabled;
    // This test needs the character's own behaviour, which open() switched off, since its frame is
    // what turns a Health of 0 into IsDead and asks for the slow motion.
    player->setEnabled(true);
    run(0.2f);
    player->Health = 0.0f;
    frame();
    EXPECT_TRUE(player->IsDead);
    EXPECT_EQ(pivot->slow_motion_running, enabled);
    EXPECT_NEAR(timeScale(), enabled ? 0.1f : 1.0f, 0.01f);  // recovery may have begun
  }
}


TEST_F(CamPivotTest, SlowMotionRecoversInRealTimeAndEndsAfterItsShareOfGameTime) {
  struct Case {
    bool by_key;  // releasing L, else a call
    float scale, duration;
    float rise_per_second;  // of the time scale, per real second
    float ends_after;       // real s
  };
  // The pending end comes after duration x 0.4 s of game time, when the
  // scale has risen to 0.9.
  const Case cases[] = {
      {false, 0.1f, 4.0f, 0.25f, 3.2f},
      {false, 0.1f, 5.0f, 0.2f, 4.0f},
      {true, 0.1f, 10.0f, 0.1f, 8.0f},
  };
  // For a duration of 4 the scale rises by 1/4 a second. After 3.2 real seconds it is 0.1 + 0.8 =
  // 0.9, and the game time passed is 0.1 x 3.2 + 0.125 x 3.2 squared = 1.6, which is 4 x 0.4. In
  // general the end comes after 0.8 x duration of real time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration);
    open();
    run(0.5f);
    if (c.by_key) {
      world.input().setKey(engine::Key::L, true);
      // The key must be down for a whole frame first, so that the next one sees it being released.
      frame();
      world.input().setKey(engine::Key::L, false);
      frame();  // released in this frame
    } else {
      pivot->DoSlowMotion(c.scale, c.duration);
    }
    EXPECT_FLOAT_EQ(timeScale(), c.scale);
    EXPECT_FLOAT_EQ(world.time().fixedDeltaTime, c.scale * 0.02f);
    EXPECT_TRUE(pivot->slow_motion_running);
    run(1.0f);
    EXPECT_NEAR(timeScale(), c.scale + c.rise_per_second, 0.01f) << "after one real second";

    // Starts at 1 because the run above has already used one real second of the recovery.
    float elapsed = 1.0f, scale_before_end = 0.0f;
    while (pivot->slow_motion_running && elapsed < 20.0f) {
      ASSERT_FLOAT_EQ(world.time().fixedDeltaTime, c.scale * 0.02f) << "the step is kept while recovering";
      // Read before the frame, so that after the loop it holds the last scale before the snap to
      // 1.
      scale_before_end = timeScale();
      frame();
      elapsed += kFrame;
    }
    EXPECT_NEAR(elapsed, c.ends_after, 2.5f * kFrame);
    EXPECT_NEAR(scale_before_end, 0.9f, 0.01f);
    EXPECT_FLOAT_EQ(timeScale(), 1.0f) << "snapped to 1";
    EXPECT_FLOAT_EQ(world.time().fixedDeltaTime, 0.02f);
    EXPECT_FLOAT_EQ(pivot->SlowDownLenght, 1.0f);
  }
}

TEST_F(CamPivotTest, APausedGameStaysStoppedOnFootAndInSlowMotionAndContinueResumesIt) {
  struct Case {
    bool in_slow_motion;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.in_slow_motion);
    open();
    run(0.5f);
    if (c.in_slow_motion) pivot->DoSlowMotion(0.1f, 4.0f);
    world.time().timeScale = 0.0f;  // the pause panel opens
    // The pause lasts about 5 real seconds, longer than the 3.2 s this slow motion takes when not
    // paused. L is pressed and released half a second in, and the scale must be exactly 0 after
    // each frame.
    for (int i = 0; i < int(5.0f / kFrame); ++i) {
      if (i == 30) world.input().setKey(engine::Key::L, true);
      if (i == 31) world.input().setKey(engine::Key::L, false);  // L does not lift the pause either
      frame();
      ASSERT_EQ(timeScale(), 0.0f) << "frame " << i;
    }
    world.time().timeScale = 1.0f;  // Continue
    run(1.0f);
    EXPECT_FLOAT_EQ(timeScale(), 1.0f);
    // The end waits for 4 x 0.4 = 1.6 s of game time, and none of it passed during the pause. At
    // scale 1 it is still pending after one second and over after three, although the scale itself
    // is already back to 1.
    EXPECT_EQ(pivot->slow_motion_running, c.in_slow_motion) << "the slow motion's end is still pending";
    run(2.0f);
    EXPECT_FALSE(pivot->slow_motion_running);
    EXPECT_FLOAT_EQ(timeScale(), 1.0f);
  }
}

TEST_F(CamPivotTest, DoSlowMotionClampsItsScaleAndDuration) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float scale, duration;
    float want_scale, want_length;
  };
  // Scales are kept within 0.01 to 1 and durations within 0.05 to 600. NaN takes the lower bound
  // in both, and infinity the upper one.
  const Case cases[] = {
      {0.5f, 2.0f, 0.5f, 2.0f},    {0.0f, 2.0f, 0.01f, 2.0f},  {-3.0f, 2.0f, 0.01f, 2.0f},
      {nan, 2.0f, 0.01f, 2.0f},    {1.0f, 2.0f, 1.0f, 2.0f},   {4.0f, 2.0f, 1.0f, 2.0f},
      {inf, 2.0f, 1.0f, 2.0f},     {0.1f, 0.0f, 0.1f, 0.05f},  {0.1f, -5.0f, 0.1f, 0.05f},
      {0.1f, nan, 0.1f, 0.05f},    {0.1f, inf, 0.1f, 600.0f},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scale) + ", " + std::to_string(c.duration));
    pivot->DoSlowMotion(c.scale, c.duration);
    EXPECT_FLOAT_EQ(timeScale(), c.want_scale);
    // The physics step follows the clamped scale, not the one asked for: a scale of 0 becomes 0.01
    // and the step 0.0002 s.
    EXPECT_FLOAT_EQ(world.time().fixedDeltaTime, c.want_scale * 0.02f);
    EXPECT_FLOAT_EQ(pivot->SlowDownLenght, c.want_length);
    EXPECT_TRUE(std::isfinite(timeScale()));
    frame();
    EXPECT_GT(timeScale(), 0.0f) << "a slow motion never stops the game";
    // All cases share one rig, so the slow motion is ended here before the next case starts its
    // own.
    pivot->DisableSlowmotion();
  }
}

TEST_F(CamPivotTest, WithoutSlowMotionEnabledNothingRecoversAndLDoesNothing) {
  open({{"EnableSlowmotion", false}});
  // Half speed is neither the normal 1 nor the 0.1 that releasing L sets, so both a recovery and a
  // started slow motion would show.
  world.time().timeScale = 0.5f;
  world.input().setKey(engine::Key::L, true);
  frame();
  world.input().setKey(engine::Key::L, false);
  run(2.0f);
  EXPECT_FLOAT_EQ(timeScale(), 0.5f);
}

TEST_F(CamPivotTest, OnDesktopItAsksForThePointerWhileTheCharacterLivesAndTheGameRuns) {
  open();
  const engine::kits::ThirdPersonInput& in = engine::kits::thirdPersonInput(world);
  frame();
  EXPECT_TRUE(in.lookCaptured());
  EXPECT_FALSE(pivot->IsMobile);
  world.time().timeScale = 0.0f;  // a menu or the pause panel
  // The request is renewed by the pivot's frame, so each change of the time scale or of IsDead
  // needs a frame before it can be checked.
  frame();
  EXPECT_FALSE(in.lookCaptured());
  world.time().timeScale = 1.0f;
  frame();
  EXPECT_TRUE(in.lookCaptured());
  player->IsDead = true;
  frame();
  EXPECT_FALSE(in.lookCaptured()) << "the dead look at nothing";
}

TEST_F(CamPivotTest, OnAPhoneItKeepsTheLookAreasAndNeverAsksForThePointer) {
  // Set before the rig is opened, because IsMobile and the two look areas are checked right after
  // the load, before a frame has run.
  engine::kits::thirdPersonInput(world).setMobile(true);
  open(json::object(), {{{"name", "Touch"}, {"components", {{{"type", "TouchField"}}}}},
                        {{"name", "ShotButton"}, {"components", {{{"type", "TouchField"}}}}}});
  EXPECT_TRUE(pivot->IsMobile);
  // Both objects carry the same component type and differ only in name and order, so these two
  // checks catch the areas being swapped.
  EXPECT_EQ(pivot->touch_field.get(), world.find("Touch")->getComponent<engine::kits::TouchField>());
  EXPECT_EQ(pivot->shot_field.get(), world.find("ShotButton")->getComponent<engine::kits::TouchField>());
  frame();
  EXPECT_FALSE(engine::kits::thirdPersonInput(world).lookCaptured());
}

TEST_F(CamPivotTest, TheFrameRateTargetIsSetOnCreation) {
  open({{"FPS_Limit", 30}});
  // No frame runs in between, so the limit must already be applied while the scene loads.
  EXPECT_EQ(world.app().targetFrameRate(), 30);
}

}  // namespace
