/*
 * Packs distance-field bitmaps into one square byte image, left to right on shelves stacked down
 * the image, and remembers where each one landed. glyph() and icon() answer from their maps and on
 * a miss go through store(), which asks place() for room and grows or clears the image when there
 * is none.
 */
#include "engine/ui/glyph_atlas.h"

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"
#include "engine/ui/icons.h"

namespace engine::ui {
namespace {
constexpr int kGap = 1;  // texels between entries, so filtering never bleeds
}

GlyphAtlas::GlyphAtlas() : pixels_(size_t(kStartSize) * kStartSize, 0) {}

// Sets x and y only on success. A bitmap 30 wide needs 31 texels with its gap, so at shelf_x_ 1000
// in a 1024 image it opens the next shelf.
bool GlyphAtlas::place(int w, int h, int& x, int& y) {
  if (w + kGap > size_ || h + kGap > size_) return false;
  if (shelf_x_ + w + kGap > size_) {  // next shelf
    shelf_y_ += shelf_h_;
    shelf_x_ = 0;
    shelf_h_ = 0;
  }
  if (shelf_y_ + h + kGap > size_) return false;
  x = shelf_x_;
  y = shelf_y_;
  shelf_x_ += w + kGap;
  shelf_h_ = std::max(shelf_h_, h + kGap);
  return true;
}

void GlyphAtlas::grow() {
  const int bigger = size_ * 2;
  std::vector<uint8_t> next(size_t(bigger) * bigger, 0);
  for (int row = 0; row < size_; ++row)
    std::memcpy(&next[size_t(row) * bigger], &pixels_[size_t(row) * size_], size_t(size_));
  pixels_.swap(next);
  // Shelves continue below the old area; entries keep their texel places.
  shelf_y_ += shelf_h_;
  shelf_x_ = 0;
  shelf_h_ = 0;
  size_ = bigger;
  ++generation_;
}

void GlyphAtlas::clear() {
  Log::warning("Interface glyph atlas full: cleared and baked again");
  std::fill(pixels_.begin(), pixels_.end(), 0);
  glyphs_.clear();
  icons_.clear();
  shelf_x_ = shelf_y_ = shelf_h_ = 0;
  ++generation_;
}

AtlasEntry GlyphAtlas::store(const GlyphBitmap& bitmap) {
  AtlasEntry e;
  e.x_offset = bitmap.x_offset;
  e.y_offset = bitmap.y_offset;
  // Takes no room, but the caller still caches the entry.
  if (bitmap.width <= 0 || bitmap.height <= 0) return e;
  int x = 0, y = 0;
  while (!place(bitmap.width, bitmap.height, x, y)) {
    if (size_ < kMaxSize)
      grow();
    else
      clear();
  }
  for (int row = 0; row < bitmap.height; ++row)
    std::memcpy(&pixels_[size_t(y + row) * size_ + size_t(x)],
                &bitmap.pixels[size_t(row) * bitmap.width], size_t(bitmap.width));
  // Equal bounds mean no dirty rows; merging with them would stretch the range up to row 0.
  if (dirty_first_ == dirty_end_) {
    dirty_first_ = y;
    dirty_end_ = y + bitmap.height;
  } else {
    dirty_first_ = std::min(dirty_first_, y);
    dirty_end_ = std::max(dirty_end_, y + bitmap.height);
  }
  e.x = x;
  e.y = y;
  e.width = bitmap.width;
  e.height = bitmap.height;
  return e;
}

AtlasEntry GlyphAtlas::glyph(const Font& font, FontStyle style, int glyph_index) {
  // Style in the high half, index in the low. The 32-bit cast keeps a negative index from spilling
  // into the style bits.
  const uint64_t key = (uint64_t(style) << 32) | uint32_t(glyph_index);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  const AtlasEntry e = store(font.sdf(glyph_index));
  glyphs_[key] = e;
  return e;
}

std::optional<AtlasEntry> GlyphAtlas::icon(std::string_view name) {
  if (auto it = icons_.find(std::string(name)); it != icons_.end()) return it->second;
  auto bitmap = iconBitmap(name, kIconBox, kIconPadding);
  if (!bitmap) return std::nullopt;
  const AtlasEntry e = store(*bitmap);
  icons_[std::string(name)] = e;
  return e;
}

}  // namespace engine::ui
