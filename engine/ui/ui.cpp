#include "engine/ui/ui.h"

#include "engine/core/world.h"
#include "engine/platform/platform.h"

namespace engine {

ui::UiSystem& installUi(World& world) {
  if (ui::UiSystem* existing = world.system<ui::UiSystem>()) return *existing;
  return world.addSystem<ui::UiSystem>();
}

ui::UiSystem& installUi(World& world, Platform& platform) {
  ui::UiSystem& ui = installUi(world);
  // Headless runs keep layout and events and draw nothing.
  ui.setDrawingEnabled(!platform.headless());
  // Pointers arrive in drawable pixels of the window; the display is the
  // whole monitor on a desktop.
  Platform* p = &platform;
  ui.setScreenSource([p] {
    const Resolution r = p->windowSize();
    return Vec2{float(r.width), float(r.height)};
  });
  return ui;
}

}  // namespace engine
