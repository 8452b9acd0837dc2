/*
 * Supplies the parts of Image that need more than its header: the limited fill amount, the check
 * of the picture name at start, and the field descriptions. One name table serves both reading and
 * writing of the fill method, so the two directions agree.
 */
#include "engine/ui/image.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/ui/pictures.h"

namespace engine::ui {
namespace {
constexpr std::array<EnumName<FillMethod>, 4> kFillMethods{{
    {FillMethod::None, "none"},
    {FillMethod::Horizontal, "horizontal"},
    {FillMethod::Vertical, "vertical"},
    {FillMethod::Radial, "radial"},
}};
}  // namespace

// Limits the value on reading and leaves fill_amount itself as set, so 1.5 counts as 1 but remains
// stored.
float Image::clampedFill() const { return std::clamp(fill_amount, 0.0f, 1.0f); }

void Image::onStart() {
  // An empty name means a plain shape and is not reported. Remembering the last reported name
  // keeps a repeated start from logging it again.
  if (!picture.empty() && !PictureLibrary::has(picture) && reported_picture_ != picture) {
    reported_picture_ = picture;
    Log::warning("Image on '" + object().path() + "': no picture named '" + picture +
                 "' (icons: " + iconNamesList() + "); drawn as a plain shape");
  }
}

}  // namespace engine::ui

namespace engine {

bool FieldCodec<ui::FillMethod>::read(FieldReader in, ui::FillMethod& v,
                                      LoadContext& ctx) {
  const nlohmann::json& j = in.json();
  return ui::readEnum(j, v, ctx, ui::kFillMethods);
}

void FieldCodec<ui::FillMethod>::write(ui::FillMethod v, FieldWriter out) { out.string(ui::enumName(v, ui::kFillMethods)); }

// reported_picture_ is left out because it is run-time state.
ENGINE_REGISTER_AS(ui::Image, "Image", UiImage) {
  ui::Graphic::describeGraphic(t);
  t.field("picture", &ui::Image::picture);
  t.field("corner_radius", &ui::Image::corner_radius);
  t.field("border_width", &ui::Image::border_width);
  t.field("border_color", &ui::Image::border_color);
  t.field("fill_center", &ui::Image::fill_center);
  t.field("preserve_aspect", &ui::Image::preserve_aspect);
  t.field("fill_method", &ui::Image::fill_method);
  t.field("fill_amount", &ui::Image::fill_amount);
  t.field("fill_origin", &ui::Image::fill_origin);
  t.field("fill_clockwise", &ui::Image::fill_clockwise);
}

}  // namespace engine
