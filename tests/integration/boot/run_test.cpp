// Runs the game program headless, as a player or CI would, and reads its
// trace: boot, the 70 % resolution, the main menu 3 s after start, scripts.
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

struct RunResult {
  int exit_code = -1;
  std::vector<json> trace;
  std::string output;
};

class GameRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("streetheat_run_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "prefs");
  }
  void TearDown() override { fs::remove_all(dir_); }

  RunResult run(const std::string& args, const std::string& script = {}) {
    std::string cmd = std::string(STREETHEAT_EXE) + " --headless --prefs-dir " +
                      (dir_ / "prefs").string() + " --trace " + (dir_ / "t.jsonl").string() + " " + args;
    if (!script.empty()) {
      std::ofstream(dir_ / "s.txt") << script;
      cmd += " --script " + (dir_ / "s.txt").string();
    }
    cmd += " > " + (dir_ / "out.txt").string() + " 2>&1";
    RunResult r;
    const int status = std::system(cmd.c_str());
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream out(dir_ / "out.txt");
    r.output.assign(std::istreambuf_iterator<char>(out), {});
    std::ifstream t(dir_ / "t.jsonl");
    for (std::string line; std::getline(t, line);) r.trace.push_back(json::parse(line));
    return r;
  }
  static const json* first(const RunResult& r, const std::string& kind, const std::string& name = {}) {
    for (const auto& e : r.trace)
      if (e["kind"] == kind && (name.empty() || e.value("name", "") == name)) return &e;
    return nullptr;
  }
  fs::path dir_;
};

TEST_F(GameRun, BootScalesTheResolutionAndOpensTheMenuAfterThreeSeconds) {
  const RunResult r = run("--seconds 5");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const json* res = first(r, "resolution");
  ASSERT_NE(res, nullptr) << r.output;
  EXPECT_EQ((*res)["width"], 1344);
  EXPECT_EQ((*res)["height"], 756);
  const json* menu = first(r, "scene", "MainMenu");
  ASSERT_NE(menu, nullptr) << r.output;
  EXPECT_NEAR((*menu)["time"].get<double>(), 3.0, 0.05);
}

TEST_F(GameRun, ScriptsSetStateAndCheckExpectations) {
  const RunResult ok = run("--scene Loading",
                     "set Controller.time_selected 2\nwait 1\nexpect scene City_2\n");
  EXPECT_EQ(ok.exit_code, 0) << ok.output;
  const RunResult bad = run("--scene Loading", "wait 0.5\nexpect scene City_2\n");
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_NE(bad.output.find("s.txt:2: expected scene 'City_2'"), std::string::npos) << bad.output;
}

TEST_F(GameRun, PressingPlayInTheMenuOpensTheShowroom) {
  const RunResult r = run("", "wait 3.2\nexpect scene MainMenu\npress Button_Play\nframes 2\n"
                        "expect scene Vehicle_Selection\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST_F(GameRun, BadCommandLinesAreRefused) {
  for (const char* args : {"--bogus", "--seed x", "--resolution 12by7", "--frames -3"}) {
    SCOPED_TRACE(args);
    const RunResult r = run(args);
    EXPECT_EQ(r.exit_code, 2) << r.output;
  }
  EXPECT_EQ(run("--version").exit_code, 0);
  EXPECT_NE(run("--help").output.find("--headless"), std::string::npos);
}

TEST_F(GameRun, SameSeedSameTrace) {
  const RunResult a = run("--seconds 4 --seed 9");
  const RunResult b = run("--seconds 4 --seed 9");
  ASSERT_EQ(a.trace.size(), b.trace.size());
  for (size_t i = 0; i < a.trace.size(); ++i) EXPECT_EQ(a.trace[i]["frame"], b.trace[i]["frame"]);
}

}  // namespace
