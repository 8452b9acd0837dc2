#pragma once
// Slider: a value between min_value and max_value set by dragging along it.
// The value maps to the track (the parent rect of `handle_rect`, else that
// of `fill_rect`, else the slider's own rect): the fill is stretched from the
// track's start to the value and the handle is placed at it.
//
// setValue() reports a change to on_value_changed at once; a value written
// straight into `value` by a behaviour is clamped and reported at the next
// interface pass (before the frame's pointers, and after the late updates).
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/ui/enum_codec.h"
#include "engine/ui/handler.h"
#include "engine/ui/pointer_handler.h"
#include "engine/ui/ui_rect.h"

namespace engine::ui {

enum class SliderDirection : uint8_t { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Behaviour, public PointerHandler {
 public:
  // --- scene data ---------------------------------------------------------
  float value = 0.0f;
  float min_value = 0.0f;
  float max_value = 1.0f;
  bool whole_numbers = false;     // values are rounded to integers
  bool is_interactable = true;    // "interactable" in scene data
  SliderDirection direction = SliderDirection::LeftToRight;
  Handle<UiRect> fill_rect;       // optional
  Handle<UiRect> handle_rect;     // optional
  HandlerList on_value_changed;   // handlers without "arg" get the value (float)

  // --- use ----------------------------------------------------------------
  void setValue(float v);               // clamps, rounds, reports a change
  void setValueWithoutNotify(float v);  // clamps, rounds, reports nothing
  float normalizedValue() const;        // 0..1 along the track
  void setNormalizedValue(float t) { setValue(min_value + (max_value - min_value) * t); }
  // Clamps a value written straight into `value`, reports it when it
  // changed, and places the fill and the handle.
  void sync();
  float clampValue(float v) const;
  void addListener(std::function<void(float)> listener);

  // --- PointerHandler -----------------------------------------------------
  void onPointerDown(const PointerEvent& e) override;
  void onDrag(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;
  float dragThreshold() const override { return 0.0f; }

  void onCreate() override;
  void onDisable() override { dragging_pointer_.reset(); }

 private:
  void report();
  void setFromPointer(Vec2 position);
  Object* track() const;

  float reported_ = std::numeric_limits<float>::quiet_NaN();
  std::optional<int> dragging_pointer_;
  std::vector<std::function<void(float)>> listeners_;
};

}  // namespace engine::ui

namespace engine {
template <>
struct FieldCodec<ui::SliderDirection> {
  static const char* typeName() { return "slider direction"; }
  static bool read(FieldReader in, ui::SliderDirection& v, LoadContext& ctx);
  static void write(ui::SliderDirection v, FieldWriter out);
};
}  // namespace engine
