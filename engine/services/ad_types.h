#pragma once
// The vocabulary of the advertising service: formats, banner sizes and
// positions, requests, errors, paid values and rewards.
#include <cstdint>
#include <string>
#include <vector>

namespace engine::services {

enum class AdFormat : uint8_t { Banner, Interstitial, Rewarded, AppOpen };
const char* adFormatName(AdFormat format);  // "banner", "interstitial", "rewarded", "app_open"

// Where a banner sits on the screen.
enum class AdPosition : uint8_t { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

enum class ScreenOrientation : uint8_t { Portrait, LandscapeLeft, LandscapeRight };

// Banner size in density-independent units: one unit is one canvas unit of
// the interface's 1344 x 756 reference layout.
struct AdSize {
  static constexpr int kFullWidth = -1;  // as wide as the screen
  int width = 320;
  int height = 50;

  bool fullWidth() const { return width == kFullWidth; }
  // The anchored adaptive banner of a landscape screen: `width` units wide
  // (or kFullWidth) and 15 % of the screen's height in units, kept between
  // the standard 50 and the large 90 units. `screen_height_units` is the
  // screen's height in the same units.
  static AdSize landscapeAnchoredAdaptive(int width, float screen_height_units);
  bool operator==(const AdSize&) const = default;
};

// What the game asks for with a load. The game always sends an empty one.
struct AdRequest {
  std::vector<std::string> keywords;
};

// Codes in the numbering advertising SDKs share.
enum class AdErrorCode : int {
  InternalError = 0,
  InvalidRequest = 1,
  NetworkError = 2,
  NoFill = 3,
  AdAlreadyUsed = 4,  // presenting: the ad was shown before
  NotReady = 5,       // presenting: the ad has not finished loading, or failed to
  AnotherAdShowing = 6,
  PresentationFailed = 7,
};

struct AdError {
  AdErrorCode code = AdErrorCode::InternalError;
  std::string message;
  const std::string& getMessage() const { return message; }
};

// One paid event: the revenue of an impression.
struct AdValue {
  std::string currency_code;  // ISO 4217, "USD"
  int64_t value = 0;          // micros of the currency
  int precision = 0;          // 0 unknown, 1 estimated, 2 publisher provided, 3 precise
};

struct Reward {
  std::string type = "reward";
  double amount = 1.0;
};

}  // namespace engine::services
