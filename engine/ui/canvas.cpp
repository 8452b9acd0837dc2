#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/core/registry.h"

namespace engine::ui {

float Canvas::scaleFactor(Vec2 screen) const {
  if (!scale_with_screen) return 1.0f;
  const Vec2 ref = glm::max(reference_resolution, Vec2(1.0f));
  if (screen.x <= 0.0f || screen.y <= 0.0f) return 1.0f;
  const float match = std::clamp(match_width_or_height, 0.0f, 1.0f);
  // Blending the logarithms keeps the result symmetric: a screen twice as
  // wide and half as tall as the reference gets factor 1 at match 0.5.
  const float log_w = std::log2(screen.x / ref.x);
  const float log_h = std::log2(screen.y / ref.y);
  return std::exp2(log_w + (log_h - log_w) * match);
}

Frame Canvas::rootFrame(Vec2 screen) const {
  const float f = scaleFactor(screen);
  return Frame{Vec2(0.0f), Vec2(1.0f), screen / f};
}

bool Canvas::isRoot() const {
  for (const Object* o = object().parent(); o; o = o->parent())
    if (o->getComponent<Canvas>()) return false;
  return true;
}

}  // namespace engine::ui

namespace engine {
ENGINE_REGISTER_AS(ui::Canvas, "Canvas", UiCanvas) {
  t.field("reference_resolution", &ui::Canvas::reference_resolution);
  t.field("match_width_or_height", &ui::Canvas::match_width_or_height);
  t.field("scale_with_screen", &ui::Canvas::scale_with_screen);
  t.field("sort_order", &ui::Canvas::sort_order);
}
}  // namespace engine
