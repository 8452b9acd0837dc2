// UTF-8 texts with Portuguese accents: decoding, glyphs, widths, wrapping,
// alignment and best fit.
#include <numeric>

#include "engine/ui/draw_builder.h"
#include "engine/ui/utf8.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using ui::Font;
using ui::FontStyle;
using ui::Fonts;

const Font& regular() {
  const Font* f = Fonts::get(FontStyle::Regular);
  if (!f) ADD_FAILURE() << "DejaVu Sans is missing (fonts-dejavu-core)";
  return *f;
}

float width(std::u32string_view s, float size = 40, FontStyle style = FontStyle::Regular) {
  return ui::layoutText(*Fonts::get(style), s, size, {0, false, 1}).width;
}

TEST(Utf8Test, DecodesAccentsAndMarksBrokenBytes) {
  struct Case {
    std::string bytes;
    std::u32string expect;
  };
  const Case cases[] = {
      {"a\xC3\xA7\xC3\xA3o", U"a\u00E7\u00E3o"},           // ação
      {"p\xC3\xB5" "e \xC3\xA9", U"p\u00F5e \u00E9"},      // põe é
      {"\xE2\x82\xAC", U"\u20AC"},                          // euro sign
      {"\xF0\x9F\x9A\x97", U"\U0001F697"},                  // a car
      {"a\x80" "b", U"a\uFFFDb"},                           // stray continuation byte
      {"\xC3", U"\uFFFD"},                                  // cut off
      {"\xC3" "a", U"\uFFFDa"},                             // broken, next byte kept
      {"\xC0\xAF", U"\uFFFD\uFFFD"},                        // overlong '/'
      {"\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},              // overlong '/'
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},              // a surrogate
      {"\xE2\x82", U"\uFFFD"},                               // cut off after two
      {"\xF5\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},    // above U+10FFFF
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bytes);
    EXPECT_EQ(ui::decodeUtf8(k.bytes), k.expect);
  }
}

TEST(TextLayoutTest, EveryAccentedLetterIsOneGlyphOfItsOwn) {
  const Font& font = regular();
  const std::u32string word = ui::decodeUtf8("Configurações de música e visão");
  const ui::TextLayout l = ui::layoutText(font, word, 40);
  ASSERT_EQ(l.glyphs.size(), word.size());
  for (const ui::LaidGlyph& g : l.glyphs) {
    SCOPED_TRACE(uint32_t(g.codepoint));
    EXPECT_EQ(g.glyph, font.glyphIndex(g.codepoint));
    EXPECT_NE(g.glyph, 0);
    EXPECT_GT(g.advance, 0.0f);
  }
  // The accent does not change the letter's width in this font, and kerning
  // keeps words within a few pixels of their plain spelling.
  EXPECT_NEAR(width(U"\u00E7\u00E3o"), width(U"cao"), 1.0f);
  EXPECT_NEAR(width(U"m\u00FAsica"), width(U"musica"), 1.0f);
  // Widths add up: a string is its parts plus the kerning at the seams.
  const float space = font.advance(font.glyphIndex(U' '), 40);
  EXPECT_NEAR(width(U"S\u00E3o Paulo"), width(U"S\u00E3o") + space + width(U"Paulo"), 2.0f);
  EXPECT_GT(width(U"Configura\u00E7\u00F5es", 40, FontStyle::Bold), width(U"Configura\u00E7\u00F5es"));
  // Sizes scale linearly.
  EXPECT_NEAR(width(U"Configura\u00E7\u00F5es", 80), 2 * width(U"Configura\u00E7\u00F5es", 40), 0.5f);
}

TEST(TextLayoutTest, WrapsAtSpacesAndCutsOnlyWordsWiderThanALine) {
  const Font& font = regular();
  const std::u32string text = ui::decodeUtf8("Configurações de música");
  const float first = width(U"Configura\u00E7\u00F5es de");
  struct Case {
    float max_width;
    std::vector<std::u32string> lines;
  };
  const Case cases[] = {
      {first + 5, {U"Configura\u00E7\u00F5es de ", U"m\u00FAsica"}},
      {first - 5, {U"Configura\u00E7\u00F5es ", U"de m\u00FAsica"}},
      {10000, {U"Configura\u00E7\u00F5es de m\u00FAsica"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.max_width);
    const ui::TextLayout l = ui::layoutText(font, text, 40, {k.max_width, true, 1});
    ASSERT_EQ(l.lines.size(), k.lines.size());
    for (size_t i = 0; i < l.lines.size(); ++i) {
      std::u32string got;
      for (uint32_t g = l.lines[i].first; g < l.lines[i].first + l.lines[i].count; ++g)
        got += l.glyphs[g].codepoint;
      EXPECT_EQ(got, k.lines[i]);
      EXPECT_LE(l.lines[i].width, k.max_width);
      EXPECT_FLOAT_EQ(l.glyphs[l.lines[i].first].x, 0.0f);  // each line starts at its left
    }
  }
  // A single word wider than the line is cut where it overflows.
  const float narrow = width(U"Configura");
  const ui::TextLayout cut = ui::layoutText(font, U"Configura\u00E7\u00F5es", 40, {narrow + 1, true, 1});
  ASSERT_EQ(cut.lines.size(), 2u);
  EXPECT_EQ(cut.lines[0].count, 9u);
  EXPECT_LE(cut.lines[0].width, narrow + 1);
  // Explicit line breaks, and line heights that add up.
  const ui::TextLayout two = ui::layoutText(font, U"Dia\nNoite", 40);
  ASSERT_EQ(two.lines.size(), 2u);
  EXPECT_NEAR(two.baseline(1) - two.baseline(0), font.lineHeight(40), 1e-4f);
  EXPECT_NEAR(two.height, font.lineHeight(40) + font.ascent(40) - font.descent(40), 1e-3f);
}

class TextTest : public UiTest {};

TEST_F(TextTest, BestFitShrinksUntilTheTextFitsItsRect) {
  Object* o = box("Title", canvas(), {0, 0}, {300, 60});
  auto* t = o->addComponent<ui::Text>();
  t->text = "Selecione o veículo";
  t->font_size = 60;
  t->wrap = false;
  const float full = t->layout(1.0f, {300, 60}).width;
  EXPECT_GT(full, 300.0f);
  t->best_fit = true;
  t->min_font_size = 10;
  const ui::TextLayout& fitted = t->layout(1.0f, {300, 60});
  EXPECT_LE(fitted.width, 300.5f);
  EXPECT_LT(fitted.size, 60.0f);
  // The next size up would not have fitted: it is the largest that does.
  t->font_size = fitted.size + 1;
  t->best_fit = false;
  EXPECT_GT(t->layout(1.0f, {300, 60}).width, 300.0f);
}

TEST_F(TextTest, AlignmentPlacesLinesInTheRect) {
  struct Case {
    const char* name;
    ui::TextAlign align;
    float x_fraction;  // of the free width left of the line
    float y_fraction;  // of the free height above the block
  };
  const Case cases[] = {
      {"upper_left", ui::TextAlign::UpperLeft, 0, 0},   {"center", ui::TextAlign::Center, 0.5f, 0.5f},
      {"lower_right", ui::TextAlign::LowerRight, 1, 1}, {"middle_right", ui::TextAlign::MiddleRight, 1, 0.5f},
  };
  Object* o = box("Label", canvas(), {0, 0}, {600, 200});  // x 372..972, y 278..478
  auto* t = o->addComponent<ui::Text>();
  t->text = "Noite";
  t->font_size = 50;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    t->alignment = k.align;
    ui::DrawList list;
    ui::GlyphAtlas atlas;
    ui::DrawBuilder(list, atlas).build(ui::collectElements(world, screen()));
    const ui::TextLayout& l = t->layout(1.0f, {600, 200});
    ASSERT_EQ(list.quadCount(), 5u);
    // The first glyph's quad starts at the pen plus its bitmap's offset.
    const float pen = 372 + (600 - l.width) * k.x_fraction;
    const float left = list.vertices()[0].x;
    EXPECT_NEAR(left, pen, Font::kSdfPadding * 50 / Font::kSdfBaseSize + 2.0f);
    float top = 1e9f, bottom = -1e9f;
    for (const ui::Vertex& v : list.vertices()) top = std::min(top, v.y), bottom = std::max(bottom, v.y);
    const float block_top = 278 + (200 - l.height) * k.y_fraction;
    EXPECT_GT(top, block_top - 8);  // letters lie inside their line block (plus the field)
    EXPECT_LT(bottom, block_top + l.height + 8);
  }
}

TEST_F(TextTest, OutlineAndShadowDrawExtraPassesUnderTheLetters) {
  Object* o = box("Label", canvas(), {0, 0}, {600, 200});
  auto* t = o->addComponent<ui::Text>();
  t->text = "ok";
  auto quads = [&] {
    ui::DrawList list;
    ui::GlyphAtlas atlas;
    ui::DrawBuilder(list, atlas).build(ui::collectElements(world, screen()));
    return list;
  };
  EXPECT_EQ(quads().quadCount(), 2u);
  t->outline = true;
  t->shadow = true;
  t->shadow_color = {0, 0, 0, 0.5f};
  const ui::DrawList list = quads();
  ASSERT_EQ(list.quadCount(), 6u);
  // Shadow first, moved right and down; then the outline with a lowered
  // edge; the letters last.
  const auto& v = list.vertices();
  EXPECT_NEAR(v[0].x - v[16].x, 2.0f, 1e-4f);
  EXPECT_NEAR(v[0].y - v[16].y, 2.0f, 1e-4f);
  EXPECT_EQ(v[0].rgba[3], 128);
  EXPECT_GT(v[8].edge, 0.0f);
  EXPECT_EQ(v[16].edge, 0.0f);
}

}  // namespace
}  // namespace uitest
