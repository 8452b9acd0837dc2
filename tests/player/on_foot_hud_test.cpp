// The on-foot interface as the game ships it (assets/templates/OnFoot_Hud.json)
// run by GameManagerAndUI against a character: the prompts, the ammunition
// counter, the health bar, the crosshair and the scope, the touch panels and
// their first 0.1 s, F2 and death; and where its touch controls sit on the
// phones it is laid out for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/application.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/kits/third_person_input.h"
#include "engine/kits/virtual_controls.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "player/button_virtual.h"
#include "player/game_manager_and_ui.h"
#include "player/third_person_controller.h"
#include "player/weapon.h"
#include "tests/game_world.h"
#include "tests/phone_layout.h"

using json = nlohmann::json;

namespace {

using testworld::gameAssets;
using testworld::logText;

// Runs the shipped interface against a character whose state the tests write by hand, and reads
// back the texts, colours, sizes and active flags it produces. open() loads the scene, keeps
// pointers to the character, the pistol and the manager, and joins the manager to the character;
// it runs no frame, so a test can set its state before the first update. The usual path is open(),
// write fields on player_, pistol_ or gm_, frame(), then look through hud(), text() or shown().
// The layout fixture reuses this on a list of phones and measures screen rectangles.
constexpr float kFrame = 1.0f / 60.0f;

class OnFootHudTest : public ::testing::Test {
 protected:
  OnFootHudTest() : world(gameAssets()) {}

  void SetUp() override {
    engine::Log::setEcho(false);
    engine::Log::clear();
    world.app().setDisplay({1344, 756});
    engine::installUi(world);
  }

  // The character (its own behaviour held still, so only the test writes
  // what the interface reads), a pistol for its hands, and the interface.
  void open(bool mobile = false) {
    // Set before the load, because the manager takes its mobile mode from the application and the
    // tests expect it settled as soon as open() returns.
    world.app().setMobile(mobile);
    json player = {{"name", "Player"},
                   {"components", json::array({{{"type", "ThirdPersonController"}}})},
                   {"children", json::array({{{"name", "Pistol"},
                                               {"components", json::array({{{"type", "Weapon"},
                                                                            {"WeaponName", "Pistol"}}})}}})}};
    json hud = {{"name", "OnFoot_Hud"}, {"template", "OnFoot_Hud"}};
    world.scenes().addScene("HudYard", {{"objects", {player, hud}}});
    ASSERT_TRUE(world.loadSceneNow("HudYard")) << logText();
    player_ = world.find("Player")->getComponent<ThirdPersonController>();
    ASSERT_NE(player_, nullptr);
    player_->setEnabled(false);
    pistol_ = world.find("Pistol")->getComponent<Weapon>();
    gm_ = world.find("OnFoot_Hud")->getComponent<GameManagerAndUI>();
    ASSERT_NE(gm_, nullptr);
    gm_->PlayerCharacter = player_;
  }
  void frame(float dt = kFrame) {
    world.frame(dt);
    world.input().beginFrame();
  }
  void seconds(float s) {
    // The added half rounds to the nearest whole frame: 0.08 s is 4.8 frames and runs 5, where
    // plain truncation would run 4. It also keeps 0.05 s at 3 frames should the division land just
    // under 3.
    for (int i = 0; i < int(s / kFrame + 0.5f); ++i) frame();
  }
  // The interface reads these fields from the character, and with its behaviour disabled nothing
  // in the scene sets them. Tests that call this may later clear IsArmed alone, leaving a weapon
  // that is carried but not drawn.
  void arm() {
    player_->WeaponInUse = pistol_;
    player_->WeaponID = 0;
    player_->IsArmed = true;
  }
  // An object of the interface by its path below the template's root.
  engine::Object* hud(const char* path) { return world.find("OnFoot_Hud")->findChild(path); }
  // True only if the object and all its parents are active; tests use activeSelf() instead where a
  // hidden parent would mask the object's own flag. A wrong path records a failure and gives
  // false, so the test can go on.
  bool shown(const char* path) {
    engine::Object* o = hud(path);
    EXPECT_NE(o, nullptr) << path;
    return o && o->activeInHierarchy();
  }
  engine::ui::Text& text(const char* path) { return *hud(path)->getComponent<engine::ui::Text>(); }

  engine::World world;
  // These stay null until a scene is loaded, and open() looks them up afresh on each call, so a
  // loop over cases works with the latest scene.
  ThirdPersonController* player_ = nullptr;
  Weapon* pistol_ = nullptr;
  GameManagerAndUI* gm_ = nullptr;
};

TEST_F(OnFootHudTest, ThePromptNamesWhatTheCharacterCanDoAndRidingWins) {
  struct Case {
    bool pickup, enter, mobile;
    const char* says;
  };
  // With both flags set the vehicle text wins, on desktop and on a phone alike. The mobile flag
  // changes only the wording, and with neither flag set the line is empty in both modes.
  for (const Case c : {Case{false, false, false, ""},
                       Case{true, false, false, "Press [F] to pick up weapon"},
                       Case{false, true, false, "Press [F] to drive the vehicle"},
                       Case{true, true, false, "Press [F] to drive the vehicle"},
                       Case{true, false, true, "Tap the hand button to pick up weapon"},
                       Case{true, true, true, "Tap the car button to drive the vehicle"},
                       Case{false, false, true, ""}}) {
    SCOPED_TRACE(std::to_string(c.pickup) + std::to_string(c.enter) + std::to_string(c.mobile));
    open(c.mobile);
    player_->ToPickupWeapon = c.pickup;
    player_->ToEnterVehicle = c.enter;
    frame();
    EXPECT_EQ(text("All_UI/InteractText").text, c.says);
  }
}

TEST_F(OnFootHudTest, TheCounterReadsMagazineOverReserveInWhiteAndNoAmmoInRedWhenBothAreEmpty) {
  struct Case {
    int magazine, reserve;
    const char* says;
    bool red;
  };
  for (const Case c : {Case{12, 48, "12/48", false}, Case{0, 5, "0/5", false}, Case{7, 0, "7/0", false},
                       Case{0, 0, "No ammo", true}}) {
    SCOPED_TRACE(c.says);
    open();
    arm();
    pistol_->BulletsAmounts = c.magazine;
    pistol_->TotalBullets = c.reserve;
    frame();
    // Held by reference, so the same name shows the new text after the later frame() without
    // another lookup.
    const engine::ui::Text& count = text("All_UI/Status/Weapon_Info/BulletsCount");
    EXPECT_EQ(count.text, c.says);
    EXPECT_EQ(count.color, c.red ? GameManagerAndUI::kNoAmmoColor : GameManagerAndUI::kAmmoColor);
    EXPECT_EQ(text("All_UI/Status/Weapon_Info/WeaponName").text, "Pistol");
    // Put away: both lines empty.
    player_->WeaponInUse = nullptr;
    player_->IsArmed = false;
    frame();
    EXPECT_EQ(count.text, "");
    EXPECT_EQ(text("All_UI/Status/Weapon_Info/WeaponName").text, "");
  }
}

TEST_F(OnFootHudTest, TheHealthBarEasesTowardsTheHealthAndStaysWithinEmptyAndFull) {
  struct Case {
    float health, dt;
    int frames;
    float fill;
  };
  // The fill starts at 1 and aims at Health / 100. With health 50 and dt 0.05 it covers half the
  // gap: 1 - 0.5 x 0.5 = 0.75. With dt 0.2 the factor would be 2, so it has to be held at 1 for
  // the bar to stop at 0.5. The rows with 150 and -40 test both ends, and dt 0 must leave the bar
  // where it is.
  for (const Case c : {Case{50, 0.05f, 1, 0.75f},  // half of the way: 10 x 0.05
                       Case{50, 0.2f, 1, 0.5f},    // a long frame gets there, never past
                       Case{150, 0.05f, 30, 1.0f}, Case{-40, 0.05f, 30, 0.0f}, Case{-40, 0.2f, 1, 0.0f},
                       Case{100, 0.0f, 5, 1.0f}}) {
    SCOPED_TRACE(c.health);
    open();
    player_->Health = c.health;
    for (int i = 0; i < c.frames; ++i) frame(c.dt);
    const float fill = hud("All_UI/Status/Health/Fill")->getComponent<engine::ui::Image>()->fill_amount;
    EXPECT_NEAR(fill, c.fill, 1e-4f);
    EXPECT_GE(fill, 0.0f);
    EXPECT_LE(fill, 1.0f);
  }
}

TEST_F(OnFootHudTest, PanelsAreLeftAsTheyAreForTheFirstTenthOfASecondThenFollowModeAndRiding) {
  struct Case {
    bool mobile, riding;
    bool ui, on_foot, riding_panel;  // after 0.1 s
  };
  // On desktop the outer panel goes off and the two inner ones keep their state, riding or not. On
  // a phone the outer panel stays on and riding swaps the inner ones.
  for (const Case c : {Case{false, false, false, true, false}, Case{false, true, false, true, false},
                       Case{true, false, true, true, false}, Case{true, true, true, false, true}}) {
    SCOPED_TRACE(std::to_string(c.mobile) + std::to_string(c.riding));
    open(c.mobile);
    // Shown by hand on both modes: the first frames must leave it so.
    hud("All_UI/MobileUIPanel")->setActive(true);
    player_->IsDriving = c.riding;
    // Five frames, about 0.083 s, which is still inside the untouched tenth of a second.
    seconds(0.08f);
    EXPECT_FALSE(gm_->ControlMobilePanels);
    EXPECT_TRUE(shown("All_UI/MobileUIPanel"));
    EXPECT_TRUE(shown("All_UI/MobileUIPanel/MobileButtonsPanel"));
    EXPECT_FALSE(hud("All_UI/MobileUIPanel/MobileButtonsDrivingPanel")->activeSelf());
    // Three more frames bring the total to about 0.133 s, past the limit.
    seconds(0.05f);
    EXPECT_TRUE(gm_->ControlMobilePanels);
    EXPECT_EQ(hud("All_UI/MobileUIPanel")->activeSelf(), c.ui);
    // Own flags are compared here, since on desktop the parent is off and activeInHierarchy()
    // would be false for both inner panels.
    EXPECT_EQ(hud("All_UI/MobileUIPanel/MobileButtonsPanel")->activeSelf(), c.on_foot);
    EXPECT_EQ(hud("All_UI/MobileUIPanel/MobileButtonsDrivingPanel")->activeSelf(), c.riding_panel);
    // The ride button belongs to both: it sits outside the two panels.
    if (c.ui) {
      EXPECT_TRUE(shown("All_UI/MobileUIPanel/VehicleButton"));
    }
  }
}

TEST_F(OnFootHudTest, MobileFollowsTheApplicationAndTheLookAreaIsThereOnlyOnAPhone) {
  for (const bool mobile : {false, true}) {
    SCOPED_TRACE(mobile);
    open(mobile);
    // No frame has run yet, so the mode must be in place from loading alone, in the manager and in
    // the input layer.
    EXPECT_EQ(gm_->IsMobile, mobile);
    EXPECT_EQ(engine::kits::thirdPersonInput(world).mobile(), mobile);
    ASSERT_NE(gm_->MobileTouchfield.get(), nullptr);
    EXPECT_EQ(gm_->MobileTouchfield->gameObject()->name(), "Touch");
    EXPECT_EQ(gm_->MobileTouchfield->gameObject()->activeSelf(), mobile);
  }
  // Scene data may ask for the touch controls on a desktop.
  world.app().setMobile(false);
  world.scenes().addScene("TouchOnDesktop",
                          {{"objects", {{{"name", "Ui"},
                                         {"components", {{{"type", "GameManagerAndUI"}, {"IsMobile", true}}}}}}}});
  ASSERT_TRUE(world.loadSceneNow("TouchOnDesktop")) << logText();
  // The application says desktop here, so the true value can come only from the scene data; the
  // next check shows that it reaches the input layer as well.
  EXPECT_TRUE(world.find("Ui")->getComponent<GameManagerAndUI>()->IsMobile);
  EXPECT_TRUE(engine::kits::thirdPersonInput(world).mobile());
}

TEST_F(OnFootHudTest, F2TogglesTheWholeInterfaceWhenAllowed) {
  for (const bool allowed : {true, false}) {
    SCOPED_TRACE(allowed);
    open();
    gm_->HiddenUIWhenPressF2 = allowed;
    world.input().setKey(engine::Key::F2, true);
    frame();
    EXPECT_EQ(hud("All_UI")->activeSelf(), !allowed);
    frame();  // held, not pressed again
    EXPECT_EQ(hud("All_UI")->activeSelf(), !allowed);
    world.input().setKey(engine::Key::F2, false);
    frame();
    world.input().setKey(engine::Key::F2, true);
    frame();
    // Holds for both rounds: the second press brings a hidden interface back, and where F2 is not
    // allowed it was never hidden.
    EXPECT_TRUE(hud("All_UI")->activeSelf());
    // Key state belongs to the world and survives the next open(). Left down, F2 would give no new
    // press in the following round.
    world.input().setKey(engine::Key::F2, false);
  }
}

TEST_F(OnFootHudTest, DeathHidesTheInterfaceOnlyWhenAskedTo) {
  for (const bool hide : {true, false}) {
    SCOPED_TRACE(hide);
    open();
    gm_->HiddenAllUiWhenDie = hide;
    frame();
    EXPECT_TRUE(hud("All_UI")->activeSelf());
    EXPECT_TRUE(hud("All_UI/Crosshair")->activeSelf());
    player_->IsDead = true;
    frame();
    EXPECT_EQ(hud("All_UI")->activeSelf(), !hide);
    // The crosshair's own flag is checked apart from its parent's, so hiding All_UI alone would
    // not be enough.
    EXPECT_EQ(hud("All_UI/Crosshair")->activeSelf(), !hide);
    // F2 cannot bring it back while dead.
    world.input().setKey(engine::Key::F2, hide);
    frame();
    world.input().setKey(engine::Key::F2, false);
    frame();
    // When hide is false the key was never pressed, so the visible interface is not toggled off by
    // F2 and this checks only that death left it alone.
    EXPECT_EQ(hud("All_UI")->activeSelf(), !hide);
  }
}

TEST_F(OnFootHudTest, TheCrosshairGrowsWithTheSpreadAFrameLaterAndEasesBack) {
  open();
  const float start = gm_->CrosshairStartSize.x;
  arm();
  pistol_->ShotErrorProbability = 2.0f;
  frame();
  // This frame's scale is the start; the spread adds 2 x 3 x 0.15 for the next.
  EXPECT_NEAR(hud("All_UI/Crosshair")->localScale().x, start, 1e-5f);
  // The order inside a frame shows here: CurrentSize eases towards the start, is applied as the
  // scale, and only then grows by the spread. So the 0.9 is already stored while the crosshair
  // still has its old size.
  EXPECT_NEAR(gm_->CurrentSize, start + 0.9f, 1e-5f);
  pistol_->ShotErrorProbability = 0.0f;
  frame(0.1f);  // half of the way back: 5 x 0.1
  EXPECT_NEAR(hud("All_UI/Crosshair")->localScale().x, start + 0.45f, 1e-5f);
  // Two seconds at 5/60 of the gap per frame leave about 0.45 x 0.00003, far below the tolerance.
  for (int i = 0; i < 120; ++i) frame();
  EXPECT_NEAR(hud("All_UI/Crosshair")->localScale().x, start, 1e-3f);
  // Unarmed, the spread of a weapon in the holster adds nothing.
  player_->IsArmed = false;
  // WeaponInUse still points to the pistol, so IsArmed alone has to keep the spread out; otherwise
  // 5 x 3 x 0.15 = 2.25 would be added.
  pistol_->ShotErrorProbability = 5.0f;
  frame();
  EXPECT_NEAR(gm_->CurrentSize, start, 1e-3f);
}

TEST_F(OnFootHudTest, RidingHidesTheCrosshairUnlessTheRiderAims) {
  struct Case {
    bool riding, aiming, shown;
  };
  // Aiming matters only while riding; on foot the crosshair is shown either way.
  for (const Case c : {Case{false, false, true}, Case{true, false, false}, Case{true, true, true},
                       Case{false, true, true}}) {
    SCOPED_TRACE(std::to_string(c.riding) + std::to_string(c.aiming));
    open();
    player_->IsDriving = c.riding;
    player_->IsAiming = c.aiming;
    frame();
    EXPECT_EQ(hud("All_UI/Crosshair")->activeSelf(), c.shown);
  }
}

TEST_F(OnFootHudTest, TheScopeShowsOnlyWhileAimingAnArmedScopeWeaponThatHasAPicture) {
  struct Case {
    bool armed, aiming;
    WeaponAimMode mode;
    const char* picture;
    bool shown;
  };
  // The first row meets all the conditions, and each of the other four takes away one: aiming,
  // being armed, the scope mode, the picture. A new condition needs a row of its own.
  for (const Case c : {Case{true, true, WeaponAimMode::Scope, "scope", true},
                       Case{true, false, WeaponAimMode::Scope, "scope", false},
                       Case{false, true, WeaponAimMode::Scope, "scope", false},
                       Case{true, true, WeaponAimMode::CameraApproach, "scope", false},
                       Case{true, true, WeaponAimMode::Scope, "", false}}) {
    SCOPED_TRACE(std::to_string(c.armed) + std::to_string(c.aiming) + std::to_string(int(c.mode)) + c.picture);
    open();
    if (c.armed) arm();
    player_->IsAiming = c.aiming;
    pistol_->AimMode = c.mode;
    pistol_->ScopeTexture = c.picture;
    frame();
    EXPECT_EQ(hud("All_UI/Scope")->activeSelf(), c.shown);
    if (c.shown) {
      EXPECT_EQ(hud("All_UI/Scope")->getComponent<engine::ui::Image>()->picture, c.picture);
    }
    // Lowering the aim must hide the scope on the very next frame, also in the round where it was
    // showing.
    player_->IsAiming = false;
    frame();
    EXPECT_FALSE(hud("All_UI/Scope")->activeSelf());
  }
}

// --- where the touch controls sit --------------------------------------------

using phonelayout::Phone;
using phonelayout::Placed;

// The base fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class OnFootHudLayoutTest : public OnFootHudTest, public ::testing::WithParamInterface<Phone> {
 protected:
  // Used in place of open(). It loads both interface templates, so their controls are measured
  // against each other, and has no weapon: pistol_ stays null, so arm() is not for these tests.
  void openOnPhone() {
    phonelayout::usePhone(world, GetParam());
    world.app().setMobile(true);
    json player = {{"name", "Player"}, {"components", json::array({{{"type", "ThirdPersonController"}}})}};
    world.scenes().addScene("PhoneYard", {{"objects",
                                           {player,
                                            {{"name", "Hud"}, {"template", "City_Hud"}},
                                            {{"name", "OnFoot_Hud"}, {"template", "OnFoot_Hud"}}}}});
    ASSERT_TRUE(world.loadSceneNow("PhoneYard")) << logText();
    player_ = world.find("Player")->getComponent<ThirdPersonController>();
    player_->setEnabled(false);
    gm_ = world.find("OnFoot_Hud")->getComponent<GameManagerAndUI>();
    gm_->PlayerCharacter = player_;
    // Twelve frames carry the scene past the first 0.1 s, in which the touch panels are not yet
    // switched to the mode.
    seconds(0.2f);
  }
  // What is on screen now: every touch control and the interface's boxes.
  std::vector<Placed> placed() {
    // Controls in a hidden panel must not be listed, or the riding count below would include the
    // on-foot buttons.
    std::vector<Placed> out;
    for (ButtonVirtual* b : world.findObjectsOfType<ButtonVirtual>())
      out.push_back({b->gameObject()->name(), engine::ui::screenRect(*b->gameObject()), true});
    for (auto* j : world.findObjectsOfType<engine::kits::VirtualJoystick>())
      out.push_back({"Joystick", engine::ui::screenRect(*j->gameObject()), true});
    // A name that is not found is skipped without a failure here; the counts in the test catch it.
    // The last field is true only for Button_Pause, by its first letter, so Health and Weapon_Info
    // go in as boxes and not as touch controls.
    for (const char* name : {"Button_Pause", "Health", "Weapon_Info"})
      if (engine::Object* o = world.find(name)) out.push_back({name, engine::ui::screenRect(*o), name[0] == 'B'});
    return out;
  }
  void expectClearAndThumbSized(const std::vector<Placed>& all) {
    phonelayout::expectClearAndThumbSized(world, GetParam(), all);
  }
};

TEST_P(OnFootHudLayoutTest, EveryTouchControlIsThumbSizedInsideTheSafeAreaAndOverlapsNothing) {
  openOnPhone();
  const auto on_foot = placed();
  // Eleven buttons, the ride button, the stick, the pause button, two boxes.
  std::string names;
  // Collected only for the failure message, so a wrong count shows which controls were found.
  for (const Placed& p : on_foot) names += p.name + " ";
  EXPECT_EQ(on_foot.size(), 16u) << names;
  expectClearAndThumbSized(on_foot);
  player_->IsDriving = true;
  // One frame is enough, because the manager already controls the panels after the 0.2 s in
  // openOnPhone().
  frame();
  const auto riding = placed();
  EXPECT_EQ(riding.size(), 9u);  // five riding buttons, the ride button, pause, two boxes
  expectClearAndThumbSized(riding);
}

// Each phone's name becomes the suffix of its test, so names must be unique and hold only letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Phones, OnFootHudLayoutTest, ::testing::ValuesIn(phonelayout::phones()),
                         [](const ::testing::TestParamInfo<Phone>& info) { return std::string(info.param.name); });

}  // namespace
