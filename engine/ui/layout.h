#pragma once
// Layout passes over the interface trees of a world: every active root
// canvas, in drawing order, with the screen rect of each object below it.
#include <optional>
#include <vector>

#include "engine/ui/canvas.h"
#include "engine/ui/geometry.h"
#include "engine/ui/ui_rect.h"

namespace engine {
class World;
class Object;
}  // namespace engine

namespace engine::ui {

// The window size the interface lays out for: the UiSystem's (see
// UiSystem::screenSize) or, without one, the application's display.
Vec2 screenSize(World& world);
// That size with the bands kept clear along its edges (UiSystem::screen).
Screen screenOf(World& world);

// One object of an interface tree as laid out this pass.
struct UiElement {
  Object* object = nullptr;
  const Canvas* canvas = nullptr;  // its root canvas
  Frame frame;                     // canvas space
  Rect rect;                       // screen pixels
  CanvasMapping mapping;           // of its canvas
};

// Every active object below every active root canvas (the canvas objects
// included), canvases by sort order (ties: the order they were made), each
// tree parent before children, siblings in order: the drawing order.
// Pointers are hit in reverse.
std::vector<UiElement> collectElements(World& world, const Screen& screen);

// The canvas whose tree holds `object` (the top-most one), or null.
const Canvas* rootCanvasOf(const Object& object);

// Frame of one object, computed up from its root canvas; nullopt outside any canvas.
struct ObjectLayout {
  Frame frame;
  CanvasMapping mapping;
};
std::optional<ObjectLayout> layoutOf(const Object& object, const Screen& screen);

// Screen rect (window pixels, origin top-left) of an element right now, for
// tests and scripts that click real coordinates. Empty outside a canvas.
Rect screenRect(const UiRect& rect);
Rect screenRect(const Object& object);

// The object of the top-most active raycast target graphic at `p` (window
// pixels), or null.
Object* pointAt(World& world, Vec2 p);
inline Object* pointAt(World& world, float x, float y) { return pointAt(world, Vec2{x, y}); }

// Top-most raycast target of a pass at `p`.
const UiElement* hitTest(const std::vector<UiElement>& elements, Vec2 p);

}  // namespace engine::ui
