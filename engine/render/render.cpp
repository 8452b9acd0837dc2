#include "engine/render/render.h"

#include "engine/core/world.h"
#include "engine/platform/platform.h"

namespace engine {

Renderer& installRenderer(World& world, Platform& platform, RendererOptions options) {
  if (Renderer* existing = world.system<Renderer>()) return *existing;
  options.use_gl = !platform.headless();
  Platform* p = &platform;
  options.view_size = [p] { return ViewSize{p->windowSize(), p->renderResolution()}; };
  Renderer& renderer = world.addSystem<Renderer>(std::move(options));
  world.app().screenshot = [&world](const std::filesystem::path& file, std::string* why) {
    return screenshot(world, file, why);
  };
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
