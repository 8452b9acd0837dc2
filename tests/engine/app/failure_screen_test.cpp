// The message a player gets when the scene flow cannot go on: it replaces the
// scene, speaks the system language, and quits on a touch after a short
// grace (the touch already on the screen does not count).
#include <gtest/gtest.h>

#include <string>

#include "engine/app/failure_screen.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"

namespace engine {
namespace {

class FailureScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    installUi(world);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      world.input().beginFrame();
      world.frame(1.0f / 60.0f);
    }
  }
  std::string text(const char* name) {
    Object* o = world.find(name);
    return o && o->getComponent<ui::Text>() ? o->getComponent<ui::Text>()->text : "";
  }
  World world;
};

TEST_F(FailureScreenTest, ReplacesTheSceneInTheSystemLanguage) {
  struct Case {
    const char* language;
    const char* title;
    const char* hint;
  };
  for (const Case c : {Case{"English", "SOMETHING WENT WRONG", "TOUCH THE SCREEN TO QUIT"},
                       Case{"Portuguese", "ALGO DEU ERRADO", "TOQUE NA TELA PARA SAIR"}}) {
    world.app().setSystemLanguage(c.language);
    ASSERT_TRUE(showFailureScreen(world)) << c.language;
    EXPECT_EQ(text("Title"), c.title);
    EXPECT_EQ(text("Hint"), c.hint);
  }
}

TEST_F(FailureScreenTest, QuitsOnATouchOnlyAfterTheGrace) {
  ASSERT_TRUE(showFailureScreen(world));
  world.input().beginFrame();
  world.input().pointerDown(1, {100, 100});
  world.input().pointerUp(1, {100, 100});
  world.frame(1.0f / 60.0f);
  EXPECT_FALSE(world.app().quitRequested()) << "the touch that was on the screen counted";
  frames(30);  // past the grace
  world.time().timeScale = 0.0f;  // a paused game still answers
  world.input().beginFrame();
  world.input().pointerDown(2, {300, 200});
  world.frame(1.0f / 60.0f);
  EXPECT_FALSE(world.app().quitRequested()) << "quit on the finger going down";
  world.input().beginFrame();
  world.input().pointerUp(2, {300, 200});
  world.frame(1.0f / 60.0f);
  EXPECT_TRUE(world.app().quitRequested());
}

TEST_F(FailureScreenTest, AKeyQuitsToo) {
  ASSERT_TRUE(showFailureScreen(world));
  frames(30);
  world.input().beginFrame();
  world.input().setKey(Key::Space, true);
  world.frame(1.0f / 60.0f);
  EXPECT_TRUE(world.app().quitRequested());
}

}  // namespace
}  // namespace engine
