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

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

const fs::path kHere = fs::path(STREETHEAT_SOURCE_DIR) / "tests" / "integration" / "ads";

struct RunResult {
  int exit_code = -1;
  std::vector<json> trace;
  std::string output;
};

class AdsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("streetheat_ads_run_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "prefs");
  }
  void TearDown() override { fs::remove_all(dir_); }

  RunResult run(const std::string& script, const std::string& args = "--seed 11") {
    const std::string cmd = "STREETHEAT_ADS_CONFIG=" + (kHere / "ads_e2e.json").string() + " " +
                            STREETHEAT_EXE + " --headless --prefs-dir " + (dir_ / "prefs").string() +
                            " --trace " + (dir_ / "t.jsonl").string() + " --script " +
                            (kHere / script).string() + " " + args + " > " +
                            (dir_ / "out.txt").string() + " 2>&1";
    RunResult r;
    const int status = std::system(cmd.c_str());
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream out(dir_ / "out.txt");
    r.output.assign(std::istreambuf_iterator<char>(out), {});
    std::ifstream t(dir_ / "t.jsonl");
    for (std::string line; std::getline(t, line);) r.trace.push_back(json::parse(line));
    return r;
  }
  static int count(const RunResult& r, const std::string& kind, const std::string& key,
                   const std::string& value) {
    int n = 0;
    for (const auto& e : r.trace)
      if (e.value("kind", "") == kind && e.value(key, "") == value) ++n;
    return n;
  }
  fs::path dir_;
};

TEST_F(AdsRun, ARewardedVideoWatchedToTheEndUnlocksTheVehicleAndOneClosedEarlyDoesNot) {
  const RunResult r = run("unlock_vehicle.script");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(count(r, "audio", "clip", "cash"), 1) << "one reward, one cash sound";
  EXPECT_EQ(count(r, "message", "method", "ShowVideo"), 2);
  EXPECT_EQ(count(r, "log", "level", "error"), 0) << r.output;
}

TEST_F(AdsRun, ARewardedVideoUnlocksTheNightCityOnlyWhenWatchedToTheEnd) {
  const RunResult r = run("unlock_night_city.script");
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
  const RunResult a = run("unlock_vehicle.script", "--seed 5");
  const RunResult b = run("unlock_vehicle.script", "--seed 5");
  ASSERT_EQ(a.exit_code, 0) << a.output;
  ASSERT_EQ(a.trace.size(), b.trace.size());
  for (size_t i = 0; i < a.trace.size(); ++i) {
    EXPECT_EQ(a.trace[i]["frame"], b.trace[i]["frame"]) << a.trace[i].dump();
    EXPECT_EQ(a.trace[i]["kind"], b.trace[i]["kind"]) << a.trace[i].dump();
  }
}

}  // namespace
