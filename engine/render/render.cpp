#include "engine/render/render.h"

#include "engine/app/platform.h"
#include "engine/core/world.h"
#include "engine/render/sdl_platform.h"

namespace engine {

Renderer& installRenderer(World& world, Platform& platform) {
  if (Renderer* existing = world.system<Renderer>()) return *existing;
  RendererOptions options;
  auto* sdl = dynamic_cast<SdlPlatform*>(&platform);
  options.use_gl = sdl != nullptr && !platform.headless();
  if (sdl) {
    options.view_size = [sdl] { return ViewSize{sdl->drawableSize(), sdl->renderResolution()}; };
    options.shadow_map_size = sdl->options().shadow_map_size;
  } else {
    Platform* p = &platform;
    options.view_size = [p] { return ViewSize{p->windowSize(), {0, 0}}; };
  }
  Renderer& renderer = world.addSystem<Renderer>(std::move(options));
  if (sdl) sdl->setContextLostHandler([&renderer] { renderer.contextLost(); });
  return renderer;
}

bool screenshot(World& world, const std::filesystem::path& file, std::string* error) {
  Renderer* r = world.system<Renderer>();
  if (!r) {
    if (error) *error = "no renderer installed";
    return false;
  }
  return r->screenshot(world, file, error);
}

}  // namespace engine
