// Font files come through the asset file layer and are checked before the
// TrueType reader walks them: a good font reads from a folder or an archive;
// a damaged one is refused with the file and the reason, never read outside
// its bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/asset_archive.h"
#include "engine/core/file_system.h"
#include "engine/core/log.h"
#include "engine/core/reader_limits.h"
#include "engine/ui/font.h"

namespace {

namespace fs = std::filesystem;
using engine::FileSystem;
using engine::ui::Font;
using engine::ui::Fonts;
using engine::ui::FontStyle;

uint32_t be16(const std::string& s, size_t at) { return uint32_t(uint8_t(s[at])) << 8 | uint8_t(s[at + 1]); }
uint32_t be32(const std::string& s, size_t at) { return be16(s, at) << 16 | be16(s, at + 2); }
void setBe16(std::string& s, size_t at, uint32_t v) {
  s[at] = char(v >> 8);
  s[at + 1] = char(v);
}
void setBe32(std::string& s, size_t at, uint32_t v) {
  setBe16(s, at, v >> 16);
  setBe16(s, at + 2, v & 0xffff);
}

// Where a table's directory record and body are in a font's bytes.
struct TableAt {
  size_t record = 0;  // of the directory entry
  uint32_t offset = 0, length = 0;
};
TableAt findTable(const std::string& s, const char* tag) {
  for (uint32_t i = 0; i < be16(s, 4); ++i) {
    const size_t at = 12 + size_t(i) * 16;
    if (s.compare(at, 4, tag) == 0) return {at, be32(s, at + 8), be32(s, at + 12)};
  }
  ADD_FAILURE() << "the test font has no '" << tag << "' table";
  return {};
}

// Where glyph g's outline starts in a font's bytes (and how long it is).
struct GlyphAt {
  size_t offset = 0, length = 0;
};
GlyphAt findGlyph(const std::string& s, uint32_t g) {
  const TableAt head = findTable(s, "head"), loca = findTable(s, "loca"), glyf = findTable(s, "glyf");
  const bool long_offsets = be16(s, head.offset + 50) != 0;
  auto at = [&](uint32_t i) -> size_t {
    return long_offsets ? be32(s, loca.offset + 4 * i) : size_t(be16(s, loca.offset + 2 * i)) * 2;
  };
  return {glyf.offset + at(g), at(g + 1) - at(g)};
}
// The first glyph whose outline has at least `contours` contours (-1: the
// first composite).
uint32_t firstGlyphWith(const std::string& s, int contours) {
  const uint32_t glyphs = be16(s, findTable(s, "maxp").offset + 4);
  for (uint32_t g = 0; g < glyphs; ++g) {
    const GlyphAt at = findGlyph(s, g);
    if (at.length < 10) continue;
    const int n = int16_t(be16(s, at.offset));
    if (contours < 0 ? n == -1 : n >= contours) return g;
  }
  ADD_FAILURE() << "the test font has no such glyph";
  return 0;
}

class FontFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setEcho(false);
    dir_ = fs::temp_directory_path() / ("font_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "assets" / "fonts");
    const auto bytes = FileSystem::real().readFile(Fonts::kDefaultRegular);
    ASSERT_TRUE(bytes) << "DejaVu Sans is missing (fonts-dejavu-core)";
    good_ = *bytes;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / "assets" / "fonts" / name;
    std::string error;
    EXPECT_TRUE(FileSystem::real().writeFileDurably(path, bytes, &error)) << error;
    return path;
  }
  // The test font with one change made to its bytes.
  template <typename Change>
  std::string patched(Change change) const {
    std::string s = good_;
    change(s);
    return s;
  }
  struct Case {
    const char* what;
    std::string bytes;
    const char* expect;  // in the error, after the file's path
  };
  void expectRefused(const Case& c) {
    SCOPED_TRACE(c.what);
    const fs::path path = write("broken.ttf", c.bytes);
    std::string error;
    EXPECT_EQ(Font::load(FileSystem::real(), path, error), nullptr);
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
  }
  fs::path dir_;
  std::string good_;
};

TEST_F(FontFiles, AGoodFontReadsFromAFolderAndFromAnArchive) {
  std::string error;
  const auto from_disk = Font::load(FileSystem::real(), write("DejaVuSans.ttf", good_), error);
  ASSERT_NE(from_disk, nullptr) << error;
  const int a = from_disk->glyphIndex(U'a');
  EXPECT_GT(a, 0);
  EXPECT_GT(from_disk->advance(a, 40), 10.0f);

  ASSERT_TRUE(engine::packAssets(dir_ / "assets", dir_ / "assets.pak", error)) << error;
  auto archive = engine::ArchiveFileSystem::open(dir_ / "assets.pak", dir_ / "packed", FileSystem::real(), error);
  ASSERT_NE(archive, nullptr) << error;
  const auto packed = Font::load(*archive, dir_ / "packed" / Fonts::kAssetRegular, error);
  ASSERT_NE(packed, nullptr) << error;
  EXPECT_EQ(packed->glyphIndex(U'a'), a);
  EXPECT_EQ(packed->advance(a, 40), from_disk->advance(a, 40));
  EXPECT_FALSE(packed->sdf(a).pixels.empty());
}

// ctest runs each case in its own process, so no font is loaded before this one.
TEST_F(FontFiles, TheInterfaceTakesTheFontsTheAssetsCarry) {
  write("DejaVuSans.ttf", good_);
  write("DejaVuSans-Bold.ttf", "not a font at all");
  std::string error;
  ASSERT_TRUE(engine::packAssets(dir_ / "assets", dir_ / "assets.pak", error)) << error;
  auto archive = engine::ArchiveFileSystem::open(dir_ / "assets.pak", dir_ / "packed", FileSystem::real(), error);
  ASSERT_NE(archive, nullptr) << error;
  // The damaged bold file is refused with a line; bold falls back to the system's.
  EXPECT_EQ(Fonts::useFiles(*archive, dir_ / "packed" / Fonts::kAssetRegular, dir_ / "packed" / Fonts::kAssetBold), 1);
  ASSERT_NE(Fonts::get(FontStyle::Regular), nullptr);
  EXPECT_EQ(Fonts::get(FontStyle::Regular)->path(), dir_ / "packed" / Fonts::kAssetRegular);
  ASSERT_NE(Fonts::get(FontStyle::Bold), nullptr);
  EXPECT_EQ(Fonts::get(FontStyle::Bold)->path(), fs::path(Fonts::kDefaultBold));
  // Loaded fonts stay: texts hold them.
  EXPECT_EQ(Fonts::useFiles(*archive, dir_ / "packed" / Fonts::kAssetRegular, dir_ / "packed" / Fonts::kAssetRegular), 0);
}

TEST_F(FontFiles, ADamagedFontIsRefusedWithTheReason) {
  const TableAt glyf = findTable(good_, "glyf");
  const TableAt loca = findTable(good_, "loca");
  const TableAt hhea = findTable(good_, "hhea");
  const TableAt maxp = findTable(good_, "maxp");
  const TableAt cmap = findTable(good_, "cmap");
  const TableAt head = findTable(good_, "head");
  const Case cases[] = {
      {"empty", "", "shorter than a font header"},
      {"text", "hello, this is no font", "not a TrueType font"},
      {"truncated in the directory", good_.substr(0, 40), "table directory runs past the end"},
      {"truncated in the tables", good_.substr(0, good_.size() / 2), "runs past the end"},
      {"huge table count", patched([](std::string& s) { setBe16(s, 4, 0xffff); }), "table directory runs past the end"},
      {"table offset past the end",
       patched([&](std::string& s) { setBe32(s, glyf.record + 8, 0xfffffff0u); }), "table 'glyf' runs past the end"},
      {"table length past the end",
       patched([&](std::string& s) { setBe32(s, cmap.record + 12, 0x7fffffffu); }), "table 'cmap' runs past the end"},
      {"no cmap", patched([&](std::string& s) { s.replace(cmap.record, 4, "xxxx"); }), "no 'cmap' table"},
      {"head cut short", patched([&](std::string& s) { setBe32(s, head.record + 12, 20); }),
       "table 'head' too short"},
      {"no horizontal metrics", patched([&](std::string& s) { setBe16(s, hhea.offset + 34, 0); }),
       "bad horizontal metrics count"},
      {"more glyphs than metrics", patched([&](std::string& s) { setBe16(s, maxp.offset + 4, 0xffff); }),
       "too short for its glyphs"},
      {"cmap subtable outside", patched([&](std::string& s) { setBe32(s, cmap.offset + 8, 0x00ffffffu); }),
       "cmap subtable outside its table"},
      {"glyph outside glyf", patched([&](std::string& s) {
         // Glyph 5 ends 4 bytes past the table, in either offset format.
         if (be16(s, head.offset + 50) != 0) setBe32(s, loca.offset + 4 * 6, glyf.length + 4);
         else setBe16(s, loca.offset + 2 * 6, (glyf.length + 4) / 2);
       }),
       "outside 'glyf'"},
  };
  for (const Case& c : cases) expectRefused(c);
}

// What the TrueType reader would follow unchecked when drawing, mapping and
// kerning: glyph outlines (simple and composite), the character map's search
// fields and glyph id ranges, the kerning pairs, the scale.
TEST_F(FontFiles, DamagedOutlinesMapsAndKerningAreRefusedAtLoad) {
  const TableAt head = findTable(good_, "head"), cmap = findTable(good_, "cmap"), kern = findTable(good_, "kern");
  const GlyphAt simple = findGlyph(good_, firstGlyphWith(good_, 2));
  const uint32_t composite_index = firstGlyphWith(good_, -1);
  const GlyphAt composite = findGlyph(good_, composite_index);
  // The font's format 4 map (Unicode BMP) and its format 12 map (full
  // Unicode, the one the reader maps through).
  size_t map4 = 0, map12 = 0;
  for (uint32_t i = 0; i < be16(good_, cmap.offset + 2); ++i) {
    const size_t at = cmap.offset + be32(good_, cmap.offset + 4 + i * 8 + 4);
    if (be16(good_, at) == 4) map4 = at;
    if (be16(good_, at) == 12) map12 = at;
  }
  ASSERT_NE(map4, 0u);
  ASSERT_NE(map12, 0u);
  const uint32_t segments = be16(good_, map4 + 6) / 2;
  const Case cases[] = {
      {"a second 'loca'", patched([&](std::string& s) { s.replace(cmap.record, 4, "loca"); }), "table 'loca' appears twice"},
      {"CFF outlines", patched([](std::string& s) { s.replace(0, 4, "OTTO"); }), "CFF outlines are not read"},
      {"units per em 0", patched([&](std::string& s) { setBe16(s, head.offset + 18, 0); }), "bad units per em"},
      {"contours out of order", patched([&](std::string& s) { setBe16(s, simple.offset + 10, 0xfff0); }),
       "contour ends out of order"},
      {"point count past the limit", patched([&](std::string& s) {
         const uint32_t contours = be16(s, simple.offset);
         setBe16(s, simple.offset + 10 + 2 * (contours - 1), 0xfffe);
       }),
       "too many points"},
      {"instructions past the outline", patched([&](std::string& s) {
         const uint32_t contours = be16(s, simple.offset);
         setBe16(s, simple.offset + 10 + 2 * contours, 0xffff);
       }),
       "run past its outline"},
      {"bounding box of 16 ems", patched([&](std::string& s) {
         setBe16(s, simple.offset + 2, uint16_t(-16000));
         setBe16(s, simple.offset + 6, 16000);
       }),
       "bounding box out of range"},
      {"composite of itself", patched([&](std::string& s) { setBe16(s, composite.offset + 12, composite_index); }),
       "is its own component"},
      {"component past the glyphs", patched([&](std::string& s) { setBe16(s, composite.offset + 12, 0xffff); }),
       "component names no glyph"},
      {"component placed by points", patched([&](std::string& s) {
         setBe16(s, composite.offset + 10, be16(s, composite.offset + 10) & ~2u);
       }),
       "component placed by points"},
      {"map in format 2", patched([&](std::string& s) { setBe16(s, map12, 2); }), "character map format 2 is not read"},
      {"map search fields", patched([&](std::string& s) { setBe16(s, map4 + 12, 2 * segments); }),
       "bad cmap search fields"},
      {"map glyph ids past the table", patched([&](std::string& s) {
         // The last real segment (before the closing 0xffff one) reads its ids far away.
         setBe16(s, map4 + 16 + 6 * segments + 2 * (segments - 2), 0xfff0);
       }),
       "cmap glyph ids run past their table"},
      {"kerning pairs past the table", patched([&](std::string& s) { setBe16(s, kern.offset + 10, 0xffff); }),
       "kerning pairs run past 'kern'"},
  };
  for (const Case& c : cases) expectRefused(c);
}

TEST_F(FontFiles, AGlyphIndexOutsideTheFontDrawsTheMissingGlyph) {
  std::string error;
  const auto font = Font::load(FileSystem::real(), write("good.ttf", good_), error);
  ASSERT_NE(font, nullptr) << error;
  const int glyphs = int(be16(good_, findTable(good_, "maxp").offset + 4));
  for (int outside : {glyphs, 0xffff, -1}) {
    SCOPED_TRACE(outside);
    EXPECT_EQ(font->advance(outside, 20.0f), font->advance(0, 20.0f));
    EXPECT_EQ(font->kerning(outside, outside, 20.0f), 0.0f);
    EXPECT_EQ(font->sdf(outside).width, font->sdf(0).width);
  }
  // Kerning still comes through, from the 'kern' table: "AV" is tighter than "AA".
  const int a = font->glyphIndex(U'A'), v = font->glyphIndex(U'V');
  EXPECT_LT(font->kerning(a, v, 20.0f), 0.0f);
}

// Fonts the fuzzer found (tests/engine/ui/hostile_fonts/), each named after
// what stb_truetype did with it (an abort, or a read past its bytes that only
// an instrumented build of the reader sees): each is refused with a reason.
TEST_F(FontFiles, FontsTheFuzzerFoundAreRefused) {
  const fs::path dir = fs::path(STREETHEAT_SOURCE_DIR) / "tests" / "engine" / "ui" / "hostile_fonts";
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().filename().string());
    ++seen;
    std::string error;
    EXPECT_EQ(Font::load(FileSystem::real(), entry.path(), error), nullptr);
    EXPECT_NE(error.find(entry.path().string() + ": "), std::string::npos) << error;
  }
  EXPECT_GT(seen, 0);
}

TEST_F(FontFiles, AMissingOrHugeFontIsRefusedBeforeReading) {
  std::string error;
  EXPECT_EQ(Font::load(FileSystem::real(), dir_ / "none.ttf", error), nullptr);
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
  const fs::path huge = write("huge.ttf", good_);
  fs::resize_file(huge, engine::kMaxFontFileBytes + 1);  // sparse: nothing is written
  EXPECT_EQ(Font::load(FileSystem::real(), huge, error), nullptr);
  EXPECT_NE(error.find("file too large"), std::string::npos) << error;
}

}  // namespace
