// Multisampling of the 3D view: a slanted edge of a flat, evenly lit square
// on black shows in-between shades along the edge with samples, and only the
// two colours without. Under Xvfb (`xvfb-run -a`); skipped without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/render/camera.h"
#include "engine/render/gl/gl.h"
#include "engine/render/mesh_renderer.h"
#include "gl_fixture.h"
#include "test_scene.h"

namespace engine::testing {
namespace {

// Shades of one frame, by luminance relative to the square's inside.
struct EdgeShades {
  double inside = 0;   // luminance of the square's centre, 0..255
  int background = 0;  // pixels within 8 % of black
  int square = 0;      // pixels within 8 % of the inside
  int between = 0;     // pixels from 20 % to 80 % of the way
  int other = 0;       // the rest
};

class Msaa : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    // Orthographic, straight at a 4 m square turned 20 degrees about the
    // view axis: its four edges cross the pixel grid at a slant. No sun, so
    // the face is lit by the even ambient light alone (no highlight).
    Object* cam = addCamera(*world_, {0, 0, -5}, {0, 0, 0});
    auto* c = cam->getComponent<Camera>();
    c->orthographic = true;
    c->orthographic_size = 5.0f;
    c->clear = CameraClear::Color;
    c->background = {0, 0, 0, 1};
    Object* square = world_->createObject("Square");
    square->setLocalScale({4.0f, 4.0f, 0.1f});
    square->setEulerAngles({0, 0, 20});
    auto* r = square->addComponent<MeshRenderer>();
    r->setMesh("box");
    Material white;
    white.emissive = {0.8f, 0.8f, 0.8f, 1};
    r->materials = {white};
  }

  EdgeShades shades() {
    std::vector<uint8_t> px;
    Resolution size;
    EdgeShades s;
    if (!renderer_->readWindow(px, size)) {
      ADD_FAILURE() << "no read-back";
      return s;
    }
    auto lum = [&](int x, int y) {
      const uint8_t* p = &px[(size_t(y) * size.width + x) * 4];
      return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
    };
    s.inside = lum(size.width / 2, size.height / 2);
    if (s.inside < 40) {
      ADD_FAILURE() << "the square is not drawn (centre luminance " << s.inside << ")";
      return s;
    }
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) {
        const double t = lum(x, y) / s.inside;
        if (t < 0.08) {
          ++s.background;
        } else if (std::abs(t - 1.0) < 0.08) {
          ++s.square;
        } else if (t > 0.2 && t < 0.8) {
          ++s.between;
        } else {
          ++s.other;
        }
      }
    return s;
  }
};

TEST_F(Msaa, SlantedEdgesShadeSmoothlyWithSamplesAndStepWithout) {
  // The square's outline: 4 sides of 4 m at 27 px/m (270 px for 10 m), about
  // 430 edge pixels. Four samples give most of them a shade in between.
  struct Case {
    int samples;
    bool smooth;
  };
  const Case cases[] = {{0, false}, {4, true}, {1, false}, {2, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE("samples " + std::to_string(k.samples));
    renderer_->setMsaaSamples(k.samples);
    frame();
    const EdgeShades s = shades();
    EXPECT_EQ(renderer_->stats().msaa_samples, std::max(1, k.samples));
    EXPECT_GT(s.background, 0);
    EXPECT_GT(s.square, 10000) << "the square covers about 108 x 108 px";
    if (k.smooth) {
      EXPECT_GT(s.between, 150) << "edge pixels take in-between shades";
    } else {
      EXPECT_EQ(s.between + s.other, 0) << "without samples every pixel is black or the square";
    }
  }
}

TEST_F(Msaa, AskingMoreThanTheGpuOffersClampsAndStillDraws) {
  GLint max_samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  renderer_->setMsaaSamples(1024);
  frame();
  EXPECT_GE(renderer_->stats().msaa_samples, 2);
  EXPECT_LE(renderer_->stats().msaa_samples, std::max(1, max_samples));
  EXPECT_GT(shades().between, 150);
}

TEST_F(Msaa, TargetIsRebuiltAfterALostContextAndAtANewRenderSize) {
  frame();
  ASSERT_EQ(renderer_->stats().msaa_samples, 4) << "4x is the default";
  // The context survives here, but the renderer must not use a name it was
  // told is gone: everything is made anew on the next frame.
  renderer_->contextLost();
  frame();
  EXPECT_EQ(renderer_->stats().msaa_samples, 4);
  EXPECT_GT(shades().between, 150);
  // A render resolution below the window: resolved, then scaled up.
  platform_->applyResolution({width_ / 2, height_ / 2}, false);
  frame();
  EXPECT_EQ(renderer_->stats().scene_size, (Resolution{width_ / 2, height_ / 2}));
  EXPECT_EQ(renderer_->stats().msaa_samples, 4);
  const EdgeShades s = shades();
  EXPECT_GT(s.square, 10000);
  EXPECT_GT(s.between, 150);
}

}  // namespace
}  // namespace engine::testing
