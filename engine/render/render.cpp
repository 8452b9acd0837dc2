/*
 * Connects a world to its Renderer and gives it a screenshot entry point. installRenderer()
 * combines the caller's options with the platform's, adds the system and hooks the app's
 * screenshot callback to screenshot(), which looks the Renderer up at each call. The callbacks
 * keep a platform pointer and a world reference, so both must outlive their use.
 */
#include "engine/render/render.h"

#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"

namespace engine {

Renderer& installRenderer(World& world, Platform& platform, RendererOptions options) {
  if (Renderer* existing = world.system<Renderer>()) return *existing;
  options.use_gl = !platform.headless();
  // STREETHEAT_MSAA (what --msaa sets): samples a pixel of the 3D view, 0 off.
  if (const char* env = std::getenv("STREETHEAT_MSAA"); env && *env) {
    char* end = nullptr;
    const long n = std::strtol(env, &end, 10);
    // "8x" leaves text unread and "17" is out of range; both log a warning and keep the caller's
    // sample count.
    if (*end == '\0' && n >= 0 && n <= 16) {
      options.msaa_samples = int(n);
    } else {
      Log::warning(std::string("STREETHEAT_MSAA: expected 0 to 16 samples, got '") + env + "'");
    }
  }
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
