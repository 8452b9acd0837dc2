// The app installs every engine module from one list, and a lost GL context
// reported by the platform reaches the modules that hold GL objects through
// the one handler the list sets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/anim/anim_library.h"
#include "engine/app/modules.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/headless_platform.h"
#include "engine/render/render.h"
#include "engine/services/advertising.h"
#include "engine/ui/ui.h"

namespace engine {
namespace {

// A window platform without a window: what the modules see of one.
class WindowStandIn : public Platform {
 public:
  bool headless() const override { return false; }
  bool pumpEvents(World&) override { return true; }
  Resolution windowSize() const override { return {640, 360}; }
  Resolution renderResolution() const override { return {320, 180}; }
  double now() const override { return 0.0; }
  void loseContext() { notifyContextLost(); }
};

WorldOptions options() {
  WorldOptions o;
  o.assets_dir = STREETHEAT_ASSETS_DIR;
  return o;
}

TEST(Modules, OneListInLayerOrder) {
  std::vector<std::string> names;
  for (const ModuleInstaller& m : engineModules()) names.push_back(m.name);
  // The interface after the renderer (it draws over the 3D view), the
  // services after the interface (their test advertisements are interface
  // objects).
  EXPECT_EQ(names, (std::vector<std::string>{"physics", "nav", "anim", "render", "audio", "ui", "services"}));
}

TEST(Modules, AHeadlessRunHasEveryModuleButTheRenderer) {
  Log::setEcho(false);
  HeadlessPlatform platform({1280, 720});
  World world(options());
  installModules(world, platform);
  EXPECT_NE(world.system<PhysicsWorld>(), nullptr);
  EXPECT_NE(world.system<NavSystem>(), nullptr);
  EXPECT_NE(world.system<anim::AnimLibrary>(), nullptr);
  EXPECT_EQ(world.system<Renderer>(), nullptr);
  EXPECT_FALSE(world.app().screenshot) << "no screenshots without a renderer";
  EXPECT_NE(world.system<AudioSystem>(), nullptr);
  ASSERT_NE(world.system<ui::UiSystem>(), nullptr);
  EXPECT_EQ(world.system<ui::UiSystem>()->screenSize(world), Vec2(1280, 720));
  EXPECT_NE(world.system<services::Advertising>(), nullptr);
  EXPECT_TRUE(platform.hasContextLostHandler());
  platform.setContextLostHandler({});
}

TEST(Modules, AWindowRunFollowsThePlatformAndHearsOfALostContextOnce) {
  Log::setEcho(false);
  ::setenv("STREETHEAT_AUDIO_DEVICE", "null", 1);  // no sound device in tests
  WindowStandIn platform;
  World world(options());
  installModules(world, platform);
  Renderer* renderer = world.system<Renderer>();
  ASSERT_NE(renderer, nullptr);
  EXPECT_TRUE(renderer->usesGl());
  EXPECT_EQ(renderer->viewSize().window, (Resolution{640, 360}));
  EXPECT_EQ(renderer->viewSize().render, (Resolution{320, 180}));
  EXPECT_TRUE(world.app().screenshot);
  EXPECT_EQ(world.system<ui::UiSystem>()->screenSize(world), Vec2(640, 360));

  Log::clear();
  platform.loseContext();
  size_t heard = 0;
  for (const LogLine& line : Log::lines()) heard += line.text.find("GL context lost") != std::string::npos;
  EXPECT_EQ(heard, 1u) << "the renderer is told once, by the one handler";
  platform.setContextLostHandler({});
  ::unsetenv("STREETHEAT_AUDIO_DEVICE");
}

}  // namespace
}  // namespace engine
