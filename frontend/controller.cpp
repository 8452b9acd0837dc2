/*
 * Prepares process-wide state, then hands over to the main menu. The optional erase runs before
 * the sequence starts, so the settings read there already reflect it.
 */
#include "frontend/controller.h"

#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "frontend/scene_names.h"
#include "state/pref_keys.h"

ENGINE_REGISTER(Controller) { t.field("reset", &Controller::reset); }

void Controller::onStart() {
  world().dontDestroyOnLoad(gameObject());
  if (reset) prefs().deleteAll();
  startSequence(Boot(), "Boot");
}

engine::Sequence Controller::Boot() {
  engine::Application& app = world().app();
  // Truncated toward zero: 1920 x 1080 becomes 1344 x 756.
  app.setResolution(int(float(app.screenWidth()) * kResolutionScale),
                    int(float(app.screenHeight()) * kResolutionScale), true);
  control = prefs().getInt(prefkey::kControl);
  sensibility = prefs().getFloat(prefkey::kSensibility);
  // Zero counts as not set and becomes 1, while a saved 0.4 is kept.
  if (sensibility == 0.0f) sensibility = 1.0f;
  co_await engine::wait(kMainMenuDelay);
  world().loadScene(std::string(scene::kMainMenu));
}
