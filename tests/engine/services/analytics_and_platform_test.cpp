// The analytics service records the session, scene views and background
// changes by itself once initialised, to a file in the preferences folder;
// the app platform's dependency check answers its configured status on the
// game thread.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "engine/core/file_system.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/services/analytics_service.h"
#include "engine/services/app_platform_service.h"
#include "engine/services/services.h"

namespace svc = engine::services;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Parses one JSON value per line. A blank or half-written line makes the parser throw and so fails
// the test, while a file that cannot be opened gives an empty list.
std::vector<json> readLines(const fs::path& file) {
  std::vector<json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
  return out;
}

// Turns events into short strings that compare in one go: a scene event becomes
// "screen_view:MainMenu", others just their name. Each event must have an "event" key.
std::vector<std::string> eventNames(const std::vector<json>& events) {
  std::vector<std::string> out;
  for (const auto& e : events)
    out.push_back(e["event"].get<std::string>() +
                  (e.contains("scene") ? ":" + e["scene"].get<std::string>() : ""));
  return out;
}

// Gives each test its own folder for preferences and analytics. Destroying the world returned by
// make() ends its session, which lets a test play several runs in a row over the same file.
class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setEcho(false);
    // Process id and test name keep runs in parallel apart. The folder is cleared first in case an
    // earlier process with the same id left files behind.
    dir = fs::temp_directory_path() /
          ("streetheat_analytics_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The analytics file lands beside the preferences file set here. The two empty scenes exist so
  // that tests have something to load by name.
  std::unique_ptr<engine::World> make(svc::AnalyticsSettings settings = {}) {
    engine::WorldOptions o;
    o.prefs_file = dir / "prefs.json";
    auto world = std::make_unique<engine::World>(o);
    svc::ServicesOptions so;
    so.config = svc::ServicesConfig{};
    so.config->analytics = settings;
    svc::installServices(*world, std::move(so));
    world->scenes().addScene("MainMenu", {{"objects", json::array()}});
    world->scenes().addScene("Vehicle_Selection", {{"objects", json::array()}});
    return world;
  }
  fs::path dir;
};

// Compares the events held in memory with the lines written when the world ends. Things that
// happen before initialize() are not recorded, apart from the scene already open, which is
// reported as the first screen view.
TEST_F(AnalyticsTest, RecordsSessionScenesAndBackgroundOnlyOnceInitialised) {
  auto world = make();
  auto* analytics = world->system<svc::AnalyticsService>();
  ASSERT_NE(analytics, nullptr);
  EXPECT_EQ(analytics->file(), dir / "analytics.jsonl");
  ASSERT_TRUE(world->loadSceneNow("MainMenu"));
  world->applicationPause(true);
  world->applicationPause(false);
  EXPECT_TRUE(analytics->events().empty()) << "nothing before initialize";

  // Moves the world's clock on before the session starts, so the first event's time must read 0.25
  // and not 0.
  world->frame(0.25f);
  analytics->initialize();
  analytics->initialize();  // once
  world->loadScene("Vehicle_Selection");
  // The requested scene becomes current during this frame, ahead of the pause, which fixes the
  // order of the expected events.
  world->frame(0.1f);
  world->applicationPause(true);
  world->applicationPause(false);
  EXPECT_EQ(eventNames(analytics->events()),
            (std::vector<std::string>{"session_start", "screen_view:MainMenu",
                                      "screen_view:Vehicle_Selection", "app_background",
                                      "app_foreground"}));
  const std::string session = analytics->sessionId();
  EXPECT_EQ(session.size(), 16u);
  for (const auto& e : analytics->events()) EXPECT_EQ(e["session"], session);
  EXPECT_DOUBLE_EQ(analytics->events()[0]["t"].get<double>(), 0.25);

  world.reset();  // the end of the process writes the session's end
  const auto lines = readLines(dir / "analytics.jsonl");
  // The five events above plus the session's end.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines.back()["event"], "session_end");
  // Measured from initialize(), not from the world's start: the clock went from 0.25 to 0.35.
  EXPECT_NEAR(lines.back()["duration"].get<double>(), 0.1, 1e-6);
  EXPECT_FALSE(fs::exists(dir / "analytics.jsonl.tmp"));
}

// Three runs write two lines each, six in all, and the limit of five drops the first run's start.
// The kept lines therefore open with a lone session end.
TEST_F(AnalyticsTest, LaterSessionsAppendAndTheOldestLinesGo) {
  svc::AnalyticsSettings s;
  s.max_lines = 5;
  for (int run = 0; run < 3; ++run) {
    // Destroyed at the end of each pass, so a run's last line is written before the next run
    // begins.
    auto world = make(s);
    world->system<svc::AnalyticsService>()->initialize();  // start + end: 2 lines a run
  }
  const auto lines = readLines(dir / "analytics.jsonl");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(eventNames(lines), (std::vector<std::string>{"session_end", "session_start",
                                                         "session_end", "session_start",
                                                         "session_end"}));
  EXPECT_NE(lines[1]["session"], lines[3]["session"]);
}

TEST_F(AnalyticsTest, WritesBehindTheGameAndFlushesWhenSentToTheBackground) {
  svc::AnalyticsSettings s;
  // With an hour between timed writes, a file that appears during the test can only come from the
  // pause or the explicit flush.
  s.flush_seconds = 3600;  // only the pause writes
  auto world = make(s);
  auto* analytics = world->system<svc::AnalyticsService>();
  analytics->initialize();
  EXPECT_FALSE(fs::exists(dir / "analytics.jsonl"));
  world->applicationPause(true);
  analytics->flushNow();  // waits for the write the pause asked for
  EXPECT_EQ(eventNames(readLines(dir / "analytics.jsonl")),
            (std::vector<std::string>{"session_start", "app_background"}));
}

// Calling initialize() on a disabled service leaves it uninitialised, and ending the world writes
// no file either.
TEST_F(AnalyticsTest, DisabledRecordsNothing) {
  svc::AnalyticsSettings s;
  s.enabled = false;
  {
    auto world = make(s);
    world->system<svc::AnalyticsService>()->initialize();
    EXPECT_FALSE(world->system<svc::AnalyticsService>()->initialized());
  }
  EXPECT_FALSE(fs::exists(dir / "analytics.jsonl"));
}

// Every write fails, as on a full disk.
class FullDisk : public engine::FileSystem {
 public:
  std::optional<std::string> readFile(const fs::path&) override { return std::nullopt; }
  bool exists(const fs::path&) override { return false; }
  // Succeeds so that the failure comes from the write itself, whose message the test looks for in
  // the log.
  bool createDirectories(const fs::path&) override { return true; }
  bool writeFileDurably(const fs::path&, std::string_view, std::string* error) override {
    if (error) *error = "No space left on device";
    return false;
  }
  bool rename(const fs::path&, const fs::path&, std::string*) override { return false; }
  bool syncDirectory(const fs::path&, std::string*) override { return false; }
  bool remove(const fs::path&) override { return false; }
};

// Two writes fail, yet just one warning may appear, and only when a frame runs. The log is shared
// by all tests in the process, so it is cleared before counting.
TEST_F(AnalyticsTest, AFailedWriteWarnsOnceOnTheGameThreadAndThePlayGoesOn) {
  engine::Log::clear();
  // Declared before the service, so it is destroyed after it and is still there for a last write.
  FullDisk disk;
  engine::World world;
  svc::AnalyticsService analytics(world, svc::AnalyticsSettings{}, dir / "analytics.jsonl", disk);
  analytics.initialize();
  analytics.flushNow();
  world.applicationPause(true);
  analytics.flushNow();
  EXPECT_FALSE(engine::Log::contains("cannot write")) << "not from the service's thread";
  world.frame(1.0f / 60.0f);
  EXPECT_EQ(engine::Log::count(engine::LogLevel::Warning), 1u);
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Warning, "No space left on device"));
}

// Runs the check once for each of two statuses. It must not answer early, and must call back
// exactly once, on the thread that runs the frames.
TEST(AppPlatform, TheCheckAnswersItsConfiguredStatusOnTheGameThreadAfterItsTime) {
  engine::Log::setEcho(false);
  for (auto status : {svc::DependencyStatus::Available, svc::DependencyStatus::UnavailableMissing}) {
    engine::World world;
    svc::ServicesOptions so;
    so.config = svc::ServicesConfig{};
    so.config->app_platform.dependency_status = status;
    so.config->app_platform.check_seconds = 0.25;
    svc::installServices(world, std::move(so));
    auto* platform = world.system<svc::AppPlatformService>();
    ASSERT_NE(platform, nullptr);
    int calls = 0;
    // Starts as a status that neither pass configures, so a match proves the callback delivered
    // the value.
    svc::DependencyStatus got = svc::DependencyStatus::UnavailableOther;
    std::thread::id thread;
    platform->checkAndFixDependenciesAsync([&](svc::DependencyStatus s) {
      ++calls;
      got = s;
      thread = std::this_thread::get_id();
    });
    for (int i = 0; i < 15; ++i) world.frame(1.0f / 60.0f);  // 0.25 s
    EXPECT_EQ(calls, 0);
    // Three more frames give room for rounding in the summed frame times, so the answer need not
    // fall on one exact frame.
    for (int i = 0; i < 3; ++i) world.frame(1.0f / 60.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, status);
    EXPECT_EQ(thread, std::this_thread::get_id());
    EXPECT_EQ(platform->checksStarted(), 1);
  }
  EXPECT_STREQ(svc::dependencyStatusName(svc::DependencyStatus::UnavailableMissing),
               "UnavailableMissing");
}

}  // namespace
