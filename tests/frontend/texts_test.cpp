// Every text a player reads in the menus, the panels, the loaders and the
// city, on the game's own scene and template files: translated into
// Portuguese, and set at one size that fits its box in both languages (no
// best-fit shrinking, no wrapping into what lies below or above), labels of
// one kind at one size.
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/ui/layout.h"
#include "engine/ui/text.h"
#include "frontend/translate.h"
#include "menu_fixture.h"

namespace {

using menutest::MenuTest;

// Where each text is seen: a scene, or a template copied into an empty one.
struct Place {
  const char* scene;     // loaded as is, or
  const char* tmpl;      // copied into the empty scene "Stage"
};
const Place kPlaces[] = {
    {"MainMenu", nullptr},      {"Vehicle_Selection", nullptr}, {"TimeSelection", nullptr},
    {"Loading", nullptr},       {"Loading_MainMenu", nullptr},  {"City_1", nullptr},
    {nullptr, "Settings_Panel"}, {nullptr, "Pause_Panel"},      {nullptr, "Ads_Loading"},
    {nullptr, "Interstitial_Background"}, {nullptr, "Boot_Splash"},
};

// Names, not words: the same in every language.
const std::set<std::string> kNames = {"STREET HEAT", "StreetHeat Studio"};

// Words, not a version number ("v0.1.0") or a sign ("−", "+").
bool hasLetters(const std::string& s) {
  int letters = 0;
  for (unsigned char c : s) letters += std::isalpha(c) ? 1 : 0;
  return letters >= 2;
}

struct Seen {
  std::string where;  // "Pause_Panel: Window/Button_MainMenu/Label"
  engine::Object* object = nullptr;
  engine::ui::Text* text = nullptr;
  const Translate* translate = nullptr;
};

class TextsTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    world.scenes().addScene("Stage", menutest::scene({}));
  }

  void open(const Place& p) {
    ASSERT_TRUE(world.loadSceneNow(p.scene ? p.scene : "Stage")) << errorText();
    if (!p.tmpl) return;
    std::string error;
    auto data = world.scenes().templateByName(p.tmpl, error);
    ASSERT_TRUE(data) << error;
    ASSERT_NE(world.instantiate(engine::TemplateRef(data)), nullptr) << errorText();
  }

  // Every Text below every root, shown or hidden (a panel's hidden tick).
  std::vector<Seen> texts(const std::string& place) {
    std::vector<Seen> out;
    std::vector<std::pair<engine::Object*, std::string>> stack;
    for (engine::Object* r : world.roots()) stack.push_back({r, r->name()});
    while (!stack.empty()) {
      auto [o, path] = stack.back();
      stack.pop_back();
      if (auto* t = o->getComponent<engine::ui::Text>())
        out.push_back({place + ": " + path, o, t, o->getComponent<Translate>()});
      for (engine::Object* c : o->children()) stack.push_back({c, path + "/" + c->name()});
    }
    return out;
  }

  // The text laid out in its box at its own size, as drawn at 1344 x 756.
  struct Fit {
    bool fits = false;
    size_t lines = 0;
    float width = 0, box_width = 0;  // canvas units
  };
  Fit fit(const Seen& s, const std::string& words) {
    const auto l = engine::ui::layoutOf(*s.object, engine::ui::screenOf(world));
    Fit f;
    if (!l) return f;
    const float ppu = l->mapping.factor * l->frame.scale.x;
    const engine::Vec2 box = l->frame.size * l->frame.scale * l->mapping.factor;
    // The element's own style with these words, at its own size.
    engine::ui::Text& t = *s.text;
    const std::string kept = t.text;
    const bool kept_fit = t.best_fit;
    t.text = words;
    t.best_fit = false;
    const engine::ui::TextLayout laid = t.layout(ppu, box);
    t.text = kept;
    t.best_fit = kept_fit;
    f.fits = laid.width <= box.x + 0.5f && laid.height <= box.y + 0.5f;
    f.lines = laid.lines.size();
    f.width = laid.width / ppu;
    f.box_width = box.x / ppu;
    return f;
  }
};

std::string portuguese(const Seen& s) {
  return s.translate ? s.translate->text_portuguese : s.text->text;
}

TEST_F(TextsTest, EveryTextWithWordsHasItsPortugueseText) {
  for (const Place& p : kPlaces) {
    open(p);
    for (const Seen& s : texts(p.scene ? p.scene : p.tmpl)) {
      const std::string& words = s.text->text;
      // The showroom's caption is written by VehicleNameLabel (its own test).
      if (!hasLetters(words) || kNames.count(words) || s.object->name() == "Vehicle_Name") continue;
      EXPECT_TRUE(s.translate && !s.translate->text_portuguese.empty()) << s.where << ": " << words;
    }
  }
}

// At its own size, never shrunk: each text fits its box in English and in
// Portuguese, as many lines as its box holds (one for a label that does
// not wrap), so nothing runs into the icon or the text beside it.
TEST_F(TextsTest, EveryTextFitsItsBoxAtItsOwnSizeInBothLanguages) {
  for (const Place& p : kPlaces) {
    open(p);
    for (const Seen& s : texts(p.scene ? p.scene : p.tmpl)) {
      for (const std::string& words : {s.text->text, portuguese(s)}) {
        const Fit f = fit(s, words);
        EXPECT_TRUE(f.fits) << s.where << ": \"" << words << "\" is " << f.width
                            << " units wide in a box of " << f.box_width << " (" << f.lines
                            << " lines)";
      }
    }
  }
}

// Labels of one kind share one size, chosen for the longest language.
TEST_F(TextsTest, LabelsOfOneKindShareOneSize) {
  struct Kind {
    const char* what;
    std::vector<std::string> labels;  // "<place>: <path>"
  };
  const Kind kinds[] = {
      {"pill buttons",
       {"Vehicle_Selection: Canvas/Button_Back/Label", "Vehicle_Selection: Canvas/Button_Next/Label",
        "Vehicle_Selection: Canvas/Button_Unlock/Label", "TimeSelection: Canvas/Button_Back/Label",
        "TimeSelection: Canvas/Button_Next/Label", "Settings_Panel: Settings_Panel/Window/Button_Done/Label",
        "Pause_Panel: Pause_Panel/Window/Button_MainMenu/Label",
        "Pause_Panel: Pause_Panel/Window/Button_Continue/Label"}},
      {"option buttons",
       {"Settings_Panel: Settings_Panel/Window/Controls/Button_Buttons/Label",
        "Settings_Panel: Settings_Panel/Window/Controls/Button_Tilt/Label",
        "Settings_Panel: Settings_Panel/Window/Music/Button_Music/Label",
        "Pause_Panel: Pause_Panel/Window/Controls/Button_Buttons/Label",
        "Pause_Panel: Pause_Panel/Window/Controls/Button_Tilt/Label",
        "Pause_Panel: Pause_Panel/Window/Music/Button_Music/Label"}},
      {"panel rows",
       {"Settings_Panel: Settings_Panel/Window/Controls/Label", "Settings_Panel: Settings_Panel/Window/Sensibility/Label",
        "Settings_Panel: Settings_Panel/Window/Music/Label", "Pause_Panel: Pause_Panel/Window/Controls/Label",
        "Pause_Panel: Pause_Panel/Window/Sensibility/Label", "Pause_Panel: Pause_Panel/Window/Music/Label"}},
      {"panel titles",
       {"Settings_Panel: Settings_Panel/Window/Title", "Pause_Panel: Pause_Panel/Window/Title"}},
  };
  std::map<std::string, float> sizes;
  std::map<std::string, bool> shrinks;
  for (const Place& p : kPlaces) {
    open(p);
    for (const Seen& s : texts(p.scene ? p.scene : p.tmpl)) {
      sizes[s.where] = s.text->font_size;
      shrinks[s.where] = s.text->best_fit;
    }
  }
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(sizes.count(k.labels[0])) << k.labels[0];
    for (const std::string& l : k.labels) {
      ASSERT_TRUE(sizes.count(l)) << l;
      EXPECT_EQ(sizes[l], sizes[k.labels[0]]) << l;
      EXPECT_FALSE(shrinks[l]) << l << " shrinks to fit instead of having its kind's size";
    }
  }
}

// The showroom's caption: each vehicle's name in Portuguese, fitting.
TEST_F(TextsTest, VehicleNamesAreShownInPortuguese) {
  world.app().setSystemLanguage(Translate::kPortuguese);
  open(Place{"Vehicle_Selection", nullptr});
  frames(2);
  engine::Object* caption = world.find("Vehicle_Name");
  ASSERT_NE(caption, nullptr);
  const std::string first = caption->getComponent<engine::ui::Text>()->text;
  EXPECT_EQ(first, "ESPORTIVO");
  std::set<std::string> names{first};
  for (const Seen& s : texts("Vehicle_Selection"))
    if (s.object == caption) {
      for (int v = 2; v <= 10; ++v) {
        press("Button_Right");
        frames(1);
        names.insert(s.text->text);
        EXPECT_TRUE(fit(s, s.text->text).fits) << s.text->text;
      }
    }
  EXPECT_EQ(names.size(), 10u);
  for (const char* english : {"SPORTS CAR", "MUSCLE CAR", "MOTORBIKE"}) EXPECT_EQ(names.count(english), 0u);
}

}  // namespace
