#include "engine/ui/font.h"

#include <mutex>

#include <stb_truetype.h>

#include "engine/core/file_system.h"
#include "engine/core/log.h"

namespace engine::ui {

struct Font::Data {
  std::string bytes;  // stb_truetype reads the file in place
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, line_gap = 0;  // font units
};

Font::~Font() = default;

std::unique_ptr<Font> Font::load(const std::filesystem::path& path, std::string& error) {
  auto bytes = FileSystem::real().readFile(path);
  if (!bytes) {
    error = "cannot read font file " + path.string();
    return nullptr;
  }
  std::unique_ptr<Font> font(new Font());
  font->data_ = std::make_unique<Data>();
  font->data_->bytes = std::move(*bytes);
  font->path_ = path;
  const auto* raw = reinterpret_cast<const unsigned char*>(font->data_->bytes.data());
  const int offset = stbtt_GetFontOffsetForIndex(raw, 0);
  if (offset < 0 || !stbtt_InitFont(&font->data_->info, raw, offset)) {
    error = "not a TrueType font: " + path.string();
    return nullptr;
  }
  stbtt_GetFontVMetrics(&font->data_->info, &font->data_->ascent, &font->data_->descent,
                        &font->data_->line_gap);
  return font;
}

int Font::glyphIndex(char32_t codepoint) const {
  return stbtt_FindGlyphIndex(&data_->info, int(codepoint));
}

float Font::advance(int glyph, float size) const {
  int adv = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&data_->info, glyph, &adv, &lsb);
  return float(adv) * stbtt_ScaleForMappingEmToPixels(&data_->info, size);
}

float Font::kerning(int left_glyph, int right_glyph, float size) const {
  return float(stbtt_GetGlyphKernAdvance(&data_->info, left_glyph, right_glyph)) *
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
  int w = 0, h = 0, xoff = 0, yoff = 0;
  unsigned char* pixels =
      stbtt_GetGlyphSDF(&data_->info, scale, glyph, kSdfPadding, static_cast<unsigned char>(kSdfOnEdge),
                        kSdfValuePerPixel, &w, &h, &xoff, &yoff);
  if (!pixels) return out;
  out.width = w;
  out.height = h;
  out.x_offset = float(xoff);
  out.y_offset = float(yoff);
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

const Font* Fonts::get(FontStyle style) {
  FontSet& s = fontSet();
  const int i = static_cast<int>(style);
  std::lock_guard lock(s.mutex);
  if (!s.tried[i]) {
    s.tried[i] = true;
    std::string error;
    s.fonts[i] = Font::load(s.paths[i], error);
    if (!s.fonts[i]) Log::error("Interface font: " + error + "; texts of this style are not shown");
  }
  return s.fonts[i].get();
}

void Fonts::setPaths(std::filesystem::path regular, std::filesystem::path bold) {
  FontSet& s = fontSet();
  std::lock_guard lock(s.mutex);
  if (!s.tried[0]) s.paths[0] = std::move(regular);
  if (!s.tried[1]) s.paths[1] = std::move(bold);
}

}  // namespace engine::ui
