#pragma once
// Translate: shows the Portuguese text of an interface text element where the
// device's system language is Portuguese. It sits beside the Text it
// replaces; any other language leaves the element's own (English) text.
#include <string>

#include "engine/core/behaviour.h"

class Translate : public engine::Behaviour {
 public:
  // --- scene data ---
  std::string text_portuguese;

  static constexpr const char* kPortuguese = "Portuguese";  // Application::systemLanguage()

  void onCreate() override;
  void update() override;
};
