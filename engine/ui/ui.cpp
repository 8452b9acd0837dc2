#include "engine/ui/ui.h"

#include "engine/app/platform.h"
#include "engine/core/system.h"
#include "engine/core/world.h"

namespace engine {

ui::UiSystem& installUi(World& world) {
  if (ui::UiSystem* existing = world.system<ui::UiSystem>()) return *existing;
  return world.addSystem<ui::UiSystem>();
}

// After physics, render and audio: the interface draws over the 3D view.
// Headless runs keep layout and events and draw nothing.
ENGINE_SYSTEM_INSTALLER(ui, 400, [](World& world, const InstallContext& context) {
  ui::UiSystem& ui = installUi(world);
  ui.setDrawingEnabled(!context.headless);
  // Pointers arrive in drawable pixels of the window; the display is the
  // whole monitor on a desktop.
  if (Platform* platform = context.platform)
    ui.setScreenSource([platform] {
      const Resolution r = platform->windowSize();
      return Vec2{float(r.width), float(r.height)};
    });
});

}  // namespace engine
