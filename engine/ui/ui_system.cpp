#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/draw_builder.h"
#include "engine/ui/slider.h"

namespace engine::ui {

Vec2 UiSystem::screenSize(World& world) const {
  if (screen_override_) return *screen_override_;
  if (screen_source_) {
    const Vec2 s = screen_source_();
    if (s.x > 0 && s.y > 0) return s;
  }
  const Resolution r = world.app().display();
  return {float(r.width), float(r.height)};
}

void UiSystem::syncElements(World& world, float unscaled_dt) {
  for (const UiElement& e : collectElements(world, screenSize(world))) {
    for (const auto& c : e.object->components()) {
      if (!c->isActiveAndEnabled()) continue;
      if (auto* s = dynamic_cast<Slider*>(c.get()))
        s->sync();
      else if (auto* b = dynamic_cast<Button*>(c.get()); b && unscaled_dt >= 0.0f)
        b->updateVisual(unscaled_dt);
    }
  }
}

void UiSystem::beginFrame(World& world) {
  // Values written since the last pass first, so a drag starts from them.
  syncElements(world, -1.0f);
  const Vec2 screen = screenSize(world);
  Input& input = world.input();
  const auto& pointers = input.pointers();
  events_.process(world, pointers, screen, collectElements(world, screen));

  // The desktop mouse highlights what it is over while no button is held;
  // a phone has no mouse, so nothing is highlighted until one moves.
  const Vec2 mouse = input.mousePosition();
  if (mouse != last_mouse_ || input.mouseDelta() != Vec2(0.0f)) mouse_seen_ = true;
  last_mouse_ = mouse;
  const bool mouse_held = std::any_of(pointers.begin(), pointers.end(),
                                      [](const Pointer& p) { return p.id == kMousePointer; });
  std::optional<Vec2> hover;
  if (mouse_seen_ && !mouse_held) hover = mouse;
  events_.hover(world, hover, collectElements(world, screen));
}

void UiSystem::afterLateUpdate(World& world) {
  syncElements(world, world.time().unscaledDeltaTime);
}

const DrawList& UiSystem::buildDrawList(World& world) {
  draw_list_.clear();
  DrawBuilder builder(draw_list_, atlas_);
  builder.build(collectElements(world, screenSize(world)));
  return draw_list_;
}

void UiSystem::render(World& world) {
  if (!drawing_enabled_ || !GlRenderer::contextCurrent()) return;
  buildDrawList(world);
  renderer_.draw(draw_list_, atlas_, screenSize(world));
}

void UiSystem::sceneUnloading(World& world) { events_.sceneUnloading(world); }

void UiSystem::applicationPause(World&, bool paused) {
  if (paused) events_.cancelAll();
}

}  // namespace engine::ui
