/*
 * Computes an element's rectangle from its anchors, pivot and size together with its object's
 * local position and scale. childFrame() goes one level down, from a parent's frame to a child's,
 * so parents must be worked out first.
 */
#include "engine/ui/ui_rect.h"

#include "engine/core/object.h"
#include "engine/core/registry.h"

namespace engine::ui {

Vec2 UiRect::anchoredPosition() const {
  const Vec3 p = object().localPosition();
  return {p.x, p.y};
}

void UiRect::setAnchoredPosition(Vec2 p) {
  const Vec3 old = object().localPosition();
  // Keeps z, which layout does not use.
  object().setLocalPosition({p.x, p.y, old.z});
}

void UiRect::set(Vec2 anchor_min_, Vec2 anchor_max_, Vec2 pivot_, Vec2 size_) {
  anchor_min = anchor_min_;
  anchor_max = anchor_max_;
  pivot = pivot_;
  size = size_;
}

Frame childFrame(const Frame& parent, const Object& object, const UiRect* rect) {
  // Without a UiRect the object stretches over its parent's rect.
  const Vec2 anchor_min = rect ? rect->anchor_min : Vec2(0.0f);
  const Vec2 anchor_max = rect ? rect->anchor_max : Vec2(1.0f);
  const Vec2 pivot = rect ? rect->pivot : Vec2(0.5f);
  const Vec2 size_delta = rect ? rect->size : Vec2(0.0f);

  const Vec3 lp = object.localPosition();
  const Vec3 ls = object.localScale();
  const Vec2 offset{lp.x, lp.y};
  const Vec2 scale{ls.x, ls.y};

  const Vec2 a0 = anchor_min * parent.size;
  const Vec2 a1 = anchor_max * parent.size;
  const Vec2 size = (a1 - a0) + size_delta;
  const Vec2 pivot_in_parent = a0 + (a1 - a0) * pivot + offset;
  // Scaling leaves the pivot in place: in a parent 200 wide, a centred element of size 100 at
  // offset 10 has its pivot at 110, so scale 1 starts at 60 and scale 2 at 10.
  const Vec2 origin_in_parent = pivot_in_parent - pivot * size * scale;
  // The size stays unscaled and the scale is accumulated separately, so children resolve their
  // anchors in unscaled units.
  return Frame{parent.origin + origin_in_parent * parent.scale, parent.scale * scale, size};
}

}  // namespace engine::ui

namespace engine {
ENGINE_REGISTER_AS(ui::UiRect, "UiRect", UiRect) {
  t.field("anchor_min", &ui::UiRect::anchor_min);
  t.field("anchor_max", &ui::UiRect::anchor_max);
  t.field("pivot", &ui::UiRect::pivot);
  t.field("size", &ui::UiRect::size);
}
}  // namespace engine
