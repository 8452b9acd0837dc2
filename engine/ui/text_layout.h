#pragma once
// Lines and pen positions of a text in pixels, from font metrics alone (no
// GL), so layout, wrapping and measuring work the same headless.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/ui/font.h"

namespace engine::ui {

struct LaidGlyph {
  char32_t codepoint = 0;
  int glyph = 0;    // font glyph index
  float x = 0;      // pen position from the start of its line, px
  float advance = 0;
  uint32_t line = 0;
};

struct LaidLine {
  uint32_t first = 0, count = 0;  // range in TextLayout::glyphs
  float width = 0;                // px, trailing spaces excluded
};

struct TextLayout {
  std::vector<LaidGlyph> glyphs;  // spaces included, line breaks not
  std::vector<LaidLine> lines;
  float size = 0;         // em size in px
  float ascent = 0;       // px above the first baseline
  float line_height = 0;  // px from one baseline to the next
  float width = 0;        // widest line, px
  float height = 0;       // first line's top to last line's bottom, px

  // Baseline of `line`, px down from the top of the text block.
  float baseline(uint32_t line) const { return ascent + line_height * float(line); }
};

struct TextLayoutOptions {
  float max_width = 0;       // px; 0 or less: no limit
  bool wrap = true;          // break lines at spaces (inside a word only if it alone is too wide)
  float line_spacing = 1.0f; // times the font's line height
};

TextLayout layoutText(const Font& font, std::u32string_view text, float size,
                      const TextLayoutOptions& options = {});

}  // namespace engine::ui
