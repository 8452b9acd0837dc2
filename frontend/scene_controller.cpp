/*
 * Quits on the frame Escape goes down, provided the scene data turned the flag on.
 */
#include "frontend/scene_controller.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"

ENGINE_REGISTER(SceneController) {
  t.field("ExitGameWhenPressEsc", &SceneController::ExitGameWhenPressEsc);
}

void SceneController::update() {
  if (ExitGameWhenPressEsc && input().getKeyDown(engine::Key::Escape)) world().app().quit();
}
