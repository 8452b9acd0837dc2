/*
 * Checks that Translate picks the language from the system's and keeps the Text beside it in that
 * language frame after frame.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "frontend/controller.h"
#include "state/shared_state.h"
#include "frontend/translate.h"

namespace {

TEST(TranslateTest, PortugueseSystemsShowThePortugueseTextEveryFrame) {
  struct Case {
    const char* language;
    int expected_language;
    const char* shown;
  };
  for (const Case c : {Case{"Portuguese", 0, "Jogar"}, Case{"English", 1, "Play"},
                       Case{"Spanish", 1, "Play"}}) {
    SCOPED_TRACE(c.language);
    state::resetSharedState();
    engine::World world;
    world.app().setSystemLanguage(c.language);
    engine::Object* label = world.createObject("Label");
    auto* text = label->addComponent<engine::ui::Text>();
    text->text = "Play";
    auto* tr = label->addComponent<Translate>();
    tr->text_portuguese = "Jogar";
    // Checked before any frame runs: adding Translate is enough to settle the language, so the
    // system language is set first. Portuguese gives 0, the other two cases 1.
    EXPECT_EQ(Controller::language, c.expected_language);
    world.frame(1 / 60.f);
    EXPECT_EQ(text->text, c.shown);
    text->text = "Play";  // something else writes the element: replaced again next frame
    world.frame(1 / 60.f);
    EXPECT_EQ(text->text, c.shown);
  }
}

}  // namespace
