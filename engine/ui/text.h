#pragma once
// Text: a UTF-8 string drawn in its object's rect with DejaVu Sans (or Bold),
// aligned, wrapped at spaces, with an optional outline and drop shadow that
// keep it readable over the 3D view. Sizes are canvas units.
#include <string>

#include "engine/ui/enum_codec.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text_layout.h"

namespace engine::ui {

enum class TextAlign : uint8_t {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, Center, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};
// Fractions of the free space left of and above the text (0, 0.5, 1).
Vec2 alignFactors(TextAlign a);

class Text : public Graphic {
 public:
  Text() : Graphic(false) {}

  // --- scene data ---------------------------------------------------------
  std::string text;
  float font_size = 32.0f;  // canvas units per em
  TextAlign alignment = TextAlign::Center;
  bool bold = false;
  bool wrap = true;            // break lines at spaces to fit the rect's width
  float line_spacing = 1.0f;   // times the font's line height
  bool best_fit = false;       // shrink (down to min_font_size) until it fits the rect
  float min_font_size = 12.0f; // canvas units
  bool outline = false;
  Color outline_color{0.0f, 0.0f, 0.0f, 0.85f};
  float outline_width = 2.0f;  // canvas units, at most 0.12 em
  bool shadow = false;
  Color shadow_color{0.0f, 0.0f, 0.0f, 0.5f};
  Vec2 shadow_offset{2.0f, -2.0f};  // canvas units, y up

  // --- layout -------------------------------------------------------------
  const Font* font() const { return Fonts::get(bold ? FontStyle::Bold : FontStyle::Regular); }
  // Lines of the text for a box of `box` pixels at `pixels_per_unit` (the
  // canvas factor times the element's scale), best fit applied. Cached until
  // the text, the style or the box change.
  const TextLayout& layout(float pixels_per_unit, Vec2 box) const;
  // Width and height of the unwrapped text in canvas units.
  Vec2 preferredSize() const;

 private:
  struct Cache {
    std::string text;
    float font_size = -1, min_size = 0, ppu = 0, line_spacing = 0;
    Vec2 box{-1.0f};
    bool bold = false, wrap = false, best_fit = false;
    TextLayout layout;
  };
  mutable Cache cache_;
};

}  // namespace engine::ui

namespace engine {
template <>
struct FieldCodec<ui::TextAlign> {
  static const char* typeName() { return "text alignment"; }
  static bool read(FieldReader in, ui::TextAlign& v, LoadContext& ctx);
  static void write(ui::TextAlign v, FieldWriter out);
};
}  // namespace engine
