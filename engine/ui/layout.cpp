/*
 * Turns canvas trees into frames and screen rects, in two ways: a full pass lists the elements of
 * all root canvases, while a single object's frame is worked out along its chain of parents. Both
 * apply childFrame from the canvas's root frame downwards. Hit testing walks a full pass
 * backwards, so its result depends on the list being in drawing order.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <optional>

#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {
namespace {

// Adds the object before recursing, so parents precede children. An inactive child drops its whole
// subtree, and a nested canvas's objects still carry the root canvas and its mapping.
void collectTree(Object& object, const Frame& frame, const Canvas& canvas,
                 const CanvasMapping& mapping, std::vector<UiElement>& out) {
  out.push_back({&object, &canvas, frame, mapping.toScreen(frame), mapping});
  for (Object* child : object.children()) {
    if (!child->activeInHierarchy()) continue;
    collectTree(*child, childFrame(frame, *child, child->getComponent<UiRect>()), canvas, mapping,
                out);
  }
}

}  // namespace

Vec2 screenSize(World& world) {
  if (const UiSystem* ui = world.system<UiSystem>()) return ui->screenSize(world);
  const Resolution r = world.app().display();
  return {float(r.width), float(r.height)};
}

Screen screenOf(World& world) {
  if (const UiSystem* ui = world.system<UiSystem>()) return ui->screen(world);
  return Screen(screenSize(world));
}

const Canvas* rootCanvasOf(const Object& object) {
  const Canvas* found = nullptr;
  // The walk does not stop at the first canvas: a later find overwrites an earlier one, so the
  // outermost wins.
  for (const Object* o = &object; o; o = o->parent())
    if (const Canvas* c = o->getComponent<Canvas>()) found = c;
  return found;
}

std::vector<UiElement> collectElements(World& world, const Screen& screen) {
  std::vector<Canvas*> canvases;
  for (Canvas* c : world.findObjectsOfType<Canvas>())
    if (c->isRoot()) canvases.push_back(c);
  // The sort must be stable, or canvases with equal sort_order could swap places.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sort_order < b->sort_order; });
  std::vector<UiElement> out;
  for (Canvas* c : canvases) {
    // An empty area (no band reserved) lays out nothing: none of its tree
    // is drawn or hit.
    const Rect area = c->areaRect(screen);
    if (area.w <= 0.0f || area.h <= 0.0f) continue;
    collectTree(c->object(), c->rootFrame(screen), *c, c->mapping(screen), out);
  }
  return out;
}

std::optional<ObjectLayout> layoutOf(const Object& object, const Screen& screen) {
  const Canvas* canvas = rootCanvasOf(object);
  if (!canvas) return std::nullopt;
  std::vector<const Object*> chain;  // below the canvas object, down to `object`
  // Starting at the canvas object itself leaves the chain empty, and the result is the root frame.
  // Unlike collectElements, nothing here checks whether objects are active or the area is empty.
  for (const Object* o = &object; o != canvas->gameObject(); o = o->parent()) chain.push_back(o);
  Frame frame = canvas->rootFrame(screen);
  // Reversed because each frame needs its parent's first.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    frame = childFrame(frame, **it, (*it)->getComponent<UiRect>());
  return ObjectLayout{frame, canvas->mapping(screen)};
}

Rect screenRect(const Object& object) {
  const auto l = layoutOf(object, screenOf(object.world()));
  return l ? l->mapping.toScreen(l->frame) : Rect{};
}

Rect screenRect(const UiRect& rect) { return screenRect(rect.object()); }

const UiElement* hitTest(const std::vector<UiElement>& elements, Vec2 p) {
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    // Activity is tested again because an object may have been deactivated since the list was
    // built.
    if (!it->rect.contains(p) || !it->object->activeInHierarchy()) continue;
    for (const auto& c : it->object->components()) {
      const auto* g = dynamic_cast<const Graphic*>(c.get());
      // Returns a pointer into the caller's vector, valid only while that vector is unchanged.
      // Objects without a suitable graphic let the search go on to those beneath.
      if (g && g->raycast_target && g->isActiveAndEnabled()) return &*it;
    }
  }
  return nullptr;
}

Object* pointAt(World& world, Vec2 p) {
  const auto elements = collectElements(world, screenOf(world));
  const UiElement* e = hitTest(elements, p);
  return e ? e->object : nullptr;
}

}  // namespace engine::ui
