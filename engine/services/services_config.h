#pragma once
// Settings of the outside services, read from one file:
//   <assets>/config/ads.json, or the file named by the environment variable
//   STREETHEAT_ADS_CONFIG (a path; relative to the working folder).
//
//   {
//     "ad_units": {"banner": "...", "interstitial": "...", "rewarded": "...", "app_open": "..."},
//     "clock": "auto",                 // "auto" | "real_time" | "lockstep" (see service_worker.h)
//     "test_provider": {
//       "fill_rate": {"banner": 1, "interstitial": 0.9, "rewarded": 0.9, "app_open": 0.9},
//                                      // or one number for every format; 0..1
//       "load_seconds": [0.4, 1.6],    // a load takes a random time in this range
//       "initialize_seconds": 0.1,
//       "present_failure_rate": 0,     // 0..1 of full-screen shows that fail to present
//       "rewarded_seconds": 5,         // a rewarded video must be watched this long
//       "paid": {"currency_code": "USD", "value_micros": 1250}
//     },
//     "analytics": {"enabled": true, "file": "analytics.jsonl", "max_lines": 5000,
//                   "flush_seconds": 2},
//     "app_platform": {"dependency_status": 0, "check_seconds": 0.25}
//                                      // status: 0..7 or its name ("UnavailableMissing")
//   }
//
// Unit identifiers are account settings and live only in the file: without
// one, loads of that format fail with a message that names the key.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/services/ad_types.h"

namespace engine {
class FileSystem;
}

namespace engine::services {

struct AdUnits {
  std::string banner, interstitial, rewarded, app_open;
  const std::string& forFormat(AdFormat format) const;
};

struct TestProviderSettings {
  std::array<float, 4> fill_rate{1.0f, 1.0f, 1.0f, 1.0f};  // by AdFormat, 0..1
  double load_seconds_min = 0.5, load_seconds_max = 1.5;     // s
  double initialize_seconds = 0.1;                           // s
  float present_failure_rate = 0.0f;                         // 0..1
  double rewarded_seconds = 5.0;                             // s of watching that earn the reward
  std::string currency_code = "USD";
  int64_t value_micros = 1000;                               // paid per impression
};

struct AnalyticsSettings {
  bool enabled = true;
  std::string file = "analytics.jsonl";  // in the saved-preferences folder
  int max_lines = 5000;                  // older lines are dropped
  double flush_seconds = 2.0;            // s between file writes while events arrive
};

// Results of the app platform's dependency check.
enum class DependencyStatus : int {
  Available = 0,
  UnavailableDisabled = 1,
  UnavailableInvalid = 2,
  UnavailableMissing = 3,
  UnavailablePermission = 4,
  UnavailableUpdaterequired = 5,
  UnavailableUpdating = 6,
  UnavailableOther = 7,
};
const char* dependencyStatusName(DependencyStatus status);

struct AppPlatformSettings {
  DependencyStatus dependency_status = DependencyStatus::Available;
  double check_seconds = 0.25;  // s the check takes
};

enum class ClockChoice { Auto, RealTime, Lockstep };  // Auto: Lockstep when headless

struct ServicesConfig {
  AdUnits ad_units;
  ClockChoice clock = ClockChoice::Auto;
  TestProviderSettings test_provider;
  AnalyticsSettings analytics;
  AppPlatformSettings app_platform;
  std::string source;  // the file it came from ("" built-in defaults)
};

inline constexpr const char* kAdsConfigEnv = "STREETHEAT_ADS_CONFIG";

// Fills `out` from a document; keys it lacks keep their defaults. False with
// `error` naming the key ("test_provider.fill_rate.banner: expected 0..1")
// on a bad value or an unknown key.
bool parseServicesConfig(const nlohmann::json& doc, ServicesConfig& out, std::string& error);

// The file to read: $STREETHEAT_ADS_CONFIG, else <assets_dir>/config/ads.json.
std::filesystem::path servicesConfigPath(const std::filesystem::path& assets_dir);

// Reads and parses the file. A missing or bad file writes a warning that
// names it and gives the built-in defaults (no unit identifiers).
ServicesConfig loadServicesConfig(const std::filesystem::path& file, FileSystem& fs);

}  // namespace engine::services
