#pragma once
// PixelQualityScale: renders the city below the display's resolution. The
// display size is saved at the first run ("screenresolutionWid"/"Hi") and
// reused later, divided by ResolutionQuality.
#include "engine/core/application.h"
#include "engine/core/behaviour.h"

class PixelQualityScale : public engine::Behaviour {
 public:
  // --- scene data ---
  float ResolutionQuality = 1.0f;  // divisor of the saved display size; <= 0 acts as 1

  // --- set when applied ---
  engine::Resolution start_current_resolution;  // the saved resolution last applied

  // W / quality and H / quality truncated toward zero, never below 1 pixel.
  static engine::Resolution scaled(engine::Resolution saved, float quality);

  void onStart() override;

 private:
  void apply(engine::Resolution saved);
};
