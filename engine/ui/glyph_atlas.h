#pragma once
// One 8-bit texture of signed-distance bitmaps: glyphs of both fonts and the
// icons, baked on first use on the CPU (no GL here) and uploaded by the
// renderer from the rows that changed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ui/font.h"

namespace engine::ui {

struct AtlasEntry {
  int x = 0, y = 0, width = 0, height = 0;  // texels; width 0: nothing to draw (a space)
  float x_offset = 0, y_offset = 0;         // texels from the pen (glyphs) or box corner (icons)
};

class GlyphAtlas {
 public:
  static constexpr int kStartSize = 1024;
  static constexpr int kMaxSize = 4096;
  static constexpr int kIconBox = 80;      // texels across an icon's design box
  static constexpr int kIconPadding = 8;   // texels of field around it

  GlyphAtlas();

  // Copies, so a later bake (which may move things) cannot invalidate them.
  AtlasEntry glyph(const Font& font, FontStyle style, int glyph_index);
  // nullopt for unknown icon names.
  std::optional<AtlasEntry> icon(std::string_view name);

  int size() const { return size_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // Rows [first, end) changed since markUploaded(); empty when first == end.
  int dirtyFirst() const { return dirty_first_; }
  int dirtyEnd() const { return dirty_end_; }
  void markUploaded() { dirty_first_ = dirty_end_ = 0; }
  // Bumped when the texture was resized or cleared: upload it whole.
  uint64_t generation() const { return generation_; }
  size_t entryCount() const { return glyphs_.size() + icons_.size(); }

 private:
  AtlasEntry store(const GlyphBitmap& bitmap);
  bool place(int w, int h, int& x, int& y);
  void grow();
  void clear();

  int size_ = kStartSize;
  std::vector<uint8_t> pixels_;
  int shelf_x_ = 0, shelf_y_ = 0, shelf_h_ = 0;
  int dirty_first_ = 0, dirty_end_ = 0;
  uint64_t generation_ = 1;
  std::unordered_map<uint64_t, AtlasEntry> glyphs_;
  std::unordered_map<std::string, AtlasEntry> icons_;
};

}  // namespace engine::ui
