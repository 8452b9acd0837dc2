// Service settings: the shipped file, what a bad value reports, the
// environment override and the fallback when the file is missing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/file_system.h"
#include "engine/core/log.h"
#include "engine/services/services_config.h"

namespace svc = engine::services;
using json = nlohmann::json;

namespace {

// The override variable is cleared first, since servicesConfigPath would otherwise return the file
// it names instead of the one under the assets directory.
TEST(ServicesConfig, TheShippedFileHasEveryUnitAndParsesCleanly) {
  ::unsetenv(svc::kAdsConfigEnv);
  engine::Log::setEcho(false);
  // The check below counts warnings in the log, so entries left by earlier tests must go first.
  engine::Log::clear();
  const auto path = svc::servicesConfigPath(STREETHEAT_ASSETS_DIR);
  EXPECT_EQ(path, std::filesystem::path(STREETHEAT_ASSETS_DIR) / "config" / "ads.json");
  const svc::ServicesConfig c = svc::loadServicesConfig(path, engine::FileSystem::real());
  EXPECT_EQ(engine::Log::count(engine::LogLevel::Warning), 0u);
  // source names the file the settings came from; it stays empty when loading falls back to the
  // defaults.
  EXPECT_EQ(c.source, path.string());
  for (svc::AdFormat f : {svc::AdFormat::Banner, svc::AdFormat::Interstitial,
                          svc::AdFormat::Rewarded, svc::AdFormat::AppOpen})
    EXPECT_FALSE(c.ad_units.forFormat(f).empty()) << svc::adFormatName(f);
}

TEST(ServicesConfig, TheNoFillFileTurnsEveryFormatOff) {
  engine::Log::setEcho(false);
  engine::Log::clear();
  const auto c = svc::loadServicesConfig(
      std::filesystem::path(STREETHEAT_ASSETS_DIR) / "config" / "ads_no_fill.json",
      engine::FileSystem::real());
  // A failed load also returns a usable configuration, so the absence of warnings is what shows
  // that the zero rates were read from the file.
  EXPECT_EQ(engine::Log::count(engine::LogLevel::Warning), 0u);
  for (float f : c.test_provider.fill_rate) EXPECT_EQ(f, 0.0f);
}

TEST(ServicesConfig, ValuesAreReadAndMissingKeysKeepTheirDefaults) {
  svc::ServicesConfig c;
  std::string error;
  const json doc = json::parse(R"({
    "ad_units": {"rewarded": "acct/rewarded"},
    "clock": "lockstep",
    "test_provider": {"fill_rate": 0.25, "load_seconds": [1, 2], "rewarded_seconds": 3,
                      "paid": {"currency_code": "EUR", "value_micros": 77}},
    "app_platform": {"dependency_status": "UnavailableMissing"}
  })");
  ASSERT_TRUE(svc::parseServicesConfig(doc, c, error)) << error;
  EXPECT_EQ(c.ad_units.rewarded, "acct/rewarded");
  EXPECT_EQ(c.ad_units.banner, "");
  EXPECT_EQ(c.clock, svc::ClockChoice::Lockstep);
  // The document gives fill_rate as one number, and that number is spread over all formats. The
  // bad-value cases below use the other form, an object with a rate for a named format.
  for (float f : c.test_provider.fill_rate) EXPECT_FLOAT_EQ(f, 0.25f);
  // The pair [1, 2] is read as minimum, then maximum.
  EXPECT_DOUBLE_EQ(c.test_provider.load_seconds_min, 1.0);
  EXPECT_DOUBLE_EQ(c.test_provider.load_seconds_max, 2.0);
  EXPECT_DOUBLE_EQ(c.test_provider.rewarded_seconds, 3.0);
  EXPECT_EQ(c.test_provider.currency_code, "EUR");
  EXPECT_EQ(c.test_provider.value_micros, 77);
  EXPECT_EQ(c.app_platform.dependency_status, svc::DependencyStatus::UnavailableMissing);
  EXPECT_TRUE(c.analytics.enabled);  // untouched default
}

TEST(ServicesConfig, BadValuesNameTheKey) {
  // Each document holds one fault. The expected text starts with the dotted path of the key, so a
  // person editing the file can find the entry.
  struct Case {
    const char* doc;
    const char* error;
  };
  for (const Case& k : {
           Case{R"({"ad_units": {"banner": 5}})", "ad_units.banner: expected a string"},
           Case{R"({"ad_units": {"video": "x"}})", "ad_units.video: unknown key"},
           Case{R"({"adunits": {}})", "adunits: unknown key"},
           Case{R"({"test_provider": {"fill_rate": {"banner": 1.5}}})",
                "test_provider.fill_rate.banner: expected 0..1, got 1.5"},
           Case{R"({"test_provider": {"load_seconds": [2, 1]}})",
                "test_provider.load_seconds: max is below min"},
           Case{R"({"test_provider": {"load_seconds": 1}})",
                "test_provider.load_seconds: expected [min, max] in seconds"},
           Case{R"({"clock": "fast"})", "clock: expected"},
           Case{R"({"app_platform": {"dependency_status": 9}})",
                "app_platform.dependency_status: expected 0..7, got 9"},
           Case{R"({"app_platform": {"dependency_status": "Gone"}})",
                "app_platform.dependency_status: unknown status \"Gone\""},
           Case{R"({"analytics": {"file": "../x.jsonl"}})", "analytics.file: expected a plain file name"},
           Case{R"({"analytics": {"max_lines": 2.5}})", "analytics.max_lines: expected a whole number"},
       }) {
    SCOPED_TRACE(k.doc);
    svc::ServicesConfig c;
    // The parser fills an existing object, so a value set beforehand reveals whether a rejected
    // document left a trace in it.
    c.ad_units.banner = "kept";
    std::string error;
    EXPECT_FALSE(svc::parseServicesConfig(json::parse(k.doc), c, error));
    // Matched as a substring, so a case may give only the start of a message, as the one for clock
    // does.
    EXPECT_NE(error.find(k.error), std::string::npos) << error;
    EXPECT_EQ(c.ad_units.banner, "kept") << "a failed parse changes nothing";
  }
}

TEST(ServicesConfig, TheEnvironmentNamesAnotherFileAndABadFileFallsBackWithAWarning) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // files.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("streetheat_services_cfg_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before anything reads it.
  std::ofstream(dir / "mine.json") << R"({"ad_units": {"banner": "mine/banner"}})";
  // The text breaks off after the key, so it is not valid JSON and the parse must fail.
  std::ofstream(dir / "broken.json") << R"({"ad_units": )";
  engine::Log::setEcho(false);

  ::setenv(svc::kAdsConfigEnv, (dir / "mine.json").c_str(), 1);
  // The directory need not exist: while the variable is set, its value is returned as it stands
  // and the argument plays no part.
  const auto path = svc::servicesConfigPath("/nowhere");
  EXPECT_EQ(path, dir / "mine.json");
  EXPECT_EQ(svc::loadServicesConfig(path, engine::FileSystem::real()).ad_units.banner,
            "mine/banner");
  ::unsetenv(svc::kAdsConfigEnv);

  // One file exists but does not parse, the other was never written. Both lead to the same result:
  // default settings, an empty source and a warning that contains the file name.
  for (const char* name : {"broken.json", "missing.json"}) {
    engine::Log::clear();
    const auto c = svc::loadServicesConfig(dir / name, engine::FileSystem::real());
    EXPECT_TRUE(c.ad_units.banner.empty());
    EXPECT_TRUE(c.source.empty());
    EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Warning, name)) << name;
  }
  std::filesystem::remove_all(dir);
}

TEST(AdSize, AdaptiveLandscapeBannerIsFifteenPercentOfTheHeightWithinStandardSizes) {
  struct Case {
    float screen_height;
    int height;
  };
  // 15 percent of 756 is 113.4, cut down to 90; of 400 it is 60, which is kept; of 200 it is 30,
  // raised to 50. A height of 0 also ends at the lower limit of 50.
  for (Case c : {Case{756.0f, 90}, Case{400.0f, 60}, Case{200.0f, 50}, Case{0.0f, 50}}) {
    const auto s = svc::AdSize::landscapeAnchoredAdaptive(svc::AdSize::kFullWidth, c.screen_height);
    EXPECT_EQ(s.height, c.height) << c.screen_height;
    EXPECT_TRUE(s.fullWidth());
  }
}

}  // namespace
