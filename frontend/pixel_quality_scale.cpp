#include "frontend/pixel_quality_scale.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "state/pref_keys.h"

ENGINE_REGISTER(PixelQualityScale) {
  t.field("ResolutionQuality", &PixelQualityScale::ResolutionQuality);
}

namespace {

// Past this a render target cannot be made on any GPU we ship on.
constexpr double kMaxSide = 16384.0;  // px

int scaledSide(int side, float quality) {
  return int(std::clamp(std::trunc(double(side) / double(quality)), 1.0, kMaxSide));
}

}  // namespace

engine::Resolution PixelQualityScale::scaled(engine::Resolution saved, float quality) {
  // A zero or negative divisor would give an infinite or negative size.
  if (!(quality > 0.0f) || !std::isfinite(quality)) quality = 1.0f;
  return {scaledSide(saved.width, quality), scaledSide(saved.height, quality)};
}

void PixelQualityScale::onStart() {
  engine::Prefs& p = prefs();
  const int w = p.hasKey(prefkey::kScreenResolutionWidth) ? p.getInt(prefkey::kScreenResolutionWidth) : 0;
  const int h = p.hasKey(prefkey::kScreenResolutionHeight) ? p.getInt(prefkey::kScreenResolutionHeight) : 0;
  // A saved size of 0 or less (a damaged or hand-edited file) counts as missing.
  if (w > 0 && h > 0) {
    apply({w, h});
    return;
  }
  const engine::Resolution display = world().app().display();
  p.setInt(prefkey::kScreenResolutionWidth, display.width);
  p.setInt(prefkey::kScreenResolutionHeight, display.height);
  apply(display);
}

void PixelQualityScale::apply(engine::Resolution saved) {
  start_current_resolution = saved;
  const engine::Resolution r = scaled(saved, ResolutionQuality);
  world().app().setResolution(r.width, r.height, true);
  engine::Log::info("Resolution: Width: " + std::to_string(r.width) + "Height: " +
                    std::to_string(r.height));
}
