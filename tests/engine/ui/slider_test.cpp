// Sliders: dragging along the track, clamping and rounding, reporting changes.
#include <cmath>
#include <limits>

#include "ui_fixture.h"

namespace uitest {
namespace {

class SliderTest : public UiTest {
 protected:
  // 400 x 40 in the middle of the reference screen: x from 472 to 872.
  ui::Slider* slider(float min, float max, bool whole) {
    Object* o = box("Volume", canvas(), {0, 0}, {400, 40});
    o->addComponent<ui::Image>();
    auto* s = o->addComponent<ui::Slider>();
    s->min_value = min;
    s->max_value = max;
    s->whole_numbers = whole;
    // Starting at the minimum means a later drag to that end is a change only if the value has
    // moved in between.
    s->value = min;
    ui::UiHandler h;
    h.self_target = false;
    h.target = recorder()->gameObject();
    h.method = "Value";  // no arg: the slider's value is passed
    s->on_value_changed.push_back(h);
    return s;
  }
  // t is the fraction along the track, and y 378 is the middle of the 756 high screen. 0.26 gives
  // x 576; a t outside 0..1 gives a point beyond the ends.
  static Vec2 along(float t) { return {472 + 400 * t, 378}; }
  // What the listener heard, in order. The recorder hears the same changes through
  // on_value_changed, so a test can check both routes.
  std::vector<float> reported;
  void watch(ui::Slider* s) {
    s->addListener([this](float v) { reported.push_back(v); });
  }
};

TEST_F(SliderTest, DraggingSetsRoundedValuesAndClampsAtTheEnds) {
  ui::Slider* s = slider(0, 10, true);
  watch(s);
  down(1, along(0.26f));  // 2.6
  EXPECT_EQ(s->value, 3.0f);
  move(1, along(0.74f));  // 7.4
  EXPECT_EQ(s->value, 7.0f);
  move(1, along(0.76f));  // still 7.6 -> 8
  move(1, along(1.5f));   // past the right end
  EXPECT_EQ(s->value, 10.0f);
  // (100 - 472) / 400 is -0.93, which clamps to 0.
  move(1, {100, 40});     // far off the left end and above it: still dragging
  EXPECT_EQ(s->value, 0.0f);
  up(1, {100, 40});
  move(2, along(0.5f));   // another pointer that never went down on it
  // Pointer 2 would have added a 5 had its move been accepted. The 8 from the drag to 0.76 is
  // checked only here.
  EXPECT_EQ(reported, (std::vector<float>{3, 7, 8, 10, 0}));
  EXPECT_EQ(recorder()->last_value, 0.0f);
  EXPECT_EQ(journal().size(), 5u);
}

TEST_F(SliderTest, ASecondFingerDoesNotTakeOverADrag) {
  ui::Slider* s = slider(0, 1, false);
  down(1, along(0.2f));
  // This press lands on the same slider at 0.9, but the value must stay with the finger that came
  // first.
  down(2, along(0.9f));
  EXPECT_NEAR(s->value, 0.2f, 1e-5f);
  move(2, along(0.8f));
  EXPECT_NEAR(s->value, 0.2f, 1e-5f);
  move(1, along(0.4f));
  EXPECT_NEAR(s->value, 0.4f, 1e-5f);
}

TEST_F(SliderTest, ValuesWrittenByBehavioursAreClampedAndReportedOnce) {
  struct Case {
    float min, max;
    bool whole;
    float written, expect;
  };
  // With whole numbers on, 0.6 rounds to 1 and 3.4 to 3, both inside 0.5..3.5. NaN ends up at the
  // minimum.
  const Case cases[] = {
      {0, 10, false, 42, 10},   {0, 10, false, -3, 0},    {0.5f, 2, false, 1.25f, 1.25f},
      {0.5f, 3.5f, true, 0.6f, 1}, {0.5f, 3.5f, true, 3.4f, 3}, {0, 1, false, std::nanf(""), 0},
      {2, 0, false, 5, 2},      // min above max: the range is still [0, 2]
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.written);
    if (Object* old = world.find("Canvas")) world.destroy(old);
    frame();
    ui::Slider* s = slider(k.min, k.max, k.whole);
    // Lets the new slider settle before its value is noted and the listener attached. A start of
    // 0.5 with whole numbers on may itself be adjusted, and that must not count as a report.
    frame();
    const float before = s->value;
    watch(s);
    reported.clear();
    s->value = k.written;
    frame();
    // The second frame would show up a change that is reported again.
    frame();
    EXPECT_EQ(s->value, k.expect);
    // A write that ends where the value already was reports nothing: -3 clamps back to the
    // starting 0.
    EXPECT_EQ(reported.size(), k.expect != before ? 1u : 0u);
  }
}

TEST_F(SliderTest, SetValueReportsAtOnceAndWithoutNotifyDoesNot) {
  ui::Slider* s = slider(0, 100, true);
  watch(s);
  s->setValue(33.4f);
  EXPECT_EQ(reported, std::vector<float>{33});
  s->setValue(33.2f);  // same after rounding: no change
  // The frame after this proves that the silent write is not picked up later as a change either.
  s->setValueWithoutNotify(80);
  frame();
  EXPECT_EQ(s->value, 80.0f);
  EXPECT_EQ(reported, std::vector<float>{33});
}

TEST_F(SliderTest, FillAndHandleFollowTheValueInEachDirection) {
  struct Case {
    ui::SliderDirection direction;
    int axis;
    float fill_min, fill_max, handle;
  };
  // The value 2 in 0..8 is a quarter of the range. Reversed directions measure from the far end,
  // so the fill spans 0.75..1 and the handle sits at 0.75. Axis 0 is x and axis 1 is y, with
  // anchors growing upwards.
  const Case cases[] = {
      {ui::SliderDirection::LeftToRight, 0, 0.0f, 0.25f, 0.25f},
      {ui::SliderDirection::RightToLeft, 0, 0.75f, 1.0f, 0.75f},
      {ui::SliderDirection::BottomToTop, 1, 0.0f, 0.25f, 0.25f},
      {ui::SliderDirection::TopToBottom, 1, 0.75f, 1.0f, 0.75f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.direction));
    if (Object* old = world.find("Canvas")) world.destroy(old);
    frame();
    ui::Slider* s = slider(0, 8, false);
    Object* area = element("Area", s->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
    s->fill_rect = element("Fill", area, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0})->getComponent<ui::UiRect>();
    // Its anchors start at the left edge for x and span the full height for y; the slider is
    // expected to move both anchors of its axis together.
    s->handle_rect = element("Handle", area, {0, 0}, {0, 1}, {0.5f, 0.5f}, {30, 0})->getComponent<ui::UiRect>();
    s->direction = k.direction;
    s->value = 2;
    frame();
    const ui::UiRect* fill = s->fill_rect.get();
    const ui::UiRect* handle = s->handle_rect.get();
    EXPECT_FLOAT_EQ(fill->anchor_min[k.axis], k.fill_min);
    EXPECT_FLOAT_EQ(fill->anchor_max[k.axis], k.fill_max);
    EXPECT_FLOAT_EQ(handle->anchor_min[k.axis], k.handle);
    EXPECT_FLOAT_EQ(handle->anchor_max[k.axis], k.handle);
  }
}

TEST_F(SliderTest, ADragOnAVerticalSliderReadsFromTheBottom) {
  Object* o = box("Tall", canvas(), {0, 0}, {40, 400});  // y from 178 to 578
  o->addComponent<ui::Image>();
  auto* s = o->addComponent<ui::Slider>();
  s->direction = ui::SliderDirection::BottomToTop;
  // Screen y grows downwards, so 100 px above the bottom at 578 is 100 / 400 = 0.25.
  down(1, {672, 578 - 100});
  EXPECT_NEAR(s->value, 0.25f, 1e-5f);
  s->direction = ui::SliderDirection::TopToBottom;
  // The same drag goes on after the direction is switched. 100 px below the top now reads 0.25;
  // measured from the bottom, this point would give 0.75.
  move(1, {672, 178 + 100});
  EXPECT_NEAR(s->value, 0.25f, 1e-5f);
}

}  // namespace
}  // namespace uitest
