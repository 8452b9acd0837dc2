#pragma once
// Image: a flat shape (rectangle, rounded, a ring as a frame) or a picture by
// name (a built-in icon, see icons.h, or one added to the PictureLibrary),
// tinted by `color`, optionally filled only in part (life bars, timers).
// Its scale is its object's local scale (see ui_rect.h).
#include <string>

#include "engine/ui/enum_codec.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

enum class FillMethod : uint8_t { None, Horizontal, Vertical, Radial };

class Image : public Graphic {
 public:
  Image() : Graphic(true) {}

  // --- scene data ---------------------------------------------------------
  std::string picture;          // "" plain shape; an icon name ("play") or a library picture
  float corner_radius = 0.0f;   // canvas units; half the smaller side gives a pill or a circle
  float border_width = 0.0f;    // canvas units; > 0 draws a frame of `border_color`
  Color border_color{1.0f, 1.0f, 1.0f, 1.0f};
  bool fill_center = true;      // false with a border: only the frame is drawn
  bool preserve_aspect = false; // pictures: fit inside the rect keeping their shape
  FillMethod fill_method = FillMethod::None;
  float fill_amount = 1.0f;     // 0..1, the part shown
  // Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom,
  // 1 top. Radial: 0 top, 1 right, 2 bottom, 3 left.
  int fill_origin = 0;
  bool fill_clockwise = true;   // radial fills

  // --- helpers ------------------------------------------------------------
  float clampedFill() const;
  void onStart() override;  // reports an unknown picture name once

 private:
  friend class DrawBuilder;
  std::string reported_picture_;  // last unknown name written to the log
};

}  // namespace engine::ui

namespace engine {
template <>
struct FieldCodec<ui::FillMethod> {
  static const char* typeName() { return "fill method"; }
  static bool read(FieldReader in, ui::FillMethod& v, LoadContext& ctx);
  static void write(ui::FillMethod v, FieldWriter out);
};
}  // namespace engine
