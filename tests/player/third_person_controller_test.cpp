// The character on foot in a small physics scene (a flat ground box, a
// slope, a step): move axes, speed factors on flat and sloped ground,
// sliding, jumping, rolling, crouching, hazards, police bullets, footsteps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "damage/life_bar.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/kits/third_person_input.h"
#include "engine/physics/physics.h"
#include "player/third_person_controller.h"
#include "player/weapon.h"

using json = nlohmann::json;
using engine::Vec3;

namespace {

// The tests build scenery from JSON boxes, put a ThirdPersonController among it, feed keys and
// move axes, and step the world at 60 frames a second while reading the controller's public state.
// open() loads the scene and sets `pc`, which the frame checks and the position and velocity
// helpers depend on, so it comes first in each test. Tests with case tables reopen the scene for
// each case, which gives a fresh character in the same world. LifeBar::life is static and outlives
// a test, so SetUp resets it.
constexpr int kTerrainLayer = 9;
constexpr int kPlayerLayer = 3;
constexpr float kFrame = 1.0f / 60.0f;

// `position` is the centre of the box and `rotation` is in degrees, so a top at y = 0 needs a
// centre half the height below. The tag is what the footstep test varies.
json box(const std::string& name, Vec3 position, Vec3 size, Vec3 rotation = Vec3(0.0f), const std::string& tag = "Terrain") {
  return {{"name", name},
          {"tag", tag},
          {"layer", kTerrainLayer},
          {"position", {position.x, position.y, position.z}},
          {"rotation", {rotation.x, rotation.y, rotation.z}},
          {"components", {{{"type", "BoxCollider"}, {"size", {size.x, size.y, size.z}}}}}};
}

// A flat ground 200 m square with its top at y = 0.
json flatGround(const std::string& tag = "Terrain") { return box("Ground", {0, -0.5f, 0}, {200, 1, 200}, Vec3(0.0f), tag); }

// A plane through the origin rising `degrees` towards +z, 200 m long.
json slope(float degrees) {
  const float a = glm::radians(degrees);
  // The box's top face passes through the origin: its centre sits half its
  // thickness below along the tilted normal.
  const Vec3 normal{0.0f, std::cos(a), -std::sin(a)};
  // A negative pitch lifts the +z end. At 40 degrees the normal is about (0, 0.77, -0.64), which
  // puts the centre near (0, -0.38, 0.32).
  return box("Slope", -normal * 0.5f, {200, 1, 200}, {-degrees, 0, 0});
}

// Builds a volume that reports overlaps without blocking, so the character can walk into it.
json trigger(const std::string& name, const std::string& tag, Vec3 position, Vec3 size) {
  return {{"name", name},
          {"tag", tag},
          {"layer", 2},
          {"position", {position.x, position.y, position.z}},
          {"components", {{{"type", "BoxCollider"}, {"size", {size.x, size.y, size.z}}, {"is_trigger", true}}}}};
}

// Holds the world and a raw pointer to the current character. Each open() replaces that pointer,
// so one copied from an earlier scene must not be used afterwards.
class CharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setEcho(false);
    engine::Log::clear();
    engine::installPhysics(world);
    LifeBar::life = 100.0f;
  }

  // The character at `at` facing +z among `scenery`; `fields` go onto its
  // ThirdPersonController.
  void open(json scenery, json fields = json::object(), Vec3 at = Vec3(0.0f)) {
    json controller = {{"type", "ThirdPersonController"},
                       {"WhatIsGround", {"Default", "Terrain", "Walls"}},
                       {"GroundCheckSize", 0.3}};
    // Given fields win over the defaults above, as when the jump test replaces a GroundCheckSize
    // of 0.3 with 1.0.
    for (auto& [k, v] : fields.items()) controller[k] = v;
    // The capsule is 1.8 high with its centre at 0.9, so its lowest point is at the object's
    // origin and position().y is the height of the feet.
    json player = {{"name", "Player"},
                   {"tag", "Player"},
                   {"layer", kPlayerLayer},
                   {"position", {at.x, at.y, at.z}},
                   {"components",
                    {{{"type", "RigidBody"}, {"mass", 125}, {"constraints", 112}},
                     {{"type", "CapsuleCollider"}, {"center", {0, 0.9, 0}}, {"radius", 0.3}, {"height", 1.8}, {"friction", 0}},
                     controller}}};
    scenery.push_back(player);
    world.scenes().addScene("Walk", {{"objects", scenery}});
    ASSERT_TRUE(world.loadSceneNow("Walk")) << engine::Log::lines().back().text;
    pc = world.find("Player")->getComponent<ThirdPersonController>();
    ASSERT_NE(pc, nullptr);
  }

  // The input's frame ends after the world has read it, so a key set before frame() is seen as
  // newly pressed by that frame.
  void frame() {
    world.frame(kFrame);
    world.input().beginFrame();
  }
  void run(float seconds) {
    // Rounds to the nearest frame: 0.04 s is 2.4 frames and runs 2.
    for (int i = 0, n = int(seconds / kFrame + 0.5f); i < n; ++i) frame();
  }
  void hold(engine::Key k, bool down) { world.input().setKey(k, down); }
  // The axes stay held over the following frames until the next call, so one call is enough for a
  // long walk.
  void move(float x, float y) { input().holdMove({x, y}); }
  engine::kits::ThirdPersonInput& input() { return engine::kits::thirdPersonInput(world); }
  Vec3 position() const { return pc->object().position(); }
  Vec3 velocity() const { return pc->rb->velocity(); }

  engine::World world;
  ThirdPersonController* pc = nullptr;
};

TEST_F(CharacterTest, MoveAxesOfAFewThousandthsKeepIsMovingAndBothZeroStopIt) {
  struct Case {
    const char* what;
    bool moving_before;
    float x, y;
    bool moving_after;
  };
  // An axis of 0.005 neither starts nor stops movement, 0.02 starts it, and only two zeros stop
  // it. The starting state therefore decides the outcome for small values.
  for (const Case c : {Case{"0.005 while moving", true, 0.005f, 0.0f, true},
                       Case{"0.005 while still", false, 0.0f, -0.005f, false},
                       Case{"both zero while moving", true, 0.0f, 0.0f, false},
                       Case{"0.02 while still", false, 0.02f, 0.0f, true}}) {
    SCOPED_TRACE(c.what);
    open({flatGround()});
    move(0.0f, c.moving_before ? 1.0f : 0.0f);
    run(0.2f);
    ASSERT_EQ(pc->IsMoving, c.moving_before);
    move(c.x, c.y);
    run(0.5f);
    EXPECT_EQ(pc->IsMoving, c.moving_after);
    // The axes are stored as given, even where they are too small to change IsMoving.
    EXPECT_FLOAT_EQ(pc->HorizontalX, c.x);
    EXPECT_FLOAT_EQ(pc->VerticalY, c.y);
  }
}

TEST_F(CharacterTest, SpeedFactorSettlesForWalkRunAndArmedRunOnFlatGroundAndOnA40DegreeSlope) {
  struct Case {
    float degrees;
    bool run, armed;
    float settles_at;
  };
  // The last case takes the armed run's 1.0 and subtracts the angle over 90, which gives about
  // 0.56.
  for (const Case c : {Case{0, false, false, 0.5f}, Case{0, true, false, 1.5f}, Case{0, true, true, 1.0f},
                       Case{40, false, false, 0.4f}, Case{40, true, false, 0.5f}, Case{40, true, true, 1.0f - 40.0f / 90.0f}}) {
    SCOPED_TRACE(testing::Message() << c.degrees << " degrees, run " << c.run << ", armed " << c.armed);
    // On the slope the step probes would lift and pull the body along the
    // surface; the speed targets are what is measured here.
    json fields = {{"EnableStepCorrection", false}};
    open({c.degrees > 0 ? slope(c.degrees) : flatGround()}, fields, {0, 0.05f, 0});
    if (c.armed) {
      // A weapon in the hands, selected.
      Weapon* w = world.createObject("Pistol", &pc->object())->addComponent<Weapon>();
      // The weapon is put in use by hand, without any pickup. The IsArmed check below confirms
      // that the controller accepted it.
      pc->WeaponID = 0;
      pc->WeaponInUse = engine::Handle<Weapon>(w);
    }
    hold(engine::Key::LeftShift, c.run);
    move(0.0f, 1.0f);
    // The factor eases towards its target, so it is read only after 3 s.
    run(3.0f);
    EXPECT_EQ(pc->IsArmed, c.armed);
    EXPECT_NEAR(pc->GroundAngle, c.degrees, 0.5f);
    EXPECT_NEAR(pc->VelocityMultiplier, c.settles_at, 0.01f);
    hold(engine::Key::LeftShift, false);
  }
}

TEST_F(CharacterTest, ASlopeSteeperThan45DegreesSlidesFasterAndFasterAndGentlerOnesDoNot) {
  struct Case {
    float degrees;
    bool slides;
  };
  // 44 and 50 degrees lie on either side of the 45 degree limit.
  for (const Case c : {Case{30, false}, Case{44, false}, Case{50, true}}) {
    SCOPED_TRACE(c.degrees);
    open({slope(c.degrees)}, json::object(), {0, 0.05f, 0});
    run(0.04f);  // a couple of physics steps
    EXPECT_EQ(pc->IsSliding, c.slides);
    run(0.3f);
    const float early = pc->SlidingVelocity;
    run(0.3f);
    EXPECT_EQ(pc->IsSliding, c.slides);
    if (c.slides) {
      // Sliding velocity is negative downwards, so a smaller value means a faster slide. Over 0.3
      // s gravity adds about -2.94.
      EXPECT_LT(pc->SlidingVelocity, early) << "the slide speeds up with gravity";
      EXPECT_NEAR(pc->SlidingVelocity - early, -9.81f * 0.3f, 0.5f);
    } else {
      EXPECT_EQ(pc->SlidingVelocity, 0.0f);
    }
  }
}

TEST_F(CharacterTest, NoSecondJumpWithinHalfASecondOfAJump) {
  // With a check box this deep the character still touches ground during the jump, so a refused
  // press shows the half-second lock at work and not a missed ground check.
  open({flatGround()}, {{"GroundCheckSize", 1.0}});  // the default box reaches a metre down
  run(0.3f);
  ASSERT_TRUE(pc->IsGrounded);
  hold(engine::Key::Space, true);
  frame();
  hold(engine::Key::Space, false);
  frame();
  ASSERT_TRUE(pc->IsJumping);
  EXPECT_FALSE(pc->IsGrounded);
  const float rising = velocity().y;
  EXPECT_GT(rising, 2.0f);
  run(0.2f);
  // Still within 0.5 s: a press is refused although the box touches ground.
  const float before = velocity().y;
  hold(engine::Key::Space, true);
  frame();
  hold(engine::Key::Space, false);
  // Gravity alone would lower the speed. The 0.5 allowance is far below the jump's own impulse of
  // over 2.
  EXPECT_LT(velocity().y, before + 0.5f) << "no second impulse";
  EXPECT_FALSE(pc->IsGrounded);
  // Brings the time since the first press to about 0.65 s, past the half second.
  run(0.4f);  // _disablejump has run
  EXPECT_FALSE(pc->IsJumping);
}

TEST_F(CharacterTest, ARollPressIsTakenOnTheGroundAndIgnoredInTheAirOrWhileRolling) {
  struct Case {
    const char* what;
    bool jumping, rolling;
    bool requested;
  };
  for (const Case c : {Case{"on the ground", false, false, true}, Case{"in the air", true, false, false},
                       Case{"while rolling", false, true, false}}) {
    SCOPED_TRACE(c.what);
    open({flatGround()});
    run(0.2f);
    if (c.jumping) {
      hold(engine::Key::Space, true);
      frame();
      hold(engine::Key::Space, false);
      frame();
    }
    if (c.rolling) pc->roll();  // the clip's `roll` event
    hold(engine::Key::Q, true);
    frame();
    hold(engine::Key::Q, false);
    // An accepted press leaves _disableroll scheduled, so the pending call shows that the roll was
    // taken. Calling roll() directly does not schedule it.
    EXPECT_EQ(pc->isInvoking("_disableroll"), c.requested);
  }
}

TEST_F(CharacterTest, CrouchLastsWhileHeldAndRunningStandsUp) {
  open({flatGround()});
  run(0.2f);
  hold(engine::Key::C, true);
  run(0.2f);
  EXPECT_TRUE(pc->IsCrouched);
  hold(engine::Key::C, false);
  frame();
  EXPECT_FALSE(pc->IsCrouched) << "releasing the button stands up";
  hold(engine::Key::C, true);
  run(0.2f);
  ASSERT_TRUE(pc->IsCrouched);
  // C is still held here, so standing up can only come from the run key.
  hold(engine::Key::LeftShift, true);
  frame();
  EXPECT_FALSE(pc->IsCrouched) << "run stands up from a crouch";
  hold(engine::Key::LeftShift, false);
  hold(engine::Key::C, false);
}

TEST_F(CharacterTest, ADeadZoneKillsAndLifeBarReadsZeroInTheFrameOfTheDeath) {
  // The volume reaches from z = 2 to z = 4, so the walk from the origin meets its near face at z =
  // 2.
  open({flatGround(), trigger("Water", "DeadZone", {0, 1, 3}, {4, 2, 2})});
  move(0.0f, 1.0f);
  bool died = false;
  // The limit of 300 frames, 5 s, keeps the test from hanging if the character never dies.
  for (int i = 0; i < 300 && !died; ++i) {
    frame();
    if (pc->IsDead) {
      died = true;
      EXPECT_EQ(pc->Health, 0.0f);
      EXPECT_EQ(LifeBar::life, 0.0f) << "copied in the frame of the death";
    } else {
      EXPECT_EQ(LifeBar::life, pc->Health);
    }
  }
  ASSERT_TRUE(died);
  EXPECT_TRUE(engine::Log::contains("Killed by Dead Zone"));
  EXPECT_NEAR(position().z, 2.0f, 0.5f) << "at the edge of the volume";
  // Forward is still held and the flat ground is still there, yet the dead character must remain
  // ungrounded and unable to move.
  run(0.5f);
  EXPECT_FALSE(pc->IsGrounded);
  EXPECT_FALSE(pc->CanMove);
  EXPECT_EQ(LifeBar::life, 0.0f);
}

TEST_F(CharacterTest, FiftyPoliceBulletsTakeHealthFrom100To0AndOneTakes2) {
  open({flatGround()});
  run(0.1f);
  // Places a small trigger inside the capsule, 1 m above the feet, and has it destroyed after 0.1
  // s. It overlaps for several frames but must cost health once.
  auto bullet = [&] {
    engine::Object* b = world.createObject("Bullet");
    b->setTag("Bullet_Police");
    b->setLayer(2);
    b->setPosition(position() + Vec3(0, 1, 0));
    auto* c = b->addComponent<engine::SphereCollider>();
    c->radius = 0.05f;
    c->is_trigger = true;
    world.destroy(b, 0.1f);
  };
  bullet();
  run(0.05f);
  EXPECT_EQ(pc->Health, 98.0f);
  EXPECT_EQ(LifeBar::life, 98.0f);
  // 49 more bullets at 2 each take the remaining 98 to exactly 0. Earlier bullets are still
  // present when the next arrive.
  for (int i = 0; i < 49; ++i) {
    bullet();
    frame();
  }
  run(0.1f);
  EXPECT_EQ(pc->Health, 0.0f);
  EXPECT_TRUE(pc->IsDead);
  EXPECT_EQ(LifeBar::life, 0.0f);
}

TEST_F(CharacterTest, AFootstepOnGroundOfNoEntryPlaysNothingAndKeepsTheTimerRunning) {
  struct Case {
    const char* ground_tag;
    bool resets;
  };
  for (const Case c : {Case{"Terrain", true}, Case{"Grass", false}}) {
    SCOPED_TRACE(c.ground_tag);
    // Only Terrain has a clip entry, so the Grass ground finds no match.
    open({flatGround(c.ground_tag)}, {{"FootstepAudioClips", {{{"SurfaceTag", "Terrain"}, {"AudioClips", {"footstep"}}}}}});
    move(0.0f, 1.0f);
    float highest = 0.0f;
    for (int i = 0; i < 180; ++i) {
      frame();
      // The peak is tracked because a single reading at the end could not show that the timer was
      // reset throughout.
      highest = std::max(highest, pc->currentFootstepTime);
    }
    if (c.resets) {
      // The timer may pass its maximum by up to one frame, about 0.017 s, before the step resets
      // it.
      EXPECT_LT(highest, pc->MaxFootstepTime + 0.02f) << "each step resets the timer";
      EXPECT_LT(pc->currentFootstepTime, pc->MaxFootstepTime);
    } else {
      EXPECT_GT(pc->currentFootstepTime, 2.0f * pc->MaxFootstepTime) << "no reset without a matching entry";
    }
  }
}

TEST_F(CharacterTest, WalkingClimbsAKerbStepAndStopsAtAWall) {
  // The kerb's top is at 0.15 and it spans z = 2 to 6. The wall's near face is at z = 11.5.
  open({flatGround(), box("Kerb", {0, 0.075f, 4}, {10, 0.15f, 4}), box("Wall", {0, 1.5f, 12}, {10, 3, 1})});
  move(0.0f, 1.0f);
  // After 4 s the character should still be on the kerb, which the height check relies on. The
  // next 6 s bring it to the wall.
  run(4.0f);
  EXPECT_NEAR(position().y, 0.15f, 0.08f) << "on top of the kerb";
  EXPECT_GT(position().z, 3.0f);
  run(6.0f);
  EXPECT_TRUE(pc->WallInFront);
  EXPECT_LT(position().z, 11.5f) << "in front of the wall";
  EXPECT_LT(pc->VelocityMultiplier, 0.1f) << "the wall slows the walk down";
}

}  // namespace
