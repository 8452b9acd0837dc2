#include "engine/core/application.h"

namespace engine {

void Application::setResolution(int width, int height, bool fullscreen) {
  if (width <= 0 || height <= 0) return;  // a bad request keeps the current one
  resolution_ = {width, height};
  fullscreen_ = fullscreen;
  if (on_resolution_change) on_resolution_change(resolution_, fullscreen);
}

}  // namespace engine
