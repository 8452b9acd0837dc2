// SDL events into world input and the application pause. Needs a display
// for the video subsystem (run under xvfb-run -a); skipped without one.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/registry.h"
#include "gl_fixture.h"

namespace engine::testing {
namespace {

// Feeds hand-made SDL events to the platform and checks what reaches the world's Input and its
// application state. The events go straight into handleEvent(), not through SDL's queue, so each
// test controls their order exactly. Input works in frames: beginFrame() closes the previous
// frame's presses, releases and pointer phases, and the events fed after it belong to the new one.
// The probe below records pause callbacks in order, and a second fixture repeats the pointer
// checks with the mouse acting as a finger.
class PauseProbe : public Behaviour {
 public:
  void onApplicationPause(bool paused) override { calls.push_back(paused); }
  std::vector<bool> calls;
};

class Platform : public GlTest {
 protected:
  // The event is zeroed first, so its repeat count is 0 and it passes as a real press; the repeat
  // test sets that field itself.
  SDL_Event key(SDL_Scancode sc, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    return e;
  }
  SDL_Event window(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    return e;
  }
  // SDL gives finger positions as fractions of the window, 0 to 1, unlike the mouse, whose
  // positions are in window coordinates.
  SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  // The which field stays 0 and so differs from SDL_TOUCH_MOUSEID; the platform takes the event as
  // coming from a real mouse.
  SDL_Event mouseButton(bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
  }
  // Returns what handleEvent() returns: false means the run should end.
  bool feed(const SDL_Event& e) { return platform_->handleEvent(*world_, e); }
  Input& input() { return world_->input(); }
};

TEST_F(Platform, KeysMapToEngineKeys) {
  struct Case {
    SDL_Scancode sc;
    Key key;
  };
  // Two scancodes lead to Escape: the keyboard's own key and the Android back button.
  for (const Case c : {Case{SDL_SCANCODE_W, Key::W}, Case{SDL_SCANCODE_0, Key::Num0}, Case{SDL_SCANCODE_9, Key::Num9},
                       Case{SDL_SCANCODE_F2, Key::F2}, Case{SDL_SCANCODE_ESCAPE, Key::Escape},
                       Case{SDL_SCANCODE_AC_BACK, Key::Escape}, Case{SDL_SCANCODE_LSHIFT, Key::LeftShift},
                       Case{SDL_SCANCODE_TAB, Key::Tab}, Case{SDL_SCANCODE_LEFT, Key::Left}}) {
    input().beginFrame();
    feed(key(c.sc, true));
    EXPECT_TRUE(input().getKey(c.key)) << keyName(c.key);
    EXPECT_TRUE(input().getKeyDown(c.key)) << keyName(c.key);
    // Without a new frame here the press and the release would fall into the same one, and the up
    // edge could not be checked on its own.
    input().beginFrame();
    feed(key(c.sc, false));
    EXPECT_FALSE(input().getKey(c.key)) << keyName(c.key);
    EXPECT_TRUE(input().getKeyUp(c.key)) << keyName(c.key);
  }
  // X has not been pressed before, so if the repeat counted as a press, getKey() would report it
  // as held.
  SDL_Event repeat = key(SDL_SCANCODE_X, true);
  repeat.key.repeat = 1;
  input().beginFrame();
  feed(repeat);
  EXPECT_FALSE(input().getKey(Key::X)) << "key repeats are not presses";
}

TEST_F(Platform, LeftMouseButtonIsThePointerWhileHeld) {
  input().beginFrame();
  feed(mouseButton(true, 100, 50));
  ASSERT_EQ(input().pointers().size(), 1u);
  EXPECT_EQ(input().pointers()[0].id, kMousePointer);
  EXPECT_EQ(input().pointers()[0].phase, PointerPhase::Began);
  EXPECT_TRUE(input().mouseButton(0));
  input().beginFrame();
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 120;
  move.motion.y = 60;
  feed(move);
  ASSERT_EQ(input().pointers().size(), 1u);
  EXPECT_EQ(input().pointers()[0].phase, PointerPhase::Moved);
  // From x = 100 to x = 120, so the delta is positive.
  EXPECT_GT(input().pointers()[0].delta.x, 0.0f);
  input().beginFrame();
  feed(mouseButton(false, 120, 60));
  // A released pointer stays in the list for the rest of its frame, so the game can see it end;
  // the next beginFrame() removes it.
  EXPECT_EQ(input().pointers()[0].phase, PointerPhase::Ended);
  input().beginFrame();
  feed(move);
  EXPECT_TRUE(input().pointers().empty()) << "moving without the button is no pointer";
  EXPECT_FALSE(input().mouseButton(0));
}

TEST_F(Platform, TouchesArePointersNumberedFromZeroWithoutMouseEvents) {
  input().beginFrame();
  // SDL's finger ids are arbitrary. The engine hands out its own by arrival: 9001 becomes 0 and 42
  // becomes 1.
  feed(finger(SDL_FINGERDOWN, 9001, 0.25f, 0.5f));
  feed(finger(SDL_FINGERDOWN, 42, 0.75f, 0.5f));
  ASSERT_EQ(input().pointers().size(), 2u);
  EXPECT_EQ(input().pointers()[0].id, 0);
  EXPECT_EQ(input().pointers()[1].id, 1);
  const Resolution d = platform_->drawableSize();
  // The fraction is scaled to drawable pixels, with half a pixel of tolerance for rounding.
  EXPECT_NEAR(input().pointers()[0].position.x, 0.25f * d.width, 0.5f);
  EXPECT_NEAR(input().pointers()[0].position.y, 0.5f * d.height, 0.5f);
  EXPECT_FALSE(input().mouseButton(0));
  // A touch that SDL also reports as a mouse is taken once, as a touch.
  SDL_Event synthetic = mouseButton(true, 10, 10);
  synthetic.button.which = SDL_TOUCH_MOUSEID;
  feed(synthetic);
  EXPECT_EQ(input().pointers().size(), 2u);
  // The first finger lifts; a new finger takes the free id 0.
  input().beginFrame();
  feed(finger(SDL_FINGERUP, 9001, 0.25f, 0.5f));
  // The lifted finger leaves the list here and its id becomes free. The new finger then gets id 0
  // but is appended after the one still held, hence the order 1, 0 below.
  input().beginFrame();
  feed(finger(SDL_FINGERDOWN, 7, 0.1f, 0.1f));
  std::vector<int> ids;
  for (const Pointer& p : input().pointers()) ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<int>{1, 0}));
}

// --mobile: the mouse is one finger. Its left button is a touch pointer (the
// first free finger id, shared with real fingers), and nothing of the mouse
// itself reaches the game: no buttons, no hover position, no wheel.
class MobilePlatform : public Platform {
 protected:
  // gtest runs the constructor before SetUp(), so the flag is already in place when the fixture is
  // set up.
  MobilePlatform() { mouse_as_finger_ = true; }
};

TEST_F(MobilePlatform, TheMouseIsOneFingerAndNoMouse) {
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 120;
  move.motion.y = 60;
  input().beginFrame();
  feed(move);
  EXPECT_TRUE(input().pointers().empty()) << "a finger in the air is nothing";
  EXPECT_EQ(input().mousePosition(), Vec2(0.0f)) << "no hover position";
  feed(mouseButton(true, 100, 50));
  ASSERT_EQ(input().pointers().size(), 1u);
  EXPECT_EQ(input().pointers()[0].id, 0) << "a touch id, not kMousePointer";
  EXPECT_EQ(input().pointers()[0].phase, PointerPhase::Began);
  EXPECT_FALSE(input().mouseButton(0));
  // A real finger comes down beside it: the next id.
  feed(finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
  ASSERT_EQ(input().pointers().size(), 2u);
  EXPECT_EQ(input().pointers()[1].id, 1);
  input().beginFrame();
  // The same motion event as before, but now the button is down, so it drags the pointer from
  // (100, 50) to (120, 60).
  feed(move);
  EXPECT_EQ(input().pointers()[0].phase, PointerPhase::Moved);
  EXPECT_GT(input().pointers()[0].delta.x, 0.0f);
  // The other button and the wheel have no counterpart on a touch screen and must leave no trace
  // in the input.
  SDL_Event right = mouseButton(true, 10, 10);
  right.button.button = SDL_BUTTON_RIGHT;
  feed(right);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.preciseY = 2.0f;
  feed(wheel);
  EXPECT_FALSE(input().mouseButton(1));
  EXPECT_EQ(input().mouseWheel(), 0.0f);
  input().beginFrame();
  feed(mouseButton(false, 120, 60));
  EXPECT_EQ(input().pointers()[0].phase, PointerPhase::Ended);
  // Lifted, the mouse's id is free again for the next press.
  input().beginFrame();
  input().beginFrame();
  feed(mouseButton(true, 30, 30));
  // The real finger is still down with id 1, so the new press need not be first in the list; it is
  // searched for by id and phase.
  bool zero_again = false;
  for (const Pointer& p : input().pointers()) zero_again |= p.id == 0 && p.phase == PointerPhase::Began;
  EXPECT_TRUE(zero_again);
}

TEST_F(Platform, FocusLossPausesAndReleasesEverything) {
  auto* probe = world_->createObject("Probe")->addComponent<PauseProbe>();
  input().beginFrame();
  feed(key(SDL_SCANCODE_W, true));
  feed(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
  feed(window(SDL_WINDOWEVENT_FOCUS_LOST));
  // No release was fed for W: losing the focus must let go of it, since the key-up may go to
  // another window and never arrive here.
  EXPECT_FALSE(input().getKey(Key::W));
  EXPECT_TRUE(world_->app().paused());
  feed(window(SDL_WINDOWEVENT_MINIMIZED));  // already paused: no second call
  SDL_Event bg{};
  bg.type = SDL_APP_WILLENTERBACKGROUND;
  feed(bg);
  // Pauses are not counted: one focus gain resumes after three events that each asked for a pause.
  feed(window(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_FALSE(world_->app().paused());
  EXPECT_EQ(probe->calls, (std::vector<bool>{true, false}));
}

TEST_F(Platform, QuitAndCloseEndTheRun) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_FALSE(feed(quit));
  EXPECT_FALSE(feed(window(SDL_WINDOWEVENT_CLOSE)));
  // Other window events keep the run going.
  EXPECT_TRUE(feed(window(SDL_WINDOWEVENT_EXPOSED)));
}

TEST_F(Platform, GamepadSticksAndButtons) {
  SDL_Event axis{};
  axis.type = SDL_CONTROLLERAXISMOTION;
  axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
  // SDL's stick axis grows downwards, so up is negative; the engine turns it round and reports +1.
  axis.caxis.value = -32767;  // pushed up
  feed(axis);
  EXPECT_FLOAT_EQ(input().gamepadAxis(1), 1.0f);
  // 1500 of 32767 is about 5 % of the way. The axis must drop to exactly 0 and not keep the 1 from
  // before.
  axis.caxis.value = 1500;  // inside the dead zone
  feed(axis);
  EXPECT_FLOAT_EQ(input().gamepadAxis(1), 0.0f);
  axis.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
  axis.caxis.value = 32767;
  feed(axis);
  EXPECT_FLOAT_EQ(input().gamepadAxis(5), 1.0f);
  SDL_Event button{};
  button.type = SDL_CONTROLLERBUTTONDOWN;
  button.cbutton.button = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
  input().beginFrame();
  feed(button);
  // The d-pad is reported as the arrow keys, so game code that reads keys works with a pad too.
  EXPECT_TRUE(input().getKey(Key::Left));
}

TEST_F(Platform, ResolutionRequestsSetTheRenderSize) {
  // A size of 0 x 0 stands for no request.
  EXPECT_EQ(platform_->renderResolution(), (Resolution{0, 0})) << "until asked, the window's";
  platform_->applyResolution({320, 180}, false);
  EXPECT_EQ(platform_->renderResolution(), (Resolution{320, 180}));
  EXPECT_FALSE(platform_->fullscreen()) << "a hidden test window never goes fullscreen";
  EXPECT_EQ(platform_->windowSize(), platform_->drawableSize());
  platform_->setFrameRateTarget(30);
  EXPECT_EQ(platform_->frameRateTarget(), 30);
  const double t0 = platform_->now();
  platform_->present();
  platform_->present();
  // Only checks that the clock does not run backwards across two presents; the pace of 30 frames a
  // second is not measured.
  EXPECT_GE(platform_->now(), t0);
}

}  // namespace
}  // namespace engine::testing
