// The city's moving prop templates as they ship: the range's target runs
// between its posts and turns at each, the sign's board and the fan's rotor
// turn at their rates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "player/movers.h"

using json = nlohmann::json;

namespace {

// Loads a shipped prop template into a real world, steps it at a fixed 60 frames a second and
// measures the motion from outside. CityPropsTest points the world at the game's assets and
// installs physics; each test calls open() and then frame() in a loop. The range test follows x
// and the mover's direction flag, the other compares a part's rotation before and after.
constexpr float kFrame = 1.0f / 60.0f;

class CityPropsTest : public ::testing::Test {
 protected:
  static engine::WorldOptions withAssets() {
    engine::WorldOptions o;
    o.assets_dir = STREETHEAT_ASSETS_DIR;
    return o;
  }
  CityPropsTest() : world(withAssets()) {}
  void SetUp() override {
    engine::Log::setEcho(false);
    engine::Log::clear();
    engine::installPhysics(world);
  }
  // A failed ASSERT here leaves only this helper and not the test, which is why the target and the
  // part are checked for null again.
  void open(json objects) {
    world.scenes().addScene("Props", {{"objects", objects}});
    ASSERT_TRUE(world.loadSceneNow("Props"));
  }
  void frame() {
    world.frame(kFrame);
    world.input().beginFrame();
  }
  engine::World world;
};

TEST_F(CityPropsTest, TheRangeTargetRunsBetweenItsPostsAndTurnsAtEach) {
  open({{{"name", "Range"}, {"template", "Target_Range"}}});
  engine::Object* target = world.find("Target");
  ASSERT_NE(target, nullptr);
  auto* mover = target->getComponent<ShootTargetMovement>();
  ASSERT_NE(mover, nullptr);
  const float left_post = world.find("Post_Left")->position().x;
  const float right_post = world.find("Post_Right")->position().x;
  // Both start at 0, so the checks below can hold only if the posts stand on either side of x = 0.
  float lowest = 0.0f, highest = 0.0f;
  int turns = 0;
  bool was_right = mover->rightmovement;
  for (int i = 0; i < int(16.0f / kFrame); ++i) {
    frame();
    const float x = target->position().x;
    lowest = std::min(lowest, x);
    highest = std::max(highest, x);
    turns += mover->rightmovement != was_right;
    was_right = mover->rightmovement;
  }
  EXPECT_GT(lowest, left_post) << "never through the left post";
  EXPECT_LT(highest, right_post) << "never through the right post";
  EXPECT_LT(lowest, left_post + 1.0f) << "runs the whole lane";
  EXPECT_GT(highest, right_post - 1.0f);
  EXPECT_GE(turns, 4) << "back and forth";
}

TEST_F(CityPropsTest, TheSignBoardAndTheFanRotorTurnAtTheirRates) {
  struct Case {
    const char* tmpl;
    const char* part;
    engine::Vec3 axis;       // the part's own turning axis, world
    float degrees_per_second;
  };
  for (const Case c : {Case{"Turning_Sign", "Board", {0, 1, 0}, 45.0f}, Case{"Wall_Fan", "Rotor", {0, 0, 1}, 420.0f}}) {
    SCOPED_TRACE(c.tmpl);
    open({{{"name", "Prop"}, {"template", c.tmpl}}});
    engine::Object* part = world.find(c.part);
    ASSERT_NE(part, nullptr);
    const engine::Quat before = part->rotation();
    const int frames = 6;  // short enough that the turn stays under half a revolution
    for (int i = 0; i < frames; ++i) frame();
    // The change since the start, in world axes: 45 x 6 / 60 = 4.5 degrees for the sign, 420 x 6 /
    // 60 = 42 for the rotor.
    const engine::Quat turn = part->rotation() * glm::inverse(before);
    EXPECT_NEAR(glm::degrees(glm::angle(turn)), c.degrees_per_second * kFrame * frames, 0.5f);
    // The sign of the dot product is dropped, so a turn in either direction passes.
    EXPECT_GT(std::fabs(glm::dot(glm::axis(turn), c.axis)), 0.99f) << "about its axis";
  }
}

}  // namespace
