/*
 * Works out how canvas units become pixels. areaRect picks the part of the screen to lay out in,
 * mapping derives the scale factor, and rootFrame divides the rect by that factor to give the
 * frame from which the layout starts. The rest binds the scene fields and the area names.
 */
#include "engine/ui/canvas.h"

#include <array>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/ui/enum_codec.h"

namespace engine::ui {
namespace {

// With a 1344 x 756 reference and match 0.5, a 2688 x 756 area has logarithms 1 and 0, so the
// factor is 2^0.5, about 1.41.
float scaleFor(Vec2 reference, float match, Vec2 size) {
  const Vec2 ref = glm::max(reference, Vec2(1.0f));
  // An empty area has no usable logarithm; 1 keeps the factor finite and non-zero, since rootFrame
  // divides by it.
  if (size.x <= 0.0f || size.y <= 0.0f) return 1.0f;
  match = std::clamp(match, 0.0f, 1.0f);
  // Blending the logarithms keeps the result symmetric: a screen twice as
  // wide and half as tall as the reference gets factor 1 at match 0.5.
  const float log_w = std::log2(size.x / ref.x);
  const float log_h = std::log2(size.y / ref.y);
  return std::exp2(log_w + (log_h - log_w) * match);
}

}  // namespace

float Canvas::scaleFactor(Vec2 size) const {
  if (!scale_with_screen) return 1.0f;
  return scaleFor(reference_resolution, match_width_or_height, size);
}

Rect Canvas::areaRect(const Screen& screen) const {
  switch (area) {
    case CanvasArea::Safe: return screen.layoutArea();
    case CanvasArea::Screen: return screen.whole();
    case CanvasArea::ReservedBand: return screen.reservedBand();
  }
  return screen.whole();
}

CanvasMapping Canvas::mapping(const Screen& screen) const {
  // Scaling the reserved band by its own small height would shrink its content, so it uses the
  // whole screen.
  const Vec2 basis = area == CanvasArea::Safe ? areaRect(screen).size() : screen.size;
  return {scaleFactor(basis), screen.size};
}

Frame Canvas::rootFrame(const Screen& screen) const {
  // Screen rects run y down, hence the flip: on a 1080 pixel high screen a rect ending at y 1000
  // starts 80 pixels up, which is 40 units at factor 2.
  const Rect r = areaRect(screen);
  const float f = mapping(screen).factor;
  // Canvas space has its origin at the screen's bottom-left, y up.
  return Frame{Vec2(r.x, screen.size.y - r.bottom()) / f, Vec2(1.0f), r.size() / f};
}

bool Canvas::isRoot() const {
  for (const Object* o = object().parent(); o; o = o->parent())
    if (o->getComponent<Canvas>()) return false;
  return true;
}

float interfaceUnitPixels(Vec2 screen) {
  return scaleFor({Canvas::kReferenceWidth, Canvas::kReferenceHeight}, Canvas::kDefaultMatch,
                  screen);
}

}  // namespace engine::ui

namespace engine {
namespace {
// Reading and writing share this table; a value left out would be written as an empty name, which
// reading rejects.
constexpr std::array<ui::EnumName<ui::CanvasArea>, 3> kCanvasAreas{{
    {ui::CanvasArea::Safe, "safe"},
    {ui::CanvasArea::Screen, "screen"},
    {ui::CanvasArea::ReservedBand, "reserved_band"},
}};
}  // namespace

// Only this file reads or writes the field, so the codec lives here.
template <>
struct FieldCodec<ui::CanvasArea> {
  static const char* typeName() { return "canvas area"; }
  static bool read(FieldReader in, ui::CanvasArea& v, LoadContext& ctx) {
    return ui::readEnum(in, v, ctx, kCanvasAreas);
  }
  static void write(ui::CanvasArea v, FieldWriter out) { out.string(ui::enumName(v, kCanvasAreas)); }
};

ENGINE_REGISTER_AS(ui::Canvas, "Canvas", UiCanvas) {
  t.field("reference_resolution", &ui::Canvas::reference_resolution);
  t.field("match_width_or_height", &ui::Canvas::match_width_or_height);
  t.field("scale_with_screen", &ui::Canvas::scale_with_screen);
  t.field("sort_order", &ui::Canvas::sort_order);
  t.field("area", &ui::Canvas::area);
}
}  // namespace engine
