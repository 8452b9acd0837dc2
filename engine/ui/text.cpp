/*
 * Lays out a text component's string for a box and pixel scale, shrinking it when best fit asks
 * for that, and measures it unwrapped. layout() stores its single latest result in cache_ beside
 * the inputs that produced it, so repeated calls with equal inputs skip decoding and line
 * breaking. The returned reference points into that cache, so a later call with other inputs
 * overwrites what it shows.
 */
#include "engine/ui/text.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/ui/utf8.h"

namespace engine::ui {
namespace {
// Center has two spellings, which makes ten rows for nine enum values.
constexpr std::array<EnumName<TextAlign>, 10> kAlignments{{
    {TextAlign::UpperLeft, "upper_left"},
    {TextAlign::UpperCenter, "upper_center"},
    {TextAlign::UpperRight, "upper_right"},
    {TextAlign::MiddleLeft, "middle_left"},
    {TextAlign::Center, "center"},
    {TextAlign::Center, "middle_center"},
    {TextAlign::MiddleRight, "middle_right"},
    {TextAlign::LowerLeft, "lower_left"},
    {TextAlign::LowerCenter, "lower_center"},
    {TextAlign::LowerRight, "lower_right"},
}};
}  // namespace

// Relies on the enum being declared row by row, three to a row: MiddleRight is 5, so 5 % 3 = 2
// gives 1.0 across and 5 / 3 = 1 gives 0.5 down.
Vec2 alignFactors(TextAlign a) {
  const int i = static_cast<int>(a);
  return {float(i % 3) * 0.5f, float(i / 3) * 0.5f};
}

const TextLayout& Text::layout(float pixels_per_unit, Vec2 box) const {
  Cache& c = cache_;
  // Every input the layout below reads from this object must be compared here and stored below, or
  // a change to it would return the old lines. Alignment, outline and shadow are absent because
  // the layout does not use them.
  if (c.text == text && c.font_size == font_size && c.ppu == pixels_per_unit && c.box == box &&
      c.bold == bold && c.wrap == wrap && c.best_fit == best_fit &&
      c.min_size == min_font_size && c.line_spacing == line_spacing)
    return c.layout;
  c.text = text;
  c.font_size = font_size;
  c.ppu = pixels_per_unit;
  c.box = box;
  c.bold = bold;
  c.wrap = wrap;
  c.best_fit = best_fit;
  c.min_size = min_font_size;
  c.line_spacing = line_spacing;
  c.layout = TextLayout{};

  const Font* f = font();
  if (!f) return c.layout;
  const std::u32string chars = decodeUtf8(text);
  TextLayoutOptions options;
  options.max_width = box.x;
  options.wrap = wrap;
  options.line_spacing = line_spacing;
  auto at = [&](float units) { return layoutText(*f, chars, units * pixels_per_unit, options); };
  // Half a pixel of slack keeps tiny float differences from shrinking a text that fits.
  auto fits = [&](const TextLayout& l) { return l.width <= box.x + 0.5f && l.height <= box.y + 0.5f; };

  c.layout = at(font_size);
  if (best_fit && !fits(c.layout)) {
    // The largest whole size in [min_font_size, font_size) that fits, by
    // bisection; the minimum when none does.
    int lo = std::max(1, int(std::floor(std::min(min_font_size, font_size))));
    // Largest whole size below font_size, which has already failed: 44 gives 43 and 32.5 gives 32.
    int hi = int(std::ceil(font_size)) - 1;
    while (lo < hi) {
      // Rounds up so that lo = mid makes progress; with lo 12 and hi 13, rounding down would pick
      // 12 again and never end.
      const int mid = (lo + hi + 1) / 2;
      if (fits(at(float(mid))))
        lo = mid;
      else
        hi = mid - 1;
    }
    // Laid out again because the last size tried may not be the one chosen, and the minimum may
    // never have been tried.
    c.layout = at(float(lo));
  }
  return c.layout;
}

Vec2 Text::preferredSize() const {
  const Font* f = font();
  if (!f) return Vec2(0.0f);
  TextLayoutOptions options;
  options.wrap = false;
  options.line_spacing = line_spacing;
  // Passing font_size as the pixel size treats one pixel as one unit, so the result is in canvas
  // units.
  const TextLayout l = layoutText(*f, decodeUtf8(text), font_size, options);
  return {l.width, l.height};
}

}  // namespace engine::ui

namespace engine {

bool FieldCodec<ui::TextAlign>::read(FieldReader in, ui::TextAlign& v, LoadContext& ctx) {
  const nlohmann::json& j = in.json();
  return ui::readEnum(j, v, ctx, ui::kAlignments);
}

void FieldCodec<ui::TextAlign>::write(ui::TextAlign v, FieldWriter out) { out.string(ui::enumName(v, ui::kAlignments)); }

ENGINE_REGISTER_AS(ui::Text, "Text", UiText) {
  ui::Graphic::describeGraphic(t);
  t.field("text", &ui::Text::text);
  t.field("font_size", &ui::Text::font_size);
  t.field("alignment", &ui::Text::alignment);
  t.field("bold", &ui::Text::bold);
  t.field("wrap", &ui::Text::wrap);
  t.field("line_spacing", &ui::Text::line_spacing);
  t.field("best_fit", &ui::Text::best_fit);
  t.field("min_font_size", &ui::Text::min_font_size);
  t.field("outline", &ui::Text::outline);
  t.field("outline_color", &ui::Text::outline_color);
  t.field("outline_width", &ui::Text::outline_width);
  t.field("shadow", &ui::Text::shadow);
  t.field("shadow_color", &ui::Text::shadow_color);
  t.field("shadow_offset", &ui::Text::shadow_offset);
}

}  // namespace engine
