#pragma once
// The built-in icon set, drawn from shapes (sdf_shapes.h) in a design box of
// [-1, 1] on both axes (y up) and rendered as signed-distance bitmaps, so an
// icon stays sharp at any size and takes the colour of its image. Names:
//   arrow_left arrow_right arrow_up arrow_down play pause settings close
//   lock check music sun moon video star car steering accelerator brake
//   fist gun door jump circle crosshair bullet reload run crouch roll hand
//   scope (a full-box sight picture: dark around a round view)
#include <optional>
#include <span>
#include <string_view>

#include "engine/core/math.h"
#include "engine/ui/font.h"

namespace engine::ui {

std::span<const std::string_view> iconNames();
bool isIcon(std::string_view name);

// Signed distance of the icon's shape at p (design units, negative inside);
// nullopt for an unknown name.
std::optional<float> iconDistance(std::string_view name, Vec2 p);

// Distance bitmap with the glyph encoding (128 on the outline, larger inside):
// `box` texels span the design box, with `padding` texels of field around it
// (so the offsets are -padding).
std::optional<GlyphBitmap> iconBitmap(std::string_view name, int box = 80, int padding = 8);

}  // namespace engine::ui
