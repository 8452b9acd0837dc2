/*
 * Walks the laid-out elements in the order given and turns their active Image and Text components
 * into quads on the draw list. Nothing is sorted, so the order of the add calls is the painting
 * order. Sizes in canvas units become pixels through the mapping factor times the frame's scale,
 * while element rects are used as pixels already. Icons and glyphs take their texture rectangles
 * from the atlas.
 */
#include "engine/ui/draw_builder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/ui/icons.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace engine::ui {
namespace {

// Quads reach one pixel past their element so its edge is antialiased on
// both sides.
constexpr float kEdgeMargin = 1.0f;

Rect grow(const Rect& r, float by) { return {r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by}; }

Color times(Color a, Color tint) {
  return {a.r * tint.r, a.g * tint.g, a.b * tint.b, a.a * tint.a};
}

QuadShape shapeFor(const Rect& r) {
  QuadShape s;
  s.center = r.center();
  s.half = r.size() * 0.5f;
  return s;
}

// A picture of w x h fitted inside r, centred.
Rect fit(const Rect& r, float w, float h) {
  if (w <= 0 || h <= 0) return r;
  // The tighter side decides: a 200 x 100 picture in a 100 x 100 rect gets k = 0.5 and is shown at
  // 100 x 50.
  const float k = std::min(r.w / w, r.h / h);
  const Vec2 size{w * k, h * k};
  const Vec2 c = r.center();
  return {c.x - size.x * 0.5f, c.y - size.y * 0.5f, size.x, size.y};
}

}  // namespace

Vec4 DrawBuilder::atlasUv(const AtlasEntry& e) const {
  const float s = float(atlas_.size());
  return {float(e.x) / s, float(e.y) / s, float(e.x + e.width) / s, float(e.y + e.height) / s};
}

void DrawBuilder::build(const std::vector<UiElement>& elements) {
  for (const UiElement& e : elements) {
    for (const auto& c : e.object->components()) {
      // The check is per component, so one object may draw both an image and a text, in component
      // order.
      if (!c->isActiveAndEnabled()) continue;
      if (const auto* image = dynamic_cast<const Image*>(c.get()))
        addImage(*image, e);
      else if (const auto* text = dynamic_cast<const Text*>(c.get()))
        addText(*text, e);
    }
  }
}

void DrawBuilder::addImage(const Image& image, const UiElement& e) {
  const Rect r = e.rect;
  if (r.w <= 0.0f || r.h <= 0.0f) return;
  const Vec2 scale = glm::abs(e.frame.scale);
  // The smaller axis scale keeps corners and borders even under a stretched frame, and the
  // absolute value allows for mirrored ones: factor 1.5 with scale (2, -1) gives 1.5.
  const float ppu = e.mapping.factor * std::min(scale.x, scale.y);
  const Color color = image.drawColor();

  QuadShape s = shapeFor(r);
  // A radius beyond half the shorter side cannot fit: on a 40 x 20 pixel rect, 30 becomes 10.
  s.radius = std::clamp(image.corner_radius * ppu, 0.0f, std::min(r.w, r.h) * 0.5f);
  s.fill_method = float(image.fill_method);
  s.fill_amount = image.clampedFill();
  s.fill_origin = float(std::clamp(image.fill_origin, 0, 3));
  s.fill_clockwise = image.fill_clockwise ? 1.0f : 0.0f;
  const Vec4 whole{0, 0, 1, 1};

  if (image.fill_center) {
    std::shared_ptr<const Picture> picture =
        image.picture.empty() ? nullptr : PictureLibrary::find(image.picture);
    std::optional<AtlasEntry> icon;
    // The picture library is asked first, so a picture hides an icon of the same name. A name
    // found in neither place falls through to the plain shape.
    if (!picture && !image.picture.empty()) icon = atlas_.icon(image.picture);
    if (picture) {
      const Rect shown = image.preserve_aspect ? fit(r, float(picture->width), float(picture->height)) : r;
      QuadShape ps = s;
      ps.center = shown.center();
      ps.half = shown.size() * 0.5f;
      // The texture range grows with the quad so the margin does not stretch the picture: at 100
      // pixels wide, u runs from -0.01 to 1.01.
      const Vec2 m{kEdgeMargin / shown.w, kEdgeMargin / shown.h};
      out_.add(grow(shown, kEdgeMargin), {-m.x, -m.y, 1 + m.x, 1 + m.y}, color, ps, QuadKind::Picture,
               0.0f, picture);
    } else if (icon) {
      // Icons are square: the design box fits the rect; the field around it
      // (the atlas padding) makes the quad a little larger.
      const float side = std::min(r.w, r.h);
      const float texel = side / float(GlyphAtlas::kIconBox);
      const Vec2 c = r.center();
      const Rect quad{c.x - side * 0.5f + icon->x_offset * texel, c.y - side * 0.5f + icon->y_offset * texel,
                      float(icon->width) * texel, float(icon->height) * texel};
      out_.add(quad, atlasUv(*icon), color, s, QuadKind::Distance);
    } else {
      out_.add(grow(r, kEdgeMargin), whole, color, s, QuadKind::Shape);
    }
  }
  if (image.border_width > 0.0f) {
    QuadShape fs = s;
    // At least one pixel, so a thin border does not vanish on a small screen.
    fs.frame = std::max(image.border_width * ppu, 1.0f);
    out_.add(grow(r, kEdgeMargin), whole, times(image.border_color, image.tint()), fs, QuadKind::Shape);
  }
}

void DrawBuilder::addText(const Text& text, const UiElement& e) {
  if (text.text.empty()) return;
  const Font* font = text.font();
  if (!font) return;
  const Rect r = e.rect;
  // Text follows the vertical scale only, so a horizontal stretch does not change the letter size.
  const float ppu = e.mapping.factor * std::abs(e.frame.scale.y);
  if (ppu <= 0.0f) return;
  const TextLayout& layout = text.layout(ppu, r.size());
  if (layout.glyphs.empty()) return;
  const FontStyle style = text.bold ? FontStyle::Bold : FontStyle::Regular;
  const Vec2 align = alignFactors(text.alignment);
  const float k = layout.size / Font::kSdfBaseSize;  // screen pixels per atlas texel
  const float top = std::round(r.y + (r.h - layout.height) * align.y);

  // Outline width in distance units: pixels -> atlas texels -> 0..1 values,
  // kept inside the field the glyphs were baked with.
  float outline_edge = 0.0f;
  if (text.outline && text.outline_width > 0.0f) {
    // A width of 2 units at 1.5 pixels per unit is 3 pixels, or 6 texels when k is 0.5, unless the
    // cap is lower.
    const float texels = std::min(text.outline_width * ppu / k, Font::kSdfPadding - 1.0f);
    outline_edge = texels * Font::kSdfValuePerPixel / 255.0f;
  }

  struct Pass {
    Vec2 offset;
    Color color;
    float edge;
  };
  // Later passes cover earlier ones. The shadow takes the outline's edge so that it matches the
  // outlined letters, and its y offset is negated because it is given y up while quads run y down.
  std::vector<Pass> passes;
  if (text.shadow)
    passes.push_back({{text.shadow_offset.x * ppu, -text.shadow_offset.y * ppu},
                      times(text.shadow_color, text.tint()), outline_edge});
  if (outline_edge > 0.0f) passes.push_back({{0, 0}, times(text.outline_color, text.tint()), outline_edge});
  passes.push_back({{0, 0}, text.drawColor(), 0.0f});

  QuadShape none;  // glyphs have no shape or fill of their own
  // Half extents far larger than a screen keep the glyph corners well inside the shape.
  none.half = Vec2(1e6f);
  // A whole pass is added before the next begins; going letter by letter would let one letter's
  // outline cover its neighbour's face.
  for (const Pass& pass : passes) {
    for (const LaidGlyph& g : layout.glyphs) {
      const AtlasEntry a = atlas_.glyph(*font, style, g.glyph);
      if (a.width == 0) continue;
      const LaidLine& line = layout.lines[g.line];
      // Each line is aligned by its own width: a 120 pixel line centred in a 200 pixel rect starts
      // 40 pixels in. Rounding puts the line start on a whole pixel.
      const float x0 = std::round(r.x + (r.w - line.width) * align.x);
      const float baseline = top + std::round(layout.baseline(g.line));
      const Rect quad{x0 + g.x + a.x_offset * k + pass.offset.x, baseline + a.y_offset * k + pass.offset.y,
                      float(a.width) * k, float(a.height) * k};
      out_.add(quad, atlasUv(a), pass.color, none, QuadKind::Distance, pass.edge);
    }
  }
}

}  // namespace engine::ui
