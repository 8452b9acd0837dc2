#pragma once
// Turns a layout pass into quads: images (shapes, frames, fills, pictures,
// icons) and texts (shadow, outline, then the letters), in drawing order.
#include <vector>

#include "engine/ui/draw_list.h"
#include "engine/ui/glyph_atlas.h"
#include "engine/ui/layout.h"

namespace engine::ui {

class Image;
class Text;

class DrawBuilder {
 public:
  DrawBuilder(DrawList& out, GlyphAtlas& atlas) : out_(out), atlas_(atlas) {}

  void build(const std::vector<UiElement>& elements);
  void addImage(const Image& image, const UiElement& element);
  void addText(const Text& text, const UiElement& element);

 private:
  Vec4 atlasUv(const AtlasEntry& e) const;
  DrawList& out_;
  GlyphAtlas& atlas_;
};

}  // namespace engine::ui
