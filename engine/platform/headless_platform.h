#pragma once
// No window, no sound device: a fixed frame time, as fast as the machine
// allows; events come only from scripts.
#include <chrono>

#include "engine/platform/platform.h"

namespace engine {

class HeadlessPlatform : public Platform {
 public:
  explicit HeadlessPlatform(Resolution window) : window_(window) {}
  bool headless() const override { return true; }
  bool pumpEvents(World&) override { return true; }
  Resolution windowSize() const override { return window_; }
  void applyResolution(Resolution r, bool) override { window_ = r; }
  double now() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  Resolution window_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace engine
