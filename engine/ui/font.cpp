/*
 * Loads TrueType files and answers metric and glyph bitmap requests through stb_truetype.
 * Font::load() reads the bytes, has checkFontFile() examine them and only then lets the library
 * parse them; the metric methods afterwards scale font units to pixels. Glyph indices pass through
 * Data::checked() before they reach the library. Fonts keeps one slot per style behind a mutex,
 * filled by useFiles() or by the first get(), whichever comes first.
 */
#include "engine/ui/font.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include <stb_truetype.h>

#include "engine/core/data_reader.h"
#include "engine/core/file_system.h"
#include "engine/core/log.h"
#include "engine/core/reader_limits.h"
#include "engine/ui/font_check.h"

namespace engine::ui {

struct Font::Data {
  std::string bytes;  // stb_truetype reads the file in place
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, line_gap = 0;  // font units
  int glyphs = 0;
  // The reader takes glyph indices as they come; one past the font's glyphs
  // (from a character map or a caller) draws the missing-glyph box instead.
  int checked(int glyph) const { return glyph >= 0 && glyph < glyphs ? glyph : 0; }
};

// Defined here because the header only declares Data, and destroying its unique_ptr needs the
// complete type.
Font::~Font() = default;

std::unique_ptr<Font> Font::load(FileSystem& fs, const std::filesystem::path& path, std::string& error) {
  auto bytes = readDataFile(fs, path, error, kMaxFontFileBytes);
  if (!bytes) return nullptr;
  FontFacts facts;
  if (const std::string wrong = checkFontFile(*bytes, &facts); !wrong.empty()) {
    error = path.string() + ": " + wrong;
    return nullptr;
  }
  std::unique_ptr<Font> font(new Font());
  font->data_ = std::make_unique<Data>();
  // Moved into place before its address is taken: `info` keeps that pointer, so the bytes must
  // stay unchanged for as long as the font lives.
  font->data_->bytes = std::move(*bytes);
  font->path_ = path;
  const auto* raw = reinterpret_cast<const unsigned char*>(font->data_->bytes.data());
  const int offset = stbtt_GetFontOffsetForIndex(raw, 0);
  if (offset < 0 || !stbtt_InitFont(&font->data_->info, raw, offset)) {
    error = path.string() + ": not a TrueType font";
    return nullptr;
  }
  // Kerning comes from the checked 'kern' table; stb_truetype's OpenType
  // layout reader follows GPOS offsets unchecked.
  font->data_->info.gpos = 0;
  // Until this is set, checked() turns every index into 0. With 100 glyphs, 99 passes, while 100
  // and -1 become 0.
  font->data_->glyphs = int(facts.glyphs);
  stbtt_GetFontVMetrics(&font->data_->info, &font->data_->ascent, &font->data_->descent,
                        &font->data_->line_gap);
  return font;
}

int Font::glyphIndex(char32_t codepoint) const {
  return data_->checked(stbtt_FindGlyphIndex(&data_->info, int(codepoint)));
}

// The scale is `size` divided by the units per em: at 2048 units per em, an advance of 1024 and a
// size of 16 give 8 pixels. The result is not rounded.
float Font::advance(int glyph, float size) const {
  int adv = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&data_->info, data_->checked(glyph), &adv, &lsb);
  return float(adv) * stbtt_ScaleForMappingEmToPixels(&data_->info, size);
}

float Font::kerning(int left_glyph, int right_glyph, float size) const {
  return float(stbtt_GetGlyphKernAdvance(&data_->info, data_->checked(left_glyph), data_->checked(right_glyph))) *
         stbtt_ScaleForMappingEmToPixels(&data_->info, size);
}

float Font::ascent(float size) const {
  return float(data_->ascent) * stbtt_ScaleForMappingEmToPixels(&data_->info, size);
}

float Font::descent(float size) const {
  return float(data_->descent) * stbtt_ScaleForMappingEmToPixels(&data_->info, size);
}

float Font::lineHeight(float size) const {
  return float(data_->ascent - data_->descent + data_->line_gap) *
         stbtt_ScaleForMappingEmToPixels(&data_->info, size);
}

GlyphBitmap Font::sdf(int glyph) const {
  GlyphBitmap out;
  const float scale = stbtt_ScaleForMappingEmToPixels(&data_->info, kSdfBaseSize);
  glyph = data_->checked(glyph);
  int w = 0, h = 0, xoff = 0, yoff = 0;
  // The returned size and offsets take in the padding. At 128 / 6, about 21.3 per pixel, values
  // fall from 128 on the outline to 0 six pixels outside it.
  unsigned char* pixels =
      stbtt_GetGlyphSDF(&data_->info, scale, glyph, kSdfPadding, static_cast<unsigned char>(kSdfOnEdge),
                        kSdfValuePerPixel, &w, &h, &xoff, &yoff);
  if (!pixels) return out;
  out.width = w;
  out.height = h;
  out.x_offset = float(xoff);
  out.y_offset = float(yoff);
  // The library allocated the field, so it is copied into `out` and then given back through the
  // library's own call.
  out.pixels.assign(pixels, pixels + size_t(w) * size_t(h));
  stbtt_FreeSDF(pixels, nullptr);
  return out;
}

namespace {

struct FontSet {
  std::mutex mutex;
  std::filesystem::path paths[2] = {Fonts::kDefaultRegular, Fonts::kDefaultBold};
  std::unique_ptr<Font> fonts[2];
  bool tried[2] = {false, false};
};

FontSet& fontSet() {
  static FontSet s;
  return s;
}

}  // namespace

// The lock is held through the load, so a second thread waits for the result instead of loading
// twice. The pointer stays valid after unlocking, since a style marked as tried is not replaced.
const Font* Fonts::get(FontStyle style) {
  FontSet& s = fontSet();
  const int i = static_cast<int>(style);
  std::lock_guard lock(s.mutex);
  if (!s.tried[i]) {
    // Set before loading, so a failure is logged once and later calls return null without reading
    // the file again.
    s.tried[i] = true;
    std::string error;
    s.fonts[i] = Font::load(FileSystem::real(), s.paths[i], error);
    if (!s.fonts[i]) Log::error("Interface font: " + error + "; texts of this style are not shown");
  }
  return s.fonts[i].get();
}

int Fonts::useFiles(FileSystem& fs, const std::filesystem::path& regular, const std::filesystem::path& bold) {
  FontSet& s = fontSet();
  std::lock_guard lock(s.mutex);
  int loaded = 0;
  const std::filesystem::path* paths[2] = {&regular, &bold};
  for (int i = 0; i < 2; ++i) {
    // A style that get() has already tried is skipped, even if its load failed, so this must run
    // before the first get() to have an effect. A file that `fs` lacks is passed over without a
    // message.
    if (s.tried[i] || !fs.exists(*paths[i])) continue;
    std::string error;
    if (auto font = Font::load(fs, *paths[i], error)) {
      s.fonts[i] = std::move(font);
      // Set only on success: after a failure get() still tries the path in s.paths.
      s.tried[i] = true;
      ++loaded;
    } else {
      Log::error("Interface font: " + error + "; the system font is used instead");
    }
  }
  return loaded;
}

}  // namespace engine::ui
