#pragma once
// TrueType fonts read with stb_truetype: metrics for layout (no GL needed,
// so texts lay out the same headless) and signed-distance glyph bitmaps for
// the atlas. The interface uses DejaVu Sans and DejaVu Sans Bold. Font files
// are read through the asset file layer (a folder, an archive, another root)
// and checked before stb_truetype walks them: it trusts every offset it reads.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class FileSystem;
}

namespace engine::ui {

// A glyph's signed distance field: 8-bit, 128 on the outline, growing inward
// by `kSdfValuePerPixel` per pixel of the base size.
struct GlyphBitmap {
  int width = 0, height = 0;
  float x_offset = 0, y_offset = 0;  // px at the base size, from pen to top-left, y down
  std::vector<uint8_t> pixels;
};

class Font {
 public:
  // Glyph fields are made at this em size and scaled when drawn.
  static constexpr float kSdfBaseSize = 48.0f;  // px per em
  static constexpr int kSdfPadding = 6;          // px of field around each glyph
  static constexpr float kSdfOnEdge = 128.0f;
  static constexpr float kSdfValuePerPixel = kSdfOnEdge / kSdfPadding;

  ~Font();
  // Null with `error` (naming the file) when it is missing, larger than
  // kMaxFontFileBytes, not a TrueType font, or its tables point outside it.
  static std::unique_ptr<Font> load(FileSystem& fs, const std::filesystem::path& path,
                                    std::string& error);

  // Glyph index of a code point; 0 (the missing glyph) when the font lacks it.
  int glyphIndex(char32_t codepoint) const;
  // Metrics in pixels for an em size of `size` pixels.
  float advance(int glyph, float size) const;
  float kerning(int left_glyph, int right_glyph, float size) const;
  float ascent(float size) const;   // above the baseline, positive
  float descent(float size) const;  // below the baseline, negative
  float lineHeight(float size) const;
  // Empty bitmap for glyphs with no outline (space).
  GlyphBitmap sdf(int glyph) const;

  const std::filesystem::path& path() const { return path_; }

 private:
  Font() = default;
  struct Data;
  std::unique_ptr<Data> data_;
  std::filesystem::path path_;
};

enum class FontStyle : uint8_t { Regular = 0, Bold = 1 };

// The interface's two fonts, loaded on first use, shared by every world of
// the process (font files never change while we run).
class Fonts {
 public:
  static constexpr const char* kDefaultRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kDefaultBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

  // The asset folder's own copies, when it carries them (a phone has no
  // system fonts): below "fonts/" of the assets.
  static constexpr const char* kAssetRegular = "fonts/DejaVuSans.ttf";
  static constexpr const char* kAssetBold = "fonts/DejaVuSans-Bold.ttf";

  // Null (and one error line) when the font cannot be read: texts are then
  // laid out empty and not drawn. Styles not loaded by useFiles come from
  // the system files above, through the real file system.
  static const Font* get(FontStyle style);
  // Loads, now and through `fs`, each style not loaded yet whose file `fs`
  // holds (`fs` is not kept). A file that is there but damaged gives one
  // error line and leaves that style to the system file. Returns the number
  // of styles loaded from `fs`.
  static int useFiles(FileSystem& fs, const std::filesystem::path& regular,
                      const std::filesystem::path& bold);
};

}  // namespace engine::ui
