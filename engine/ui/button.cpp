/*
 * Turns pointer ids into button events and a tint. Two lists hold the pointers over the button and
 * the pointers pressing it; an event fires only when a list gains its first entry or loses its
 * last, and scene handlers run before C++ listeners. updateVisual reads the same lists to pick a
 * goal colour and moves the shown tint toward it.
 */
#include "engine/ui/button.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/registry.h"

namespace engine::ui {
namespace {

bool removeId(std::vector<int>& ids, int id) {
  auto it = std::find(ids.begin(), ids.end(), id);
  if (it == ids.end()) return false;
  ids.erase(it);
  return true;
}

Color lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

}  // namespace

// A pointer already listed is ignored, so each id appears once and a single exit is enough to
// remove it.
void Button::enter(int pointer) {
  if (!interactable() || std::find(hovering_.begin(), hovering_.end(), pointer) != hovering_.end())
    return;
  hovering_.push_back(pointer);
  if (hovering_.size() == 1) fire(ButtonEvent::Enter, on_enter, "on_enter");
}

void Button::exit(int pointer) {
  // Removal comes before the interactable test, so a button switched off under a pointer still
  // forgets it, though no exit event fires.
  if (!removeId(hovering_, pointer)) return;
  if (hovering_.empty() && interactable()) fire(ButtonEvent::Exit, on_exit, "on_exit");
}

void Button::down(int pointer) {
  if (!interactable() || std::find(pressing_.begin(), pressing_.end(), pointer) != pressing_.end())
    return;
  pressing_.push_back(pointer);
  if (pressing_.size() == 1) fire(ButtonEvent::Down, on_down, "on_down");
}

void Button::up(int pointer, bool over) {
  // A pointer that went down elsewhere is not listed, so its release gives neither an up nor a
  // click.
  if (!removeId(pressing_, pointer)) return;
  // With two fingers down, the first release stops here; only the last one's `over` decides the
  // click.
  if (!pressing_.empty() || !interactable()) return;
  fire(ButtonEvent::Up, on_up, "on_up");
  // An up handler may have switched the button off: then it does not click.
  if (over && interactable()) fire(ButtonEvent::Click, on_click, "on_click");
}

void Button::fire(ButtonEvent event, const HandlerList& handlers, const char* name) {
  invokeHandlers(handlers, *this, name);
  // Copied: a listener may add listeners.
  const auto listeners = listeners_[size_t(event)];
  for (const Listener& l : listeners)
    if (l) l();
}

void Button::addListener(ButtonEvent event, Listener listener) {
  listeners_[size_t(event)].push_back(std::move(listener));
}

Graphic* Button::targetGraphic() const {
  if (Graphic* g = target_graphic.get()) return g;
  return object().getComponent<Graphic>();
}

void Button::updateVisual(float unscaled_dt) {
  Color goal = normal_color;
  if (!is_interactable)
    goal = disabled_color;
  else if (pressed())
    goal = pressed_color;
  else if (hovered() || mouse_over_)
    goal = highlighted_color;
  // The first update jumps to the goal instead of fading from white, and a zero duration never
  // reaches the division below.
  if (!tint_started_ || fade_duration <= 0.0f) {
    shown_tint_ = goal;
    tint_started_ = true;
  } else {
    // Each step covers a share of the remaining distance: 0.016 s with a 0.08 s fade moves 20% of
    // the way. The cap keeps a long frame from overshooting the goal.
    shown_tint_ = lerp(shown_tint_, goal, std::min(1.0f, unscaled_dt / fade_duration));
  }
  if (Graphic* g = targetGraphic()) g->setTint(shown_tint_);
}

void Button::onDisable() {
  // Pointers held on a hidden button are forgotten without events, so a
  // panel shown again starts clean.
  hovering_.clear();
  pressing_.clear();
  mouse_over_ = false;
}

}  // namespace engine::ui

namespace engine {
ENGINE_REGISTER_AS(ui::Button, "Button", UiButton) {
  t.field("interactable", &ui::Button::is_interactable);
  t.field("target_graphic", &ui::Button::target_graphic);
  t.field("normal_color", &ui::Button::normal_color);
  t.field("highlighted_color", &ui::Button::highlighted_color);
  t.field("pressed_color", &ui::Button::pressed_color);
  t.field("disabled_color", &ui::Button::disabled_color);
  t.field("fade_duration", &ui::Button::fade_duration);
  t.field("on_click", &ui::Button::on_click);
  t.field("on_down", &ui::Button::on_down);
  t.field("on_up", &ui::Button::on_up);
  t.field("on_enter", &ui::Button::on_enter);
  t.field("on_exit", &ui::Button::on_exit);
}
}  // namespace engine
