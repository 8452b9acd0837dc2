#pragma once
// The checks a font file passes before stb_truetype may read it. The reader
// trusts every offset, count and index it finds in the file, so everything
// it will ever read is checked here once, at load: the table directory, the
// fixed parts of the tables, every character map subtable it can pick, every
// glyph outline (simple and composite, with their components' depth), the
// metrics, and the 'kern' table. OpenType layout ('GPOS') is never read (the
// font's 'kern' table gives the kerning), and CFF outlines are refused.
#include <cstdint>
#include <string>

namespace engine::ui {

// Outline limits: far above any text font (DejaVu Sans: 852 points, glyphs
// under 1.8 em, components two deep), low enough that one glyph's distance
// field stays cheap to compute.
inline constexpr uint32_t kMaxGlyphPoints = 4096;     // all contours, components included
inline constexpr int kMaxGlyphComponentDepth = 8;     // composites inside composites
inline constexpr int kMaxGlyphExtentEm = 4;           // bounding box side, in ems

struct FontFacts {
  uint32_t glyphs = 0;  // glyph count; indices at or above it are refused by Font
};

// Empty when the font can be handed to stb_truetype, else what is wrong (one
// short phrase naming the table or glyph).
std::string checkFontFile(const std::string& bytes, FontFacts* facts = nullptr);

}  // namespace engine::ui
