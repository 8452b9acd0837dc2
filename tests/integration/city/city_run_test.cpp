// The city as the game opens it, headless: "Loading" opens the day and the
// night city, a script walks the checklist of objects the game's behaviours
// look up, and a broken city description stops the load with one line that
// names the file and the field, and the scene that asked for it stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../game_process.h"

using gamerun::GameResult;
using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// Every name the city must hold, as script expectations.
std::string checklist() {
  std::string s;
  for (int i = 1; i <= 40; ++i) s += "expect active \"Vehicles WayPoint (" + std::to_string(i) + ")\"\n";
  s += "expect object \"Vehicles WayPoint (41)\" absent\n";
  for (const char* name : {"Vehicle_Creator", "Motorbike_Place", "Police_Spawn_1", "Police_Spawn_2",
                           "Police_Spawn_3", "\"Parked_Vehicle (1)\"", "\"Vehicles_Spawn (1)\"",
                           "\"Vehicles_Activator (1)\"", "DeadZone", "RagdollZone", "\"Ground_Weapon (1)\"",
                           "\"Ammo_Box (1)\"", "\"Breakable_Prop (1)\"", "Lane_Runner", "Traffic_Node", "Walker",
                           "Lane_Ring", "Lane_Avenue", "Walk_Park_82", "Buildings", "Collider", "Car_Idle"})
    s += std::string("expect object ") + name + " exists\n";
  // The player's car waits where the city put the marker.
  s += "expect distance Car_Idle Vehicle_Creator < 0.5\n";
  s += "expect count SplinePath > 150\n";
  return s;
}

class CityRun : public gamerun::GameProcess {};

TEST_F(CityRun, LoadingOpensTheDayAndTheNightCityWithTheirChecklist) {
  struct Case {
    int time_selected;
    const char* scene;
  };
  for (const Case c : {Case{1, "City_1"}, Case{2, "City_2"}}) {
    const std::string script = "set Controller.time_selected " + std::to_string(c.time_selected) +
                               "\nwait 1\nexpect scene " + c.scene + "\nframes 2\n" + checklist();
    const GameResult r = run("--headless --scene Loading --seconds 3", script);
    EXPECT_EQ(r.exit_code, 0) << c.scene << "\n" << r.output;
    EXPECT_NE(first(r, "scene", c.scene), nullptr) << r.output;
  }
}

TEST_F(CityRun, ABrokenCityDescriptionIsRefusedByFileAndFieldAndTheLoaderStays) {
  // A copy of the assets whose city description has a wrong field.
  const fs::path assets = dir_ / "assets";
  fs::copy(STREETHEAT_ASSETS_DIR, assets, fs::copy_options::recursive);
  json city = json::parse(std::ifstream(assets / "city" / "city.json"));
  city["block_width"] = "wide";
  std::ofstream(assets / "city" / "city.json") << city.dump();
  const GameResult r = run("--headless --assets " + assets.string() + " --scene Loading --seconds 3",
                           "set Controller.time_selected 1\nwait 1\nexpect scene Loading\n");
  // The loader's scene keeps running.
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(first(r, "scene", "City_1"), nullptr) << r.output;
  // One line naming the file and the field.
  size_t lines = 0;
  for (size_t at = 0; (at = r.output.find("block_width", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, 1u) << r.output;
  EXPECT_NE(r.output.find("city.json"), std::string::npos) << r.output;
}

}  // namespace
