// Runs the game program headless through the menus with scripts, as a
// player would, with the test advertising provider set up by
// ads_e2e.json (every load fills; a rewarded video lasts 3 s):
//   unlock_vehicle.script     showroom, a locked vehicle, its rewarded video
//                             watched to the end, then one closed early
//   unlock_night_city.script  the night city's video closed early, then
//                             watched, then the night city loading with the
//                             banner and an interstitial
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../game_process.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

const fs::path kHere = fs::path(STREETHEAT_SOURCE_DIR) / "tests" / "integration" / "ads";

using gamerun::GameResult;

class AdsRun : public gamerun::GameProcess {
 protected:
  GameResult run(const std::string& script_file, const std::string& args = "--seed 11") {
    std::ifstream in(kHere / script_file);
    const std::string script((std::istreambuf_iterator<char>(in)), {});
    return GameProcess::run("--headless " + args, script,
                            "STREETHEAT_ADS_CONFIG=" + (kHere / "ads_e2e.json").string());
  }
};

TEST_F(AdsRun, ARewardedVideoWatchedToTheEndUnlocksTheVehicleAndOneClosedEarlyDoesNot) {
  const GameResult r = run("unlock_vehicle.script");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(count(r, "audio", "clip", "cash"), 1) << "one reward, one cash sound";
  EXPECT_EQ(count(r, "message", "method", "ShowVideo"), 2);
  EXPECT_EQ(count(r, "log", "level", "error"), 0) << r.output;
}

TEST_F(AdsRun, ARewardedVideoUnlocksTheNightCityOnlyWhenWatchedToTheEnd) {
  const GameResult r = run("unlock_night_city.script");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(count(r, "audio", "clip", "cash"), 1);
  EXPECT_GE(count(r, "message", "method", "Interstitial_Show"), 1);
  EXPECT_EQ(count(r, "log", "level", "error"), 0) << r.output;
  // Analytics recorded the run by itself, in the preferences folder.
  std::ifstream in(dir_ / "prefs" / "analytics.jsonl");
  std::vector<std::string> scenes;
  for (std::string line; std::getline(in, line);) {
    const json e = json::parse(line);
    if (e["event"] == "screen_view") scenes.push_back(e["scene"]);
  }
  EXPECT_EQ(scenes, (std::vector<std::string>{"Boot", "MainMenu", "Vehicle_Selection",
                                              "TimeSelection", "Loading", "City_2"}));
}

TEST_F(AdsRun, TheSameSeedRepeatsTheRunFrameForFrame) {
  const GameResult a = run("unlock_vehicle.script", "--seed 5");
  const GameResult b = run("unlock_vehicle.script", "--seed 5");
  ASSERT_EQ(a.exit_code, 0) << a.output;
  ASSERT_EQ(a.trace.size(), b.trace.size());
  for (size_t i = 0; i < a.trace.size(); ++i) {
    EXPECT_EQ(a.trace[i]["frame"], b.trace[i]["frame"]) << a.trace[i].dump();
    EXPECT_EQ(a.trace[i]["kind"], b.trace[i]["kind"]) << a.trace[i].dump();
  }
}

}  // namespace
