#pragma once
// The on-screen interface: include this for everything of engine/ui.
//
// Scene data of a menu. An object's "position" is its pivot's offset from
// its anchors in canvas units, y up, and its "scale" scales it about the
// pivot (see ui_rect.h); handlers call methods registered with t.method on
// the behaviours of their target (see handler.h):
//
//   {"name": "Menu", "components": [{"type": "MainMenu"}]},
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
//            {"type": "Text", "text": "Jogar", "font_size": 44, "bold": true}]}]},
//      {"name": "Sensibility", "position": [0, -200, 0], "components": [
//         {"type": "UiRect", "size": [600, 60]},
//         {"type": "Image", "color": "#33415cff", "corner_radius": 30},
//         {"type": "Slider", "min_value": 0.5, "max_value": 2, "value": 1,
//          "on_value_changed": [{"target": "Menu", "method": "Sensibility_Changed"}]}]}]}
//
// The look that reads on a phone: touch targets of 96 canvas units or more
// (about 9 mm on a 6" phone at the reference resolution), texts of 32 units
// or more (outline or shadow over the 3D view), flat colours with strong
// contrast, rounded corners of 16-32 units. Icons by name: see icons.h.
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

class Platform;

// Adds the interface system to the world (once; later calls return it).
ui::UiSystem& installUi(World& world);
// The same for a run on `platform`: laid out at its window size, drawn unless
// it is headless. Install it after the renderer: it draws over the 3D view.
ui::UiSystem& installUi(World& world, Platform& platform);

}  // namespace engine
