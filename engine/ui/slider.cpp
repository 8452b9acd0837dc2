/*
 * Keeps a slider's value within its bounds, tells handlers when it changes, and converts between
 * pointer positions, values and the anchors of the fill and handle. setValue() and pointer input
 * clamp and report at once, while sync() does the same for a value written straight into the
 * field. Both compare with reported_, the last value announced or silently accepted, so one change
 * is reported once. The fill and handle are placed only in sync(), so a drag becomes visible at
 * the next pass.
 */
#include "engine/ui/slider.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/ui/layout.h"

namespace engine::ui {
namespace {
constexpr std::array<EnumName<SliderDirection>, 4> kDirections{{
    {SliderDirection::LeftToRight, "left_to_right"},
    {SliderDirection::RightToLeft, "right_to_left"},
    {SliderDirection::BottomToTop, "bottom_to_top"},
    {SliderDirection::TopToBottom, "top_to_bottom"},
}};

bool vertical(SliderDirection d) {
  return d == SliderDirection::BottomToTop || d == SliderDirection::TopToBottom;
}
// These directions start at the right or top edge, the high end of the y-up anchor axes, so their
// fractions are mirrored as 1 - t.
bool reversed(SliderDirection d) {
  return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom;
}
}  // namespace

float Slider::clampValue(float v) const {
  const float lo = std::min(min_value, max_value), hi = std::max(min_value, max_value);
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  // Rounding can leave the range, so the result is clamped again to the whole numbers inside it:
  // with bounds 0.4 and 5, a value of 0.4 rounds to 0 and is lifted to 1.
  if (whole_numbers) v = std::clamp(std::round(v), std::ceil(lo), std::floor(hi));
  return v;
}

void Slider::onCreate() {
  value = clampValue(value);
  reported_ = value;  // the value from scene data is the start, not a change
}

void Slider::setValueWithoutNotify(float v) {
  value = clampValue(v);
  reported_ = value;
}

void Slider::setValue(float v) {
  value = clampValue(v);
  report();
}

void Slider::report() {
  if (value == reported_) return;
  // Stored before the handlers run, so a handler that sets the same value again returns early
  // instead of recursing.
  reported_ = value;
  invokeHandlers(on_value_changed, *this, "on_value_changed", MessageArg(value));
  // Iterates over a copy because a listener may call addListener(), which can reallocate the
  // vector; one added here is first called at the next change.
  const auto listeners = listeners_;
  for (const auto& l : listeners)
    if (l) l(value);
}

void Slider::addListener(std::function<void(float)> listener) {
  listeners_.push_back(std::move(listener));
}

float Slider::normalizedValue() const {
  // The range keeps its sign, so swapped bounds work: min 10, max 0 and value 7.5 give -2.5 / -10
  // = 0.25.
  const float range = max_value - min_value;
  if (range == 0.0f) return 0.0f;
  return std::clamp((clampValue(value) - min_value) / range, 0.0f, 1.0f);
}

void Slider::sync() {
  value = clampValue(value);
  report();
  const float t = normalizedValue();
  const int axis = vertical(direction) ? 1 : 0;
  const bool rev = reversed(direction);
  if (UiRect* fill = fill_rect.get()) {
    // Only the sliding axis is written; the anchors across it keep their scene values. At t = 0.25
    // a reversed fill spans 0.75 to 1.
    fill->anchor_min[axis] = rev ? 1.0f - t : 0.0f;
    fill->anchor_max[axis] = rev ? 1.0f : t;
  }
  if (UiRect* handle = handle_rect.get()) {
    const float at = rev ? 1.0f - t : t;
    handle->anchor_min[axis] = at;
    handle->anchor_max[axis] = at;
  }
}

Object* Slider::track() const {
  if (UiRect* h = handle_rect.get(); h && h->object().parent()) return h->object().parent();
  if (UiRect* f = fill_rect.get(); f && f->object().parent()) return f->object().parent();
  return gameObject();
}

void Slider::setFromPointer(Vec2 position) {
  const Rect r = screenRect(*track());
  const bool v = vertical(direction);
  const float length = v ? r.h : r.w;
  // A collapsed track has no usable position and would divide by zero below.
  if (length <= 0.0f) return;
  // Screen y grows downward; the track's start is its bottom for vertical ones.
  float t = v ? (r.bottom() - position.y) / r.h : (position.x - r.x) / r.w;
  t = std::clamp(t, 0.0f, 1.0f);
  if (reversed(direction)) t = 1.0f - t;
  setNormalizedValue(t);
}

void Slider::onPointerDown(const PointerEvent& e) {
  // The first pointer to press owns the slider; further fingers are ignored until it is released
  // or the slider is disabled.
  if (!is_interactable || dragging_pointer_) return;
  dragging_pointer_ = e.pointer_id;
  setFromPointer(e.position);
}

void Slider::onDrag(const PointerEvent& e) {
  if (dragging_pointer_ == e.pointer_id && is_interactable) setFromPointer(e.position);
}

void Slider::onPointerUp(const PointerEvent& e) {
  // Released even when no longer interactable, or a slider switched off during a drag would refuse
  // later presses.
  if (dragging_pointer_ == e.pointer_id) dragging_pointer_.reset();
}

}  // namespace engine::ui

namespace engine {

bool FieldCodec<ui::SliderDirection>::read(FieldReader in, ui::SliderDirection& v,
                                           LoadContext& ctx) {
  const nlohmann::json& j = in.json();
  return ui::readEnum(j, v, ctx, ui::kDirections);
}

void FieldCodec<ui::SliderDirection>::write(ui::SliderDirection v, FieldWriter out) { out.string(ui::enumName(v, ui::kDirections)); }

ENGINE_REGISTER_AS(ui::Slider, "Slider", UiSlider) {
  t.field("value", &ui::Slider::value);
  t.field("min_value", &ui::Slider::min_value);
  t.field("max_value", &ui::Slider::max_value);
  t.field("whole_numbers", &ui::Slider::whole_numbers);
  t.field("interactable", &ui::Slider::is_interactable);
  t.field("direction", &ui::Slider::direction);
  t.field("fill_rect", &ui::Slider::fill_rect);
  t.field("handle_rect", &ui::Slider::handle_rect);
  t.field("on_value_changed", &ui::Slider::on_value_changed);
  t.method("SetValue", &ui::Slider::setValue);
}

}  // namespace engine
