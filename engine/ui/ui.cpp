#include "engine/ui/ui.h"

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
  installUi(world).setDrawingEnabled(!context.headless);
});

}  // namespace engine
