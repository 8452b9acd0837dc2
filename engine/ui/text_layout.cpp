#include "engine/ui/text_layout.h"

#include <algorithm>

#include "engine/ui/utf8.h"

namespace engine::ui {
namespace {

bool isSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0xA0; }

// Width of glyphs [first, end) of one line, trailing spaces excluded.
float lineWidth(const std::vector<LaidGlyph>& g, uint32_t first, uint32_t end) {
  while (end > first && isSpace(g[end - 1].codepoint)) --end;
  if (end == first) return 0.0f;
  return g[end - 1].x + g[end - 1].advance;
}

}  // namespace

TextLayout layoutText(const Font& font, std::u32string_view text, float size,
                      const TextLayoutOptions& options) {
  TextLayout out;
  out.size = size;
  out.ascent = font.ascent(size);
  out.line_height = font.lineHeight(size) * options.line_spacing;
  const bool limit = options.wrap && options.max_width > 0.0f;
  const int fallback = std::max(font.glyphIndex(kReplacementChar), font.glyphIndex(U'?'));

  uint32_t line = 0;
  uint32_t line_first = 0;
  float pen = 0.0f;
  int prev_glyph = -1;
  // Index of the glyph after the last space of this line: where a wrap may cut.
  uint32_t break_at = 0;

  auto endLine = [&](uint32_t end) {
    out.lines.push_back({line_first, end - line_first, lineWidth(out.glyphs, line_first, end)});
    ++line;
    line_first = end;
    break_at = end;
    pen = 0.0f;
    prev_glyph = -1;
  };
  // Moves glyphs [from, size) onto a fresh line, repositioning their pens.
  auto carryOver = [&](uint32_t from) {
    endLine(from);
    for (uint32_t i = from; i < out.glyphs.size(); ++i) {
      LaidGlyph& g = out.glyphs[i];
      if (prev_glyph >= 0) pen += font.kerning(prev_glyph, g.glyph, size);
      g.x = pen;
      g.line = line;
      pen += g.advance;
      prev_glyph = g.glyph;
    }
  };

  for (char32_t c : text) {
    if (c == U'\r') continue;
    if (c == U'\n') {
      endLine(uint32_t(out.glyphs.size()));
      continue;
    }
    int glyph = font.glyphIndex(c);
    if (glyph == 0 && c >= 0x20) glyph = fallback;
    LaidGlyph g;
    g.codepoint = c;
    g.glyph = glyph;
    g.advance = font.advance(glyph, size);
    if (prev_glyph >= 0) pen += font.kerning(prev_glyph, glyph, size);
    g.x = pen;
    g.line = line;
    const uint32_t index = uint32_t(out.glyphs.size());
    out.glyphs.push_back(g);
    pen += g.advance;
    prev_glyph = glyph;

    if (isSpace(c)) {
      break_at = index + 1;
      continue;  // spaces may hang past the edge; they are not counted
    }
    if (limit && g.x + g.advance > options.max_width && index > line_first) {
      // The word moves to the next line whole; its earlier letters fitted
      // further right, so only this one can still overflow there, when the
      // word alone is wider than a line: then the word is cut before it.
      if (break_at > line_first) carryOver(break_at);
      const LaidGlyph& last = out.glyphs.back();
      if (last.x + last.advance > options.max_width && index > line_first) carryOver(index);
    }
  }
  endLine(uint32_t(out.glyphs.size()));

  for (const LaidLine& l : out.lines) out.width = std::max(out.width, l.width);
  out.height = out.line_height * float(out.lines.size() - 1) + out.ascent - font.descent(size);
  return out;
}

}  // namespace engine::ui
