// Hit testing and the pointer event sequences of buttons: taps, slides,
// several fingers, cancelled pointers, scripts through Pressable.
#include "ui_fixture.h"

namespace uitest {
namespace {

using Journal = std::vector<std::string>;

class EventsTest : public UiTest {
 protected:
  // Returns the events recorded so far and empties the journal, so each check sees only what
  // happened since the one before.
  Journal take() {
    Journal j = journal();
    journal().clear();
    return j;
  }
};

TEST_F(EventsTest, HitsGoToTheTopMostRaycastTarget) {
  Object* back = canvas("Back", 0);
  Object* front = canvas("Front", 5);
  Object* late_low = canvas("LateLow", -1);  // made last, sorted below both
  box("Panel", back, {0, 0}, {800, 600})->addComponent<ui::Image>();
  box("Over", back, {200, 0}, {200, 200})->addComponent<ui::Image>();      // later sibling
  box("Popup", front, {-200, 0}, {200, 200})->addComponent<ui::Image>();   // higher canvas
  box("Under", late_low, {0, 250}, {200, 200})->addComponent<ui::Image>(); // lowest canvas
  Object* label = box("Label", back, {200, 0}, {400, 400});
  label->addComponent<ui::Text>()->text = "no raycast";  // texts do not catch pointers
  // Lies over "Over" on the higher canvas, so it would win the hit at (200, 0) if inactive objects
  // took part.
  Object* hidden = box("Hidden", front, {200, 0}, {200, 200});
  hidden->addComponent<ui::Image>();
  hidden->setActive(false);
  // Lies over "Panel" on the higher canvas; with raycast_target off, the hit at (0, -200) must
  // pass through to the panel.
  Object* ghost = box("Ghost", front, {0, -200}, {100, 100});
  ghost->addComponent<ui::Image>()->raycast_target = false;

  struct Case {
    // pointAt takes screen positions with y down from the top left, so the loop converts: (200, 0)
    // becomes (872, 378) and (0, 330) becomes (672, 48).
    Vec2 at;  // canvas units from the centre, y up
    const char* expect;
  };
  // "Panel" reaches 300 above the centre and "Under" spans 150 to 350. At y = 330 only "Under" is
  // there; at 250 both are, and the panel wins by its canvas order. The point (600, 340) lies
  // outside every box.
  const Case cases[] = {
      {{200, 0}, "Over"},    {{0, 0}, "Panel"},  {{-200, 0}, "Popup"},
      {{0, -200}, "Panel"},  {{0, 330}, "Under"}, {{0, 250}, "Panel"},
      {{600, 340}, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expect ? k.expect : "nothing");
    // The reference screen is 1344 x 756 at factor 1.
    Object* hit = ui::pointAt(world, 672 + k.at.x, 378 - k.at.y);
    if (!k.expect) {
      EXPECT_EQ(hit, nullptr);
    } else {
      ASSERT_NE(hit, nullptr);
      EXPECT_EQ(hit->name(), k.expect);
    }
  }
}

TEST_F(EventsTest, ATapEntersPressesReleasesClicksAndLeaves) {
  Object* c = canvas();
  ui::Button* a = button("A", c, {0, 0}, {200, 100});
  tap(1, centerOf(a->gameObject()));
  // A lifted finger hovers over nothing, so the tap ends with an exit after the click.
  EXPECT_EQ(take(), (Journal{"A.enter", "A.down", "A.up", "A.click", "A.exit"}));
}

TEST_F(EventsTest, SlidingOffAndReleasingElsewhereDoesNotClick) {
  Object* c = canvas();
  ui::Button* a = button("A", c, {-200, 0}, {200, 100});
  ui::Button* b = button("B", c, {200, 0}, {200, 100});
  down(1, centerOf(a->gameObject()));
  move(1, {672, 378});  // between the two
  move(1, centerOf(b->gameObject()));
  up(1, centerOf(b->gameObject()));
  // The release goes to A, which took the press, although the finger is over B by then; B sees no
  // more than an enter and an exit. There is no click, because the release did not happen over A.
  EXPECT_EQ(take(), (Journal{"A.enter", "A.down", "A.exit", "B.enter", "A.up", "B.exit"}));
  // Coming back onto the pressed button before releasing still clicks.
  down(2, centerOf(a->gameObject()));
  // The press stays with A while the finger visits B, so coming back needs no second down.
  move(2, centerOf(b->gameObject()));
  move(2, centerOf(a->gameObject()));
  up(2, centerOf(a->gameObject()));
  EXPECT_EQ(take(), (Journal{"A.enter", "A.down", "A.exit", "B.enter", "B.exit", "A.enter", "A.up",
                             "A.click", "A.exit"}));
}

TEST_F(EventsTest, AHeldFingerSlidingOntoAButtonOnlyEntersIt) {
  // The on-screen pedals: entering is the press, leaving the release.
  Object* c = canvas();
  ui::Button* pedal = button("Accelerator", c, {400, -200}, {160, 220});
  down(1, {100, 600});  // on nothing
  move(1, centerOf(pedal->gameObject()));
  EXPECT_TRUE(pedal->hovered());
  // The finger went down on empty ground, so no button owns the press and sliding on cannot start
  // one.
  EXPECT_FALSE(pedal->pressed());
  move(1, centerOf(pedal->gameObject()) + Vec2{10, 5});  // moving on it changes nothing
  move(1, {100, 600});
  move(1, centerOf(pedal->gameObject()));
  up(1, centerOf(pedal->gameObject()));
  // The first exit comes from sliding away, the second from lifting the finger. Neither pass gives
  // a down, an up or a click.
  EXPECT_EQ(take(), (Journal{"Accelerator.enter", "Accelerator.exit", "Accelerator.enter",
                             "Accelerator.exit"}));
}

TEST_F(EventsTest, TwoFingersWorkIndependently) {
  // One finger holds the accelerator while the other steers.
  Object* c = canvas();
  ui::Button* gas = button("Gas", c, {500, -200}, {160, 220});
  ui::Button* left = button("Left", c, {-550, -220}, {140, 140});
  ui::Button* right = button("Right", c, {-380, -220}, {140, 140});
  down(1, centerOf(gas->gameObject()));
  down(2, centerOf(left->gameObject()));
  move(2, centerOf(right->gameObject()));  // slides from left to right steering
  // Finger 2 is lifted first in the callback, yet the events of finger 1 are expected first:
  // within a frame the pointers are not handled in the order of their lifts.
  frame([&](engine::Input& in) {           // both lift in one frame
    in.pointerUp(2, centerOf(right->gameObject()));
    in.pointerUp(1, centerOf(gas->gameObject()));
  });
  // Finger 2 pressed Left and was lifted over Right, so the up goes to Left, the exit to Right,
  // and neither is clicked.
  EXPECT_EQ(take(), (Journal{"Gas.enter", "Gas.down", "Left.enter", "Left.down", "Left.exit",
                             "Right.enter", "Gas.up", "Gas.click", "Gas.exit", "Left.up",
                             "Right.exit"}));
}

TEST_F(EventsTest, TwoFingersOnOneButtonCountAsOnePress) {
  Object* c = canvas();
  ui::Button* a = button("A", c, {0, 0}, {300, 200});
  const Vec2 at = centerOf(a->gameObject());
  down(1, at - Vec2{40, 0});
  down(2, at + Vec2{40, 0});
  up(1, at - Vec2{40, 0});
  // The second finger still holds the button, so lifting the first must not release it.
  EXPECT_TRUE(a->pressed());
  up(2, at + Vec2{40, 0});
  // One event of each kind for two fingers: the second down and the first lift leave no trace in
  // the journal.
  EXPECT_EQ(take(), (Journal{"A.enter", "A.down", "A.up", "A.click", "A.exit"}));
}

TEST_F(EventsTest, FocusLossCancelsHeldPointersWithoutAClick) {
  Object* c = canvas();
  ui::Button* a = button("A", c, {0, 0}, {200, 100});
  down(1, centerOf(a->gameObject()));
  // No frame runs before the check, so the held pointer is ended within this call. The button gets
  // its up and exit and is not left pressed, but there is no click, as the player did not lift the
  // finger.
  world.applicationPause(true);
  EXPECT_EQ(take(), (Journal{"A.enter", "A.down", "A.up", "A.exit"}));
  // The app then reports the finger lifted: nothing more happens.
  world.applicationPause(false);
  up(1, centerOf(a->gameObject()));
  EXPECT_EQ(take(), Journal{});
}

TEST_F(EventsTest, AReleaseAndPressInOneFrameStillClicks) {
  Object* c = canvas();
  ui::Button* a = button("A", c, {0, 0}, {200, 100});
  // Both inputs arrive before the frame handles either. Code that looked only at which pointers
  // are down at that moment would miss the tap.
  frame([&](engine::Input& in) {
    in.pointerDown(7, centerOf(a->gameObject()));
    in.pointerUp(7, centerOf(a->gameObject()));
  });
  frame();
  EXPECT_EQ(take(), (Journal{"A.enter", "A.down", "A.up", "A.click", "A.exit"}));
}

TEST_F(EventsTest, ButtonsThatAreNotInteractableIgnorePointersButStillBlockThem) {
  Object* c = canvas();
  ui::Button* below = button("Below", c, {0, 0}, {300, 300});
  ui::Button* off = button("Off", c, {0, 0}, {200, 200});
  off->is_interactable = false;
  // Both buttons are centred on the same spot with Off on top. The empty journal shows that the
  // tap neither works Off nor falls through to Below.
  tap(1, centerOf(off->gameObject()));
  EXPECT_EQ(take(), Journal{});
  EXPECT_FALSE(off->interactable());
  off->is_interactable = true;
  tap(1, centerOf(off->gameObject()));
  EXPECT_EQ(take(), (Journal{"Off.enter", "Off.down", "Off.up", "Off.click", "Off.exit"}));
  (void)below;
}

TEST_F(EventsTest, PointersWorkWhileGameTimeIsStopped) {
  Object* c = canvas();
  ui::Button* a = button("Continue", c, {0, 0}, {200, 100});
  // A time scale of 0 stops game time, so the tap can only work if pointer handling does not wait
  // for it to advance.
  world.time().timeScale = 0.0f;
  tap(1, centerOf(a->gameObject()));
  EXPECT_EQ(take(), (Journal{"Continue.enter", "Continue.down", "Continue.up", "Continue.click",
                             "Continue.exit"}));
}

TEST_F(EventsTest, ScriptsPressThroughPressableLikeAPointer) {
  Object* c = canvas();
  ui::Button* a = button("A", c, {0, 0}, {200, 100});
  // Fetched by the engine interface and not as a ui::Button, so a script can press things without
  // knowing the UI classes.
  auto* p = a->gameObject()->getComponent<engine::Pressable>();
  ASSERT_NE(p, nullptr);
  p->pointerEnter();
  p->pointerDown();
  p->pointerUp();
  p->pointerExit();
  // No frame was run, so the events are delivered within the calls themselves.
  EXPECT_EQ(take(), (Journal{"A.enter", "A.down", "A.up", "A.click", "A.exit"}));
  a->gameObject()->setActive(false);
  // is_interactable was not touched: being inactive is enough to make the button refuse presses,
  // and the calls below are ignored.
  EXPECT_FALSE(p->interactable());
  p->pointerDown();
  p->pointerUp();
  EXPECT_EQ(take(), Journal{});
}

TEST_F(EventsTest, HidingAPressedButtonForgetsItsPointers) {
  Object* c = canvas();
  ui::Button* a = button("A", c, {0, 0}, {200, 100});
  down(1, centerOf(a->gameObject()));
  a->gameObject()->setActive(false);
  up(1, centerOf(a->gameObject()));
  a->gameObject()->setActive(true);
  // The finger was lifted while the button was hidden, so a press remembered from before could
  // never end; hiding therefore has to clear it.
  EXPECT_FALSE(a->pressed());
  EXPECT_FALSE(a->hovered());
  // The journal stops at the down: hiding drops the state silently, unlike a focus loss, which
  // sends an up and an exit.
  EXPECT_EQ(take(), (Journal{"A.enter", "A.down"}));
}

TEST_F(EventsTest, AChildGraphicDeliversToTheButtonAbove) {
  Object* c = canvas();
  ui::Button* a = button("A", c, {0, 0}, {300, 120});
  // The icon lies fully inside the button: it spans -140 to -60 across, and the button -150 to
  // 150. Its own image therefore catches the tap, and the events have to travel up to the parent
  // button.
  Object* icon = box("Icon", a->gameObject(), {-100, 0}, {80, 80});
  icon->addComponent<ui::Image>()->picture = "play";
  tap(1, centerOf(icon));
  EXPECT_EQ(take(), (Journal{"A.enter", "A.down", "A.up", "A.click", "A.exit"}));
}

TEST_F(EventsTest, TheTintFollowsHoverAndPressInUnscaledTime) {
  Object* c = canvas();
  ui::Button* a = button("A", c, {0, 0}, {200, 100});
  a->fade_duration = 0.0f;  // no fade: the state's colour at once
  auto* image = a->gameObject()->getComponent<ui::Image>();
  // Game time stands still for the whole test, so each colour change below happens without any of
  // it passing.
  world.time().timeScale = 0.0f;
  frame();
  EXPECT_EQ(image->tint(), a->normal_color);
  down(1, centerOf(a->gameObject()));
  EXPECT_EQ(image->tint(), a->pressed_color);
  up(1, centerOf(a->gameObject()));
  // Back to normal and not highlighted, since a lifted finger leaves no hover behind; a resting
  // mouse does, as the next step shows.
  EXPECT_EQ(image->tint(), a->normal_color);
  // The desktop mouse without a button held only highlights.
  frame([&](engine::Input& in) { in.setMouse(centerOf(a->gameObject()), {false, false, false}); });
  EXPECT_EQ(image->tint(), a->highlighted_color);
  a->is_interactable = false;
  frame();
  EXPECT_EQ(image->tint(), a->disabled_color);
  // Only the tap is recorded: the resting mouse changed the colour but sent no enter.
  EXPECT_EQ(take(), (Journal{"A.enter", "A.down", "A.up", "A.click", "A.exit"}));
}

TEST_F(EventsTest, TheMouseButtonIsAPointerToo) {
  Object* c = canvas();
  ui::Button* a = button("A", c, {0, 0}, {200, 100});
  const Vec2 at = centerOf(a->gameObject());
  // The mouse button uses the same calls as a finger, with its own pointer id, and gives the same
  // sequence, including the exit after the release.
  down(engine::kMousePointer, at);
  up(engine::kMousePointer, at);
  EXPECT_EQ(take(), (Journal{"A.enter", "A.down", "A.up", "A.click", "A.exit"}));
}

}  // namespace
}  // namespace uitest
