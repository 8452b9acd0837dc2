// The built-in icons: each is a distinct, drawable shape inside its box.
#include <gtest/gtest.h>

#include <set>

#include "engine/ui/icons.h"

namespace {

using engine::ui::iconBitmap;
using engine::ui::iconNames;

TEST(IconsTest, EveryIconCoversPartOfItsBoxAndLooksUnlikeTheOthers) {
  // The bitmap is padded on both sides: 48 + 2 * 4 = 56 pixels wide.
  constexpr int kBox = 48, kPad = 4;
  std::set<std::vector<bool>> seen;
  for (std::string_view name : iconNames()) {
    SCOPED_TRACE(std::string(name));
    auto bitmap = iconBitmap(name, kBox, kPad);
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->width, kBox + 2 * kPad);
    std::vector<bool> inside;
    int covered = 0, border_covered = 0;
    for (int y = 0; y < bitmap->height; ++y)
      for (int x = 0; x < bitmap->width; ++x) {
        // Pixels above 128 count as inside; softer edge pixels do not.
        const bool in = bitmap->pixels[size_t(y) * bitmap->width + x] > 128;
        inside.push_back(in);
        covered += in;
        const bool in_padding = x < kPad || y < kPad || x >= kPad + kBox || y >= kPad + kBox;
        border_covered += in && in_padding;
      }
    // The share is of the 48 x 48 box, 2304 pixels, without the padding. The limits below
    // therefore accept 185 to 1843 covered pixels.
    const float share = float(covered) / float(kBox * kBox);
    EXPECT_GT(share, 0.08f);  // visible
    EXPECT_LT(share, 0.8f);   // not a blob
    EXPECT_EQ(border_covered, 0);  // stays inside its design box
    // insert reports false when the same mask is already in the set, so only pixel-for-pixel equal
    // icons fail.
    EXPECT_TRUE(seen.insert(inside).second) << "same picture as an earlier icon";
  }
  // A lower bound, so adding icons does not break the test.
  EXPECT_GE(iconNames().size(), 23u);
  EXPECT_FALSE(iconBitmap("no_such_icon"));
}

TEST(IconsTest, ArrowsPointTheWayTheirNamesSay) {
  // The tip of a chevron is the side whose middle is covered.
  auto covered = [](std::string_view name, float x, float y) {
    // The result is dereferenced, so the name must be a known icon. A negative distance means
    // inside the shape.
    return *engine::ui::iconDistance(name, {x, y}) < 0.0f;
  };
  // Points are measured from the icon's centre with y pointing up, so the tip of arrow_up is at
  // +0.36.
  EXPECT_TRUE(covered("arrow_left", -0.36f, 0.0f));
  EXPECT_FALSE(covered("arrow_left", 0.36f, 0.0f));
  EXPECT_TRUE(covered("arrow_right", 0.36f, 0.0f));
  EXPECT_TRUE(covered("arrow_up", 0.0f, 0.36f));
  EXPECT_TRUE(covered("arrow_down", 0.0f, -0.36f));
  EXPECT_TRUE(covered("play", 0.6f, 0.0f));
  EXPECT_FALSE(covered("play", -0.6f, 0.6f));
}

}  // namespace
