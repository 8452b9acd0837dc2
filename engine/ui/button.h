#pragma once
// Button: the interface's pressable element. It reports press (down),
// release (up; a click when released over it), and pointer enter and leave,
// to handlers bound by name in scene data and to C++ listeners, and tints its
// graphic on hover and press (in unscaled time, so it works while paused).
//
// Several fingers at once count as one: enter when the first pointer comes
// over it, exit when the last one leaves; down on the first press, up (and
// click, when that last one is released over it) when the last press ends.
// A finger that goes down elsewhere and slides onto it only enters it: the
// on-screen pedals bind their press to on_enter and their release to on_exit.
//
// Scripts and tests drive it through engine::Pressable; those calls act as
// one more pointer.
#include <array>

#include "engine/core/behaviour.h"
#include "engine/core/pressable.h"
#include "engine/ui/graphic.h"
#include "engine/ui/handler.h"
#include "engine/ui/pointer_handler.h"

namespace engine::ui {

enum class ButtonEvent : uint8_t { Enter, Exit, Down, Up, Click };

class Button : public Behaviour, public Pressable, public PointerHandler {
 public:
  // The pointer id the Pressable calls act as.
  static constexpr int kScriptPointer = -1000;

  // --- scene data ---------------------------------------------------------
  // Scene data says "interactable"; the name is taken by Pressable's query.
  bool is_interactable = true;
  Handle<Graphic> target_graphic;  // tinted; the graphic on this object when unset
  Color normal_color{1.0f, 1.0f, 1.0f, 1.0f};
  Color highlighted_color{0.9f, 0.9f, 0.9f, 1.0f};
  Color pressed_color{0.72f, 0.72f, 0.72f, 1.0f};
  Color disabled_color{0.78f, 0.78f, 0.78f, 0.5f};
  float fade_duration = 0.08f;  // s of unscaled time
  HandlerList on_click, on_down, on_up, on_enter, on_exit;

  // --- engine::Pressable --------------------------------------------------
  void pointerEnter() override { enter(kScriptPointer); }
  void pointerExit() override { exit(kScriptPointer); }
  void pointerDown() override { down(kScriptPointer); }
  void pointerUp() override { up(kScriptPointer, true); }  // released over it: a click
  bool interactable() const override { return is_interactable && isActiveAndEnabled(); }

  // --- PointerHandler -----------------------------------------------------
  void onPointerEnter(const PointerEvent& e) override { enter(e.pointer_id); }
  void onPointerExit(const PointerEvent& e) override { exit(e.pointer_id); }
  void onPointerDown(const PointerEvent& e) override { down(e.pointer_id); }
  void onPointerUp(const PointerEvent& e) override { up(e.pointer_id, e.over && !e.cancelled); }

  // --- state and listeners --------------------------------------------------
  bool hovered() const { return !hovering_.empty(); }
  bool pressed() const { return !pressing_.empty(); }
  void addListener(ButtonEvent event, Listener listener);
  // Listeners added from code (the scene data's handlers are the lists above).
  size_t listenerCount() const {
    size_t n = 0;
    for (const auto& l : listeners_) n += l.size();
    return n;
  }
  // The desktop mouse over it without a button held: highlight only, no events.
  void setMouseOver(bool over) { mouse_over_ = over; }
  // Moves the tint toward the colour of the current state.
  void updateVisual(float unscaled_dt);
  Graphic* targetGraphic() const;

  void onDisable() override;

 private:
  void enter(int pointer);
  void exit(int pointer);
  void down(int pointer);
  void up(int pointer, bool over);
  void fire(ButtonEvent event, const HandlerList& handlers, const char* name);

  std::vector<int> hovering_;  // pointers over it
  std::vector<int> pressing_;  // pointers that went down on it
  bool mouse_over_ = false;
  std::array<std::vector<Listener>, 5> listeners_;
  Color shown_tint_{1.0f, 1.0f, 1.0f, 1.0f};
  bool tint_started_ = false;
};

}  // namespace engine::ui
