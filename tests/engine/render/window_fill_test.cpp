// A 3D view rendered below the window's size is scaled over the whole
// window, and the interface is laid out for the window's drawable size and
// drawn over all of it: windowed, in fullscreen, back in a window, after a
// resize. A shown window under Xvfb (`xvfb-run -a`, where no window manager
// runs); skipped without a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "engine/render/camera.h"
#include "engine/render/gl/gl.h"
#include "gl_fixture.h"
#include "test_scene.h"

namespace engine {
// Sizes read as 1280x1024 in failure messages.
static void PrintTo(const Resolution& r, std::ostream* os) { *os << r.width << "x" << r.height; }
}  // namespace engine

namespace engine::testing {
namespace {

constexpr int kBadge = 48;     // pixels: side of the top-right interface element
constexpr int kPatch = 12;     // pixels: side of a sampled corner patch
constexpr float kTolerance = 4.0f;  // per channel, of 255

const Vec3 kBadgeColour{255, 0, 255};

// Stands in for the interface layer (engine/ui links apart from this test):
// a system after the renderer that lays a badge out at the top-right corner
// of the window as the platform reports it, the size the interface is given,
// and draws it on the window framebuffer.
class TopRightBadge : public System {
 public:
  TopRightBadge(Platform& platform, Renderer& renderer) : platform_(platform), renderer_(renderer) {}
  void render(World&) override {
    const Resolution s = platform_.windowSize();
    glBindFramebuffer(GL_FRAMEBUFFER, renderer_.overlayTarget().framebuffer);
    glEnable(GL_SCISSOR_TEST);
    glScissor(s.width - kBadge, s.height - kBadge, kBadge, kBadge);  // GL's origin: bottom left
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!leave_scissor_on) glDisable(GL_SCISSOR_TEST);
  }
  // Later code may leave any GL state behind (see renderer.h).
  bool leave_scissor_on = false;

 private:
  Platform& platform_;
  Renderer& renderer_;
};

class WindowFill : public GlTest {
 protected:
  WindowFill() {
    hidden_ = false;
    width_ = 640;
    height_ = 360;
  }
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    camera_ = addCamera(*world_, {0, 2, -10}, {0, 0, 0})->getComponent<Camera>();
    camera_->clear = CameraClear::Color;
    badge_ = &world_->addSystem<TopRightBadge>(*platform_, *renderer_);
  }
  // Frames as the game's loop runs them, each one presented.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      frame();
      platform_->present();
    }
  }
  // The screenshot is `window` pixels, the 3D view's colour in three
  // corners and the badge in the fourth, with the 3D view right beside it.
  void expectFilled(const std::string& name, Resolution window, const Color& background) {
    const Vec3 bg = Vec3(background.r, background.g, background.b) * 255.0f;
    const auto file = shotDir() / ("test_window_fill_" + name + ".png");
    std::string error;
    ASSERT_TRUE(screenshot(*world_, file, &error)) << error;
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(loadPng(file, px, w, h));
    ASSERT_EQ(w, window.width);
    ASSERT_EQ(h, window.height);
    const Resolution scene = renderer_->stats().scene_size;
    EXPECT_LT(scene.width, w) << "the 3D view should render below the window's size";
    EXPECT_LT(scene.height, h);
    struct Patch {
      const char* where;
      int x, y;  // top left, image pixels
      Vec3 colour;
    };
    const int right = w - kPatch - 2, bottom = h - kPatch - 2;
    for (const Patch& p : {Patch{"top left", 2, 2, bg}, Patch{"bottom left", 2, bottom, bg},
                           Patch{"bottom right", right, bottom, bg},
                           Patch{"top right (badge)", right, 2, kBadgeColour},
                           Patch{"left of the badge", w - kBadge - kPatch - 4, 2, bg},
                           Patch{"below the badge", right, kBadge + 4, bg}}) {
      const Vec3 c = meanColour(px, w, p.x, p.y, p.x + kPatch, p.y + kPatch);
      EXPECT_NEAR(c.r, p.colour.r, kTolerance) << p.where << " in " << file;
      EXPECT_NEAR(c.g, p.colour.g, kTolerance) << p.where << " in " << file;
      EXPECT_NEAR(c.b, p.colour.b, kTolerance) << p.where << " in " << file;
    }
  }

  Camera* camera_ = nullptr;
  TopRightBadge* badge_ = nullptr;
};

TEST_F(WindowFill, ASmallerRenderResolutionFillsTheWindowAndTheInterfaceReachesItsCorners) {
  SDL_Rect display{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0) << SDL_GetError();
  const Resolution screen{display.w, display.h};
  const Resolution windowed{width_, height_};
  struct Step {
    const char* name;
    std::function<void()> act;
    Resolution window;  // expected drawable size afterwards
    Color background;   // a new colour each step: a stale frame cannot pass
  };
  const Step steps[] = {
      {"windowed", [&] { platform_->applyResolution({320, 180}, false); }, windowed, {0.9f, 0.5f, 0.1f}},
      {"fullscreen",
       [&] { platform_->applyResolution({screen.width / 2, screen.height / 2}, true); },
       screen, {0.1f, 0.6f, 0.8f}},
      {"fullscreen_scissor_left_on", [&] { badge_->leave_scissor_on = true; }, screen, {0.2f, 0.8f, 0.3f}},
      {"back_to_windowed", [&] { platform_->applyResolution({320, 180}, false); }, windowed,
       {0.7f, 0.7f, 0.2f}},
      {"resized", [&] { SDL_SetWindowSize(platform_->window(), 800, 450); }, {800, 450}, {0.5f, 0.3f, 0.7f}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    camera_->background = s.background;
    frames(3);
    EXPECT_EQ(platform_->drawableSize(), s.window);
    expectFilled(s.name, s.window, s.background);
  }
}

}  // namespace
}  // namespace engine::testing
