// Fuzz input: a font file. Loading never reads outside the file; a font that
// loads maps, measures, kerns and draws every character asked of it without
// a crash, a hang or a huge allocation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "engine/ui/font.h"
#include "memory_assets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::Log::setEcho(false), true);
  (void)quiet;
  fuzz::MemoryAssets assets;
  assets.files["assets/fonts/Fuzz.ttf"] = std::string(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto font = engine::ui::Font::load(assets, "assets/fonts/Fuzz.ttf", error);
  if (!font) {
    if (error.empty()) std::abort();  // refused, and said why
    return 0;
  }
  // What the interface asks of a font: the menus' letters, accents, the
  // euro sign, a character outside the BMP, and indices straight from a caller.
  const char32_t characters[] = {U'A', U'V', U'a', U'0', U' ', U'%', U'\u00e9', U'\u00c5', U'\u20ac', U'\U0001F600'};
  int previous = 0;
  for (char32_t c : characters) {
    const int glyph = font->glyphIndex(c);
    (void)font->advance(glyph, 32.0f);
    (void)font->kerning(previous, glyph, 32.0f);
    (void)font->sdf(glyph);
    previous = glyph;
  }
  for (int glyph : {0, 1, 2, 3, 0xffff, -1}) (void)font->sdf(glyph);
  (void)font->lineHeight(32.0f);
  return 0;
}
