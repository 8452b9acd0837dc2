/*
 * Runs the interface through each frame: pointer delivery first, slider and button upkeep after
 * the late updates, then drawing. elements_ holds the current layout and elements_taken_ says
 * whether afterLateUpdate() left one for drawing. beginFrame() uses its own layout and drops it,
 * since behaviours can still move objects before drawing.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/draw_builder.h"
#include "engine/ui/slider.h"

namespace engine::ui {

Vec2 UiSystem::screenSize(World& world) const {
  if (screen_override_) return *screen_override_;
  if (screen_source_) {
    const Vec2 s = screen_source_();
    // A source that reports an empty size is passed over in favour of the display size.
    if (s.x > 0 && s.y > 0) return s;
  }
  const Resolution r = world.app().display();
  return {float(r.width), float(r.height)};
}

Screen UiSystem::screen(World& world) const {
  const Vec2 size = screenSize(world);
  // Reserved bands are in interface units, whose pixel size depends on the screen size, so they
  // are converted at each call.
  return Screen(size, safe_insets_, reserved_units_ * interfaceUnitPixels(size));
}

void UiSystem::syncSliders(World& world) {
  for (Slider* s : world.findObjectsOfType<Slider>()) s->sync();
}

void UiSystem::beginFrame(World& world) {
  // Values written since the last pass first, so a drag starts from them.
  syncSliders(world);
  const Screen screen = this->screen(world);
  Input& input = world.input();
  const auto& pointers = input.pointers();
  elements_ = collectElements(world, screen);
  // Remembered so that the code below can tell whether processing delivered anything.
  const size_t delivered = events_.deliveries();
  events_.process(world, pointers, screen, elements_);

  // The desktop mouse highlights what it is over while no button is held;
  // a phone has no mouse, so nothing is highlighted until one moves.
  const Vec2 mouse = input.mousePosition();
  if (mouse != last_mouse_ || input.mouseDelta() != Vec2(0.0f)) mouse_seen_ = true;
  last_mouse_ = mouse;
  const bool mouse_held = std::any_of(pointers.begin(), pointers.end(),
                                      [](const Pointer& p) { return p.id == kMousePointer; });
  if (mouse_seen_ && !mouse_held) {
    // Handlers may have changed the interface, so hovering needs a new layout; without deliveries
    // the first one is reused.
    if (events_.deliveries() != delivered) elements_ = collectElements(world, screen);
    events_.hover(world, mouse, elements_);
  } else {
    events_.hover(world, std::nullopt, elements_);
  }
  elements_.clear();
}

void UiSystem::afterLateUpdate(World& world) {
  // Must precede the layout, because sync() moves the fill and handle anchors; otherwise they
  // would be drawn at their earlier place.
  syncSliders(world);
  const float dt = world.time().unscaledDeltaTime;
  for (Button* b : world.findObjectsOfType<Button>()) b->updateVisual(dt);
  // Taken here for render(): nothing but systems runs in between.
  elements_ = collectElements(world, screen(world));
  elements_taken_ = true;
}

const DrawList& UiSystem::buildDrawList(World& world) {
  if (!elements_taken_) elements_ = collectElements(world, screen(world));
  draw_list_.clear();
  DrawBuilder builder(draw_list_, atlas_);
  builder.build(elements_);
  elements_.clear();
  elements_taken_ = false;
  return draw_list_;
}

void UiSystem::render(World& world) {
  if (drawing_enabled_ && GlRenderer::contextCurrent()) {
    buildDrawList(world);
    // Uses the same screen size as the layout, so quads and viewport agree.
    renderer_.draw(draw_list_, atlas_, screenSize(world));
  }
  // Also needed when nothing was drawn, or a later buildDrawList() would take this frame's layout
  // for a current one.
  elements_.clear();
  elements_taken_ = false;
}

void UiSystem::sceneUnloading(World& world) { events_.sceneUnloading(world); }

void UiSystem::applicationPause(World&, bool paused) {
  if (paused) events_.cancelAll();
}

}  // namespace engine::ui
