#pragma once
// An SDL window (hidden unless a test asks for a shown one) with a GL
// context, a world and its renderer, for the tests that draw. Skips the test
// when there is no display or no GL (run them under `xvfb-run -a`).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/render.h"
#include "engine/platform/sdl_platform.h"

namespace engine::testing {

class GlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run -a)";
    SdlPlatformOptions o;
    o.hidden = hidden_;
    o.vsync = false;
    o.window = {width_, height_};
    o.frame_rate = 0;
    o.gles = gles_;
    o.mouse_as_finger = mouse_as_finger_;
    platform_ = std::make_unique<SdlPlatform>(o);
    if (!platform_->ok()) GTEST_SKIP() << "no GL context: " << platform_->error();
    world_ = std::make_unique<World>();
    RendererOptions ro;
    ro.shadow_map_size = 1024;
    renderer_ = &installRenderer(*world_, *platform_, ro);
    // What the app's module list does: a lost context reaches the renderer
    // of the fixture's current world.
    platform_->setContextLostHandler([this] {
      if (renderer_) renderer_->contextLost();
    });
  }
  void TearDown() override {
    if (renderer_ && world_) renderer_->releaseGl();
    world_.reset();
    platform_.reset();
  }
  // Runs a frame and draws it.
  void frame() {
    platform_->pumpEvents(*world_);
    world_->frame(1.0f / 60.0f);
  }
  static std::filesystem::path shotDir() {
    return std::filesystem::path(STREETHEAT_BINARY_DIR) / "render_shots";
  }

  int width_ = 480;
  int height_ = 270;
  bool gles_ = false;
  bool mouse_as_finger_ = false;  // --mobile
  bool hidden_ = true;  // false: a shown window, which fullscreen needs
  std::unique_ptr<SdlPlatform> platform_;
  std::unique_ptr<World> world_;
  Renderer* renderer_ = nullptr;
};

// What a blank or broken frame lacks: several distinct colours and contrast.
struct ImageStats {
  int width = 0, height = 0;
  double dominant_share = 1.0;  // share of the most common colour
  double luminance_stddev = 0.0;
  double mean_luminance = 0.0;
  int distinct_colours = 0;     // after quantising to 4 bits a channel
};
ImageStats analysePng(const std::filesystem::path& file);
bool loadPng(const std::filesystem::path& file, std::vector<uint8_t>& rgba, int& width, int& height);
ImageStats analyseRgba(const std::vector<uint8_t>& rgba, int width, int height);
// Mean colour of a rectangle (pixels, origin top left) of an RGBA image.
Vec3 meanColour(const std::vector<uint8_t>& rgba, int width, int x0, int y0, int x1, int y1);

}  // namespace engine::testing
