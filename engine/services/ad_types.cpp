/*
 * Names the ad formats and works out the size of a landscape banner.
 */
#include "engine/services/ad_types.h"

#include <algorithm>
#include <cmath>

namespace engine::services {

const char* adFormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
    case AdFormat::AppOpen: return "app_open";
  }
  return "unknown";
}

AdSize AdSize::landscapeAnchoredAdaptive(int width, float screen_height_units) {
  constexpr float kShareOfHeight = 0.15f;
  constexpr int kMinHeight = 50, kMaxHeight = 90;  // units: the standard and the large banner
  // A height of 500 units gives 75; 300 gives 45, raised to 50; 756 gives 113, cut to 90. The
  // width passes through unchanged, kFullWidth included.
  const int h = int(std::lround(std::max(0.0f, screen_height_units) * kShareOfHeight));
  return AdSize{width, std::clamp(h, kMinHeight, kMaxHeight)};
}

}  // namespace engine::services
