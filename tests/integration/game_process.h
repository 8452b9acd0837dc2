#pragma once
// Runs the game program as a player or CI would (headless or in a window
// under Xvfb), each run in a temporary folder of its own with its own saved
// preferences.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace gamerun {

namespace fs = std::filesystem;
using json = nlohmann::json;

// What a child program (the game, a tool of the build) is started through:
// empty on the machine the tests were built for; a cross build's tests, run
// under qemu-user where the kernel cannot start a foreign program itself (no
// binfmt_misc), set STREETHEAT_CHILD_WRAPPER to "qemu-aarch64 -L <sysroot>".
inline std::string childWrapper() {
  const char* w = std::getenv("STREETHEAT_CHILD_WRAPPER");
  return w && *w ? std::string(w) + " " : std::string();
}

struct GameResult {
  int exit_code = -1;
  std::string output;
  std::vector<json> trace;
};

class GameProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::temp_directory_path() / ("streetheat_run_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(prefsDir());
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path prefsDir() const { return dir_ / "prefs"; }

  // `launcher` goes before the program ("xvfb-run -a ...", or environment
  // settings); the script, when given, is written to a file and passed with
  // --script.
  GameResult run(const std::string& args, const std::string& script = {}, const std::string& launcher = {}) {
    const fs::path trace = dir_ / "trace.jsonl", out = dir_ / "out.txt";
    fs::remove(trace);
    std::string cmd = "STREETHEAT_AUDIO_DEVICE=loopback " + launcher + " " + childWrapper() + STREETHEAT_EXE +
                      " --prefs-dir " + prefsDir().string() + " --trace " + trace.string() + " " + args;
    if (!script.empty()) {
      std::ofstream(dir_ / "script.txt") << script;
      cmd += " --script " + (dir_ / "script.txt").string();
    }
    cmd += " > " + out.string() + " 2>&1";
    GameResult r;
    const int status = std::system(cmd.c_str());
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream o(out);
    r.output.assign(std::istreambuf_iterator<char>(o), {});
    std::ifstream t(trace);
    for (std::string line; std::getline(t, line);)
      if (!line.empty()) r.trace.push_back(json::parse(line));
    return r;
  }

  // The saved preferences file as the game left it.
  json savedPrefs() const {
    std::ifstream in(prefsDir() / "prefs.json");
    if (!in) return nullptr;
    return json::parse(in);
  }

  // The first trace event of that kind (and name), or null.
  static const json* first(const GameResult& r, const std::string& kind, const std::string& name = {}) {
    for (const auto& e : r.trace)
      if (e.value("kind", "") == kind && (name.empty() || e.value("name", "") == name)) return &e;
    return nullptr;
  }

  static int count(const GameResult& r, const std::string& kind, const std::string& key, const std::string& value) {
    int n = 0;
    for (const auto& e : r.trace)
      if (e.value("kind", "") == kind && e.value(key, "") == value) ++n;
    return n;
  }

  fs::path dir_;
};

}  // namespace gamerun
