// What a tester meets first when the game starts in a window: a run on
// fixed frame steps repeats exactly (the advertising services follow the
// frame clock, as headless), and a machine without a sound device gets the
// game's one clear warning, not the audio libraries' own lines.
#include "../game_process.h"

namespace {

using gamerun::GameProcess;
using gamerun::GameResult;
namespace fs = std::filesystem;

bool haveXvfb() { return std::system("command -v xvfb-run > /dev/null 2>&1") == 0; }
const char* const kXvfb = "xvfb-run -a -s '-screen 0 1600x900x24'";

bool noWindow(const GameResult& r) {
  return r.output.find("this build has no window") != std::string::npos ||
         r.output.find("Cannot open the game window") != std::string::npos;
}

// From the boot scene through the app-open advertisement's chance and into
// the main menu: what the ad services do lands in the trace (messages, ads
// on screen, log lines), frame by frame.
TEST_F(GameProcess, AWindowedRunOnFixedFrameStepsRepeatsExactlyForASeed) {
  if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  std::vector<std::vector<gamerun::json>> traces;
  for (int run = 0; run < 2; ++run) {
    fs::remove_all(prefsDir());
    fs::create_directories(prefsDir());
    const GameResult r = this->run("--windowed --frame-time 0.016666 --seed 11", "frames 240\n", kXvfb);
    if (noWindow(r)) GTEST_SKIP() << r.output;
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_NE(first(r, "scene", "MainMenu"), nullptr) << r.output;
    traces.push_back(r.trace);
  }
  for (size_t run = 1; run < traces.size(); ++run) {
    ASSERT_EQ(traces[run].size(), traces[0].size()) << "run " << run;
    for (size_t i = 0; i < traces[0].size(); ++i)
      EXPECT_EQ(traces[run][i], traces[0][i]) << "run " << run << ", event " << i;
  }
}

TEST_F(GameProcess, WithoutASoundDeviceTheGameWarnsOnceAndTheAudioLibrariesKeepQuiet) {
  if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  // The real device, not the loopback the other runs use.
  const std::string launcher = std::string("env -u STREETHEAT_AUDIO_DEVICE -u ALSOFT_LOGLEVEL ") + kXvfb;
  const GameResult r = run("--windowed --frames 2", "", launcher);
  if (noWindow(r)) GTEST_SKIP() << r.output;
  ASSERT_EQ(r.exit_code, 0) << r.output;
  if (r.output.find("no sound device could be opened") == std::string::npos)
    GTEST_SKIP() << "this machine has a sound device";
  EXPECT_EQ(r.output.find("ALSA lib"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("AL lib:"), std::string::npos) << r.output;
  size_t warnings = 0;
  for (size_t at = 0; (at = r.output.find("no sound device", at)) != std::string::npos; ++at)
    ++warnings;
  EXPECT_EQ(warnings, 1u) << r.output;

  // Asked for, the library's own account is kept.
  const GameResult asked = run("--windowed --frames 2", "",
                               "env -u STREETHEAT_AUDIO_DEVICE ALSOFT_LOGLEVEL=1 " + std::string(kXvfb));
  EXPECT_NE(asked.output.find("AL lib:"), std::string::npos) << asked.output;
}

}  // namespace
