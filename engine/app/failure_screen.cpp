/*
 * Builds a small message scene in memory and loads it in place of the current one, so no scene
 * file has to be read at that point. The scene is JSON and names the QuitOnTouch component by the
 * string it is registered under here; that component asks the application to quit. Meanwhile
 * runApp keeps running frames, and it returns 1 in the end because it has already marked the run
 * as failed.
 */
#include "engine/app/failure_screen.h"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/application.h"
#include "engine/core/behaviour.h"
#include "engine/core/input.h"
#include "engine/core/registry.h"
#include "engine/core/scene_library.h"
#include "engine/core/world.h"

namespace engine {

namespace {

constexpr const char* kFailureScene = "Engine_Failure";

// Quits on the first touch released, click or key after a short grace, so
// the touch that was on the screen when the flow failed does not count.
class QuitOnTouch : public Behaviour {
 public:
  static constexpr double kGraceSeconds = 0.4;  // s of real time

  void update() override {
    waited_ += time().unscaledDeltaTime;
    // Input during the grace is dropped, not kept for later; at 60 frames a second that is about
    // 24 frames.
    if (waited_ < kGraceSeconds) return;
    if (touched()) world().app().quit();
  }

 private:
  bool touched() const {
    const Input& in = input();
    if (in.mouseButtonDown(0)) return true;
    for (const Pointer& p : in.pointers())
      if (p.phase == PointerPhase::Ended) return true;
    for (int k = 0; k < int(Key::Count); ++k)
      if (in.getKeyDown(Key(k))) return true;
    return false;
  }
  double waited_ = 0.0;
};

}  // namespace

}  // namespace engine

ENGINE_REGISTER_AS(engine::QuitOnTouch, "QuitOnTouch", QuitOnTouch) {}

namespace engine {

namespace {

using json = nlohmann::json;

// The anchors make y an offset from the middle of the canvas. The box grows with the font, so size
// 52 gives a height of 124.8 and leaves room for wrapped text.
json line(const std::string& name, const std::string& text, float y, float size, const char* color) {
  return {{"name", name},
          {"position", {0, y, 0}},
          {"components",
           {{{"type", "UiRect"}, {"anchor_min", {0.5, 0.5}}, {"anchor_max", {0.5, 0.5}},
             {"pivot", {0.5, 0.5}}, {"size", {1100, size * 2.4f}}},
            {{"type", "Text"}, {"text", text}, {"font_size", size}, {"alignment", "center"},
             {"color", color}, {"bold", true}, {"wrap", true}}}}};
}

json failureScene(bool portuguese) {
  const std::string title = portuguese ? "ALGO DEU ERRADO" : "SOMETHING WENT WRONG";
  const std::string body = portuguese ? "O jogo não pode continuar e vai fechar."
                                      : "The game cannot go on and has to close.";
  const std::string hint = portuguese ? "TOQUE NA TELA PARA SAIR" : "TOUCH THE SCREEN TO QUIT";
  json canvas = {
      {"name", "Failure_Canvas"},
      {"components",
       {{{"type", "Canvas"}, {"reference_resolution", {1344, 756}}, {"match_width_or_height", 0.5},
         {"sort_order", 100}},
        {{"type", "QuitOnTouch"}}}},
      {"children",
       {{{"name", "Backdrop"},
         {"components",
          {{{"type", "UiRect"}, {"anchor_min", {0, 0}}, {"anchor_max", {1, 1}}, {"pivot", {0.5, 0.5}},
            {"size", {0, 0}}},
           {{"type", "Image"}, {"color", "#0d1322"}}}}},
        line("Title", title, 80, 52, "#ffffff"),
        line("Message", body, -10, 32, "#b9c3d9"),
        line("Hint", hint, -130, 28, "#ffb703")}}};
  // json::array makes this a list of one object for certain, where bare braces around a single
  // value could be taken as the value itself.
  return {{"objects", json::array({canvas})}};
}

}  // namespace

bool showFailureScreen(World& world) {
  // The scene has to be in the library before it can be loaded by name. A system language other
  // than "Portuguese" gets the English text.
  world.scenes().addScene(kFailureScene, failureScene(world.app().systemLanguage() == "Portuguese"));
  return world.loadSceneNow(kFailureScene);
}

}  // namespace engine
