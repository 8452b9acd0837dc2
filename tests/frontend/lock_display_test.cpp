// The showroom's two lock displays and the unlock path, on the scene file.
#include "frontend/button_unlock.h"
#include "frontend/locker_vehicles_rewarded_video.h"
#include "frontend/sound_player.h"
#include "frontend/time_selection_button_unlock.h"
#include "menu_fixture.h"
#include "vehicles/player_vehicle_creator.h"

namespace {

using menutest::AdsProbe;
using menutest::MenuTest;

class LockDisplayTest : public MenuTest {
 protected:
  void open() {
    ASSERT_TRUE(world.loadSceneNow("Vehicle_Selection")) << errorText();
    frames(1);
  }
  // Shows vehicle `v` with the arrows, as a player would.
  void stepTo(int v) {
    while (Player_Vehicle_Creator::vehicle_selected < v) press("Button_Right");
    while (Player_Vehicle_Creator::vehicle_selected > v) press("Button_Left");
  }
  // The ad manager's reward: unlocks the vehicle saved in "vehicle_selected".
  void reward() {
    const int n = world.prefs().getInt("vehicle_selected");
    if (n >= 1 && n <= 30) world.prefs().setInt("locker_vehicle_" + std::to_string(n), 1);
  }
};

TEST_F(LockDisplayTest, AFreshInstallShowsVehiclesTwoToTenLocked) {
  open();
  for (int v = 1; v <= 10; ++v) {
    SCOPED_TRACE(v);
    stepTo(v);
    seconds(0.12f);
    EXPECT_EQ(active("Button_Next"), v == 1);
    EXPECT_EQ(active("Button_Unlock"), v != 1);
  }
}

TEST_F(LockDisplayTest, TheFirstVisitOfAProcessLocksVehiclesOneToTenAgain) {
  for (int v = 1; v <= 12; ++v) world.prefs().setInt("locker_vehicle_" + std::to_string(v), 1);
  open();
  for (int v = 1; v <= 10; ++v) EXPECT_EQ(world.prefs().getInt("locker_vehicle_" + std::to_string(v)), 0) << v;
  // Keys above 10 are never reset.
  EXPECT_EQ(world.prefs().getInt("locker_vehicle_11"), 1);
  EXPECT_EQ(world.prefs().getInt("locker_vehicle_12"), 1);
  EXPECT_FALSE(Button_Unlock::first_open);

  // A later visit in the same process keeps what was unlocked meanwhile.
  world.prefs().setInt("locker_vehicle_4", 1);
  open();
  EXPECT_EQ(world.prefs().getInt("locker_vehicle_4"), 1);
}

TEST_F(LockDisplayTest, TheFirstDisplayFollowsTheKeyOfTheShownVehicle) {
  struct Case {
    int vehicle;
    int key;  // value of its lock key (absent for -1)
    bool next, unlock;
  };
  open();
  for (const Case c : {Case{1, 0, true, false}, Case{1, 1, true, false}, Case{2, 0, false, true},
                       Case{2, 1, true, false}, Case{7, 0, false, true}, Case{7, 1, true, false},
                       Case{10, 0, false, true}, Case{10, 1, true, false},
                       // Values other than 0 and 1 leave the display as it was.
                       Case{3, 1, true, false}, Case{3, 5, true, false}}) {
    SCOPED_TRACE("vehicle " + std::to_string(c.vehicle) + " key " + std::to_string(c.key));
    world.prefs().setInt("locker_vehicle_" + std::to_string(c.vehicle), c.key);
    stepTo(c.vehicle);
    seconds(0.12f);
    EXPECT_EQ(active("Button_Next"), c.next);
    EXPECT_EQ(active("Button_Unlock"), c.unlock);
  }
}

TEST_F(LockDisplayTest, AboveVehicleTenTheFirstDisplayLeavesBothButtonsAlone) {
  open();
  stepTo(2);
  seconds(0.12f);
  ASSERT_FALSE(active("Button_Next"));
  Player_Vehicle_Creator::vehicle_selected = 12;  // a longer list than the showroom's
  world.prefs().setInt("locker_vehicle_12", 1);
  seconds(0.3f);
  EXPECT_FALSE(active("Button_Next"));
  EXPECT_TRUE(active("Button_Unlock"));
}

TEST_F(LockDisplayTest, ARewardWhileVehicleFiveIsShownUnlocksItWithinATenthOfASecond) {
  open();
  stepTo(5);
  seconds(0.12f);
  ASSERT_TRUE(active("Button_Unlock"));
  ads();
  press("Button_Unlock");
  EXPECT_EQ(AdsProbe::asked, (std::vector<std::string>{"ShowVideo"}));
  // Vehicle 5 is not lockable for the second display.
  EXPECT_FALSE(Locker_Vehicles_RewardedVIdeo::locked_enabled);
  EXPECT_FALSE(active("Locker_Badge"));
  reward();
  seconds(0.1f);
  EXPECT_TRUE(active("Button_Next"));
  EXPECT_FALSE(active("Button_Unlock"));
  // A showroom video does not unlock the night city.
  EXPECT_FALSE(TimeSelection_Button_Unlock::city_2_selected);
}

TEST_F(LockDisplayTest, TheSecondDisplayUsesItsOwnLockableSet) {
  open();
  for (int n = 1; n <= 31; ++n) {
    SCOPED_TRACE(n);
    const bool lockable = n == 2 || n == 3 || n == 4 || n == 6 || n == 7 || n == 8 || n == 9 ||
                          n == 12 || (n >= 15 && n <= 30);
    EXPECT_EQ(Locker_Vehicles_RewardedVIdeo::lockable(n), lockable);
    world.prefs().setInt("vehicle_selected", n);
    world.prefs().setInt("locker_vehicle_" + std::to_string(n), 0);
    seconds(0.12f);
    EXPECT_EQ(Locker_Vehicles_RewardedVIdeo::locked_enabled, lockable);
    EXPECT_EQ(Locker_Vehicles_RewardedVIdeo::locked, lockable);
    EXPECT_EQ(active("Locker_Badge"), lockable);
    EXPECT_EQ(world.find("Lock_Displays")->getComponent<Locker_Vehicles_RewardedVIdeo>()->vehicle_selected,
              std::to_string(n));
  }
}

TEST_F(LockDisplayTest, AnOldSavedChoiceDrivesTheSecondDisplayWhileTheFirstShowsVehicleOne) {
  world.prefs().setInt("vehicle_selected", 3);  // from an earlier run
  open();
  seconds(0.12f);
  EXPECT_EQ(Player_Vehicle_Creator::vehicle_selected, 1);
  EXPECT_TRUE(active("Button_Next"));
  EXPECT_FALSE(active("Button_Unlock"));
  EXPECT_TRUE(active("Locker_Badge"));  // vehicle 3, locked again by the first visit
  EXPECT_TRUE(Locker_Vehicles_RewardedVIdeo::locked);

  ads();
  Sound_Player::audio = "idle";
  press("Locker_Badge");
  EXPECT_EQ(Sound_Player::audio, "click");
  EXPECT_EQ(AdsProbe::asked, (std::vector<std::string>{"ShowVideo"}));
  reward();  // unlocks vehicle 3, the saved one
  seconds(0.12f);
  EXPECT_FALSE(active("Locker_Badge"));
  EXPECT_FALSE(Locker_Vehicles_RewardedVIdeo::locked);
  EXPECT_EQ(world.prefs().getInt("locker_vehicle_3"), 1);
}

TEST_F(LockDisplayTest, TheSecondDisplayLocksAgainAndRestartsWhenReactivated) {
  open();
  world.prefs().setInt("vehicle_selected", 5);  // not lockable: locked is cleared
  seconds(0.12f);
  ASSERT_FALSE(Locker_Vehicles_RewardedVIdeo::locked);
  engine::Object* displays = world.find("Lock_Displays");
  displays->setActive(false);
  world.prefs().setInt("vehicle_selected", 6);
  seconds(0.3f);  // stopped while inactive
  EXPECT_FALSE(Locker_Vehicles_RewardedVIdeo::locked_enabled);
  displays->setActive(true);
  EXPECT_TRUE(Locker_Vehicles_RewardedVIdeo::locked);
  EXPECT_TRUE(Locker_Vehicles_RewardedVIdeo::locked_enabled);  // its first pass runs at once
}

TEST_F(LockDisplayTest, UnlockButtonsWithoutAnAdManagerDoNothing) {
  open();
  stepTo(2);
  world.prefs().setInt("vehicle_selected", 2);
  seconds(0.12f);
  press("Button_Unlock");
  press("Locker_Badge");
  frames(1);
  EXPECT_EQ(errors(), 0u) << errorText();
  EXPECT_EQ(world.sceneName(), "Vehicle_Selection");
}

}  // namespace
