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

namespace engine::ui {

namespace {

uint32_t be16(const std::string& s, size_t at) { return uint32_t(uint8_t(s[at])) << 8 | uint8_t(s[at + 1]); }
uint32_t be32(const std::string& s, size_t at) { return be16(s, at) << 16 | be16(s, at + 2); }

struct Table {
  uint32_t offset = 0, length = 0;
  bool found = false;
};

// What stb_truetype reads without checking, checked here first: the table
// directory, the fixed parts of the tables it needs, the glyph locations
// (every glyph's outline inside 'glyf') and the horizontal metrics of every
// glyph. Empty when the font can be handed to it, else what is wrong.
std::string checkFontTables(const std::string& s) {
  if (s.size() < 12) return "shorter than a font header";
  const uint32_t tag = be32(s, 0);
  // TrueType 1.0, 'true' (old Apple) and 'OTTO' (CFF outlines, which stb reads too).
  if (tag != 0x00010000u && tag != 0x74727565u && tag != 0x4f54544fu) return "not a TrueType font";
  const uint32_t count = be16(s, 4);
  if (12 + uint64_t(count) * 16 > s.size()) return "table directory runs past the end";
  Table head, hhea, hmtx, maxp, cmap, loca, glyf;
  const std::pair<const char*, Table*> wanted[] = {{"head", &head}, {"hhea", &hhea}, {"hmtx", &hmtx},
                                                   {"maxp", &maxp}, {"cmap", &cmap}, {"loca", &loca},
                                                   {"glyf", &glyf}};
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = 12 + size_t(i) * 16;
    const std::string name = s.substr(at, 4);
    Table t{be32(s, at + 8), be32(s, at + 12), true};
    if (uint64_t(t.offset) + t.length > s.size()) return "table '" + name + "' runs past the end";
    for (const auto& [n, slot] : wanted)
      if (name == n) *slot = t;
  }
  // Minimum sizes of the fixed parts read: head up to indexToLocFormat, hhea
  // up to numberOfHMetrics, maxp's glyph count, cmap's subtable count.
  struct Fixed {
    const char* name;
    const Table& table;
    uint32_t bytes;
  };
  for (const Fixed& f : {Fixed{"head", head, 54}, Fixed{"hhea", hhea, 36}, Fixed{"maxp", maxp, 6},
                         Fixed{"cmap", cmap, 4}}) {
    if (!f.table.found) return std::string("no '") + f.name + "' table";
    if (f.table.length < f.bytes) return std::string("table '") + f.name + "' too short";
  }
  if (!hmtx.found) return "no 'hmtx' table";
  const uint32_t glyphs = be16(s, maxp.offset + 4);
  const uint32_t long_metrics = be16(s, hhea.offset + 34);
  if (long_metrics == 0 || long_metrics > glyphs) return "bad horizontal metrics count";
  if (uint64_t(long_metrics) * 4 + uint64_t(glyphs - long_metrics) * 2 > hmtx.length)
    return "table 'hmtx' too short for its glyphs";
  // Every cmap subtable starts inside the table (what it maps is looked up lazily).
  const uint32_t subtables = be16(s, cmap.offset + 2);
  if (4 + uint64_t(subtables) * 8 > cmap.length) return "table 'cmap' too short for its subtables";
  for (uint32_t i = 0; i < subtables; ++i)
    if (uint64_t(be32(s, cmap.offset + 4 + i * 8 + 4)) + 8 > cmap.length) return "cmap subtable outside its table";
  if (tag == 0x4f54544fu) return {};  // CFF outlines: no loca/glyf
  if (!loca.found || !glyf.found) return "no glyph outlines ('loca'/'glyf')";
  const bool long_offsets = be16(s, head.offset + 50) != 0;
  const uint64_t entry = long_offsets ? 4 : 2;
  if ((uint64_t(glyphs) + 1) * entry > loca.length) return "table 'loca' too short for its glyphs";
  uint64_t previous = 0;
  for (uint32_t g = 0; g <= glyphs; ++g) {
    const size_t at = loca.offset + g * entry;
    const uint64_t where = long_offsets ? be32(s, at) : uint64_t(be16(s, at)) * 2;
    if (where < previous || where > glyf.length) return "glyph " + std::to_string(g) + " outside 'glyf'";
    previous = where;
  }
  return {};
}

}  // namespace

struct Font::Data {
  std::string bytes;  // stb_truetype reads the file in place
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, line_gap = 0;  // font units
};

Font::~Font() = default;

std::unique_ptr<Font> Font::load(FileSystem& fs, const std::filesystem::path& path, std::string& error) {
  auto bytes = readDataFile(fs, path, error, kMaxFontFileBytes);
  if (!bytes) return nullptr;
  if (const std::string wrong = checkFontTables(*bytes); !wrong.empty()) {
    error = path.string() + ": " + wrong;
    return nullptr;
  }
  std::unique_ptr<Font> font(new Font());
  font->data_ = std::make_unique<Data>();
  font->data_->bytes = std::move(*bytes);
  font->path_ = path;
  const auto* raw = reinterpret_cast<const unsigned char*>(font->data_->bytes.data());
  const int offset = stbtt_GetFontOffsetForIndex(raw, 0);
  if (offset < 0 || !stbtt_InitFont(&font->data_->info, raw, offset)) {
    error = path.string() + ": not a TrueType font";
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
    if (s.tried[i] || !fs.exists(*paths[i])) continue;
    std::string error;
    if (auto font = Font::load(fs, *paths[i], error)) {
      s.fonts[i] = std::move(font);
      s.tried[i] = true;
      ++loaded;
    } else {
      Log::error("Interface font: " + error + "; the system font is used instead");
    }
  }
  return loaded;
}

}  // namespace engine::ui
