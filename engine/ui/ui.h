#pragma once
// The on-screen interface: include this for everything of engine/ui.
//
// Scene data of a menu (objects' "position" is the offset from the anchors,
// in canvas units, y up; see ui_rect.h):
//
//   {"name": "Canvas", "components": [
//      {"type": "Canvas", "reference_resolution": [1344, 756], "match_width_or_height": 0.5}],
//    "children": [
//      {"name": "Button_Play", "position": [0, -40, 0], "components": [
//         {"type": "UiRect", "anchor_min": [0.5, 0.5], "anchor_max": [0.5, 0.5], "size": [360, 110]},
//         {"type": "Image", "color": "#2f80edff", "corner_radius": 24},
//         {"type": "Button", "on_click": [{"target": "Menu", "method": "Button_Play"}]}],
//       "children": [
//         {"name": "Label", "components": [
//            {"type": "UiRect", "anchor_min": [0, 0], "anchor_max": [1, 1], "size": [0, 0]},
//            {"type": "Text", "text": "JOGAR", "font_size": 44, "bold": true}]}]}]}
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/handler.h"
#include "engine/ui/icons.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/pictures.h"
#include "engine/ui/pointer_handler.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"

namespace engine {

// Adds the interface system to the world (once; later calls return it).
ui::UiSystem& installUi(World& world);

}  // namespace engine
