// The character played by touch alone in "City_1" under --mobile, headless:
// fingers on the stick and the on-screen buttons through the interface's
// event system, no keys, no sticks of a gamepad. A walk and a run along the
// sidewalk by the stick (with the run button held), a jump onto a kerb, a
// crouch while the button is held, a roll, and a look around by a drag on
// the free screen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../game_process.h"

using gamerun::GameResult;
using nlohmann::json;

namespace {

class TouchRun : public gamerun::GameProcess {
 protected:
  static std::vector<json> positions(const GameResult& r) {
    std::vector<json> out;
    for (const json& e : r.trace)
      if (e.value("kind", "") == "position" && e.value("object", "") == "Player") out.push_back(e);
    return out;
  }
};

// The stick's rim is 125 canvas points from its middle: 110 up is nearly
// full forward, 60 a walk.
TEST_F(TouchRun, TheStickAndTheButtonsWalkRunJumpCrouchAndRollTheCharacter) {
  const std::string script =
      "frames 2\n"
      "expect inactive OnFoot_Hud/All_UI/MobileUIPanel\n"  // panels switch after 0.1 s
      "wait 0.3\n"
      "expect active OnFoot_Hud/All_UI/MobileUIPanel\n"
      "expect active Touch\n"
      "expect component OnFoot_Hud GameManagerAndUI.IsMobile == true\n"
      "tap Button_OK\n"  // the how-to-play card
      "frames 2\n"
      "expect object Info_Panel absent\n"
      "frames 2\n"
      "watch position Player\n"
      // A walk by the stick.
      "hold-touch Joystick 3 0 110\n"
      "wait 2\n"
      "expect component Player ThirdPersonController.IsMoving == true\n"
      "expect component Player ThirdPersonController.IsRunning == false\n"
      "wait 1.2\n"
      "expect component Player ThirdPersonController.IsMoving == false\n"
      // A run: the stick and the run button held together.
      "hold-touch Joystick 3 0 110\n"
      "hold-touch RunButton 3\n"
      "wait 2\n"
      "expect component Player ThirdPersonController.IsRunning == true\n"
      "wait 1.2\n"
      "expect component Player ThirdPersonController.IsRunning == false\n"
      // Jump: a tap.
      "tap JumpButton\n"
      "frames 3\n"
      "expect component Player ThirdPersonController.IsJumping == true\n"
      "wait 2\n"
      "expect component Player ThirdPersonController.IsGrounded == true\n"
      // Crouch while the button is held, up again when it is let go.
      "hold-touch CrouchButton 0.8\n"
      "wait 0.5\n"
      "expect component Player ThirdPersonController.IsCrouched == true\n"
      "wait 0.5\n"
      "expect component Player ThirdPersonController.IsCrouched == false\n"
      // A roll out of a walk.
      "hold-touch Joystick 2 0 110\n"
      "wait 0.8\n"
      "tap RollButton\n"
      "wait 0.3\n"
      "expect component Player ThirdPersonController.IsRolling == true\n"
      "wait 2\n"
      "expect component Player ThirdPersonController.IsRolling == false\n"
      // Look around: a drag over the free screen turns the camera, and the
      // walk that follows goes the new way.
      "drag Touch 300 0 0.5\n"
      "hold-touch Joystick 1.5 0 110\n"
      "wait 1.6\n";
  const GameResult r = run("--headless --mobile --scene City_1 --seconds 20", script);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto p = positions(r);
  ASSERT_GE(p.size(), 2u) << "the character moved";
  double travelled = 0.0;
  for (size_t i = 1; i < p.size(); ++i)
    travelled += std::hypot(p[i]["x"].get<double>() - p[i - 1]["x"].get<double>(),
                            p[i]["z"].get<double>() - p[i - 1]["z"].get<double>());
  EXPECT_GT(travelled, 8.0) << "walked and ran by the stick";
  // No key and no gamepad took part: every action was a finger.
  for (const json& e : r.trace)
    if (e.value("kind", "") == "script") {
      const std::string what = e.value("do", "");
      EXPECT_TRUE(what.rfind("hold-touch", 0) == 0 || what.rfind("tap", 0) == 0 || what.rfind("drag", 0) == 0 ||
                  what == "press" || what.empty())
          << what;
    }
}

}  // namespace
