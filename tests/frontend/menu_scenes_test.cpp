// The menu scene and panel files as a whole: each loads cleanly, every
// button handler names a method its target has, texts have their
// Portuguese versions, and a whole run of the menus works headless.
#include <functional>

#include "engine/ui/text.h"
#include "frontend/controller.h"
#include "frontend/music_player.h"
#include "frontend/translate.h"
#include "menu_fixture.h"
#include "vehicles/player_vehicle_creator.h"

namespace {

using menutest::MenuTest;

// Loads the game's real scene and panel files into a headless world and checks them with walks
// over the whole object tree. handlerProblems() collects its findings as text, so comparing the
// result with an empty list prints each broken handler of a scene in one failure. A test loads
// scene after scene into the same world, so whatever outlives a load, such as the log and the time
// scale, has to be put back between rounds. The last test walks from Boot to a city by presses and
// then reads the saved choices.
const char* const kMenuScenes[] = {"MainMenu", "Vehicle_Selection", "TimeSelection", "Loading",
                                   "Loading_MainMenu", "City_1", "City_2", "City_Day", "City_Night"};
const char* const kPanels[] = {"Settings_Panel", "Pause_Panel"};

class MenuScenesTest : public MenuTest {
 protected:
  // Every object below `root` (included).
  void visit(engine::Object* root, const std::function<void(engine::Object*)>& fn) {
    // The object itself comes before its children, and hidden children are visited too, so a
    // callback that cares only about what is on screen has to ask activeInHierarchy() itself.
    fn(root);
    for (engine::Object* c : root->children()) visit(c, fn);
  }
  void visitAll(const std::function<void(engine::Object*)>& fn) {
    for (engine::Object* r : world.roots()) visit(r, fn);
  }
  // Problems with the handlers of every button and slider in the world.
  std::vector<std::string> handlerProblems() {
    std::vector<std::string> problems;
    auto check = [&](engine::Object* o, const engine::ui::HandlerList& list, const char* event) {
      for (const auto& h : list) {
        // A handler addresses either the object that carries the button or slider, or a stored
        // target. A null target is reported and skipped, because the search below dereferences it.
        engine::Object* target = h.self_target ? o : h.target.get();
        if (!target) {
          problems.push_back(o->path() + " " + event + ": no target");
          continue;
        }
        bool found = false;
        for (const auto& c : target->components()) {
          // The lookup uses the dynamic type of the component, so a behaviour is found by its
          // concrete class. A type the registry does not know gives null and counts as not having
          // the method.
          const engine::ComponentType* type = engine::Registry::instance().find(std::type_index(typeid(*c)));
          // One component with the method is enough; the others on the same target may lack it.
          found |= type && type->method(h.method);
        }
        if (!found) problems.push_back(o->path() + " " + event + ": " + target->path() + " has no " + h.method);
      }
    };
    visitAll([&](engine::Object* o) {
      if (auto* b = o->getComponent<engine::ui::Button>()) {
        check(o, b->on_click, "on_click");
        check(o, b->on_down, "on_down");
        check(o, b->on_up, "on_up");
        check(o, b->on_enter, "on_enter");
        check(o, b->on_exit, "on_exit");
        // A behaviour may listen from code (the driving pedals hear a finger
        // entering and leaving), once it has been created: at the first
        // activation of a panel that starts hidden, so only shown buttons count.
        const size_t bound = b->on_click.size() + b->on_down.size() + b->on_up.size() + b->on_enter.size() +
                             b->on_exit.size() + b->listenerCount();
        // The handlers of hidden buttons were still checked above; only this test for an entirely
        // unbound button is limited to active ones.
        if (bound == 0 && o->activeInHierarchy()) problems.push_back(o->path() + ": a button that does nothing");
      }
      if (auto* s = o->getComponent<engine::ui::Slider>()) check(o, s->on_value_changed, "on_value_changed");
    });
    return problems;
  }
};

TEST_F(MenuScenesTest, EverySceneAndPanelLoadsCleanlyWithWorkingHandlers) {
  for (const char* name : kMenuScenes) {
    SCOPED_TRACE(name);
    // Cleared for each scene, so the error count below belongs to this one alone.
    engine::Log::clear();
    ASSERT_TRUE(world.loadSceneNow(name)) << errorText();
    frames(2);
    EXPECT_EQ(errors(), 0u) << errorText();
    EXPECT_EQ(handlerProblems(), std::vector<std::string>{});
    // The city's car panel starts hidden; shown, every pedal is hooked.
    engine::Object* hud = world.find("Hud");
    // Scenes without a Hud or without the car panel skip this part; the null test on hud has to
    // come before findChild.
    if (engine::Object* car_panel = hud ? hud->findChild("Buttons_Car") : nullptr) {
      EXPECT_FALSE(car_panel->activeInHierarchy());
      car_panel->setActive(true);
      frames(1);
      EXPECT_EQ(handlerProblems(), std::vector<std::string>{});
    }
  }
  for (const char* panel : kPanels) {
    SCOPED_TRACE(panel);
    // A panel is a template and needs a scene to stand in. Loading the city again for each one
    // also removes the panel of the round before.
    ASSERT_TRUE(world.loadSceneNow("City_1"));
    std::string error;
    auto data = world.scenes().templateByName(panel, error);
    ASSERT_TRUE(data) << error;
    ASSERT_NE(world.instantiate(engine::TemplateRef(data)), nullptr) << errorText();
    frames(1);
    EXPECT_EQ(errors(), 0u) << errorText();
    EXPECT_EQ(handlerProblems(), std::vector<std::string>{});
    // A paused city runs at time scale 0, and the world is kept for the next round, so the scale
    // goes back to 1.
    world.time().timeScale = 1.0f;
  }
}

TEST_F(MenuScenesTest, ShowroomAndCitiesHoldTheSpawnPointAndTheVehicleList) {
  for (const char* name : {"Vehicle_Selection", "City_1", "City_2", "City_Day", "City_Night"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(world.loadSceneNow(name));
    frames(1);
    ASSERT_NE(world.find("Vehicle_Creator"), nullptr);
    // The count is a static member and could still hold the value of an earlier scene, which is
    // why the creator object itself is looked up first.
    EXPECT_EQ(Player_Vehicle_Creator::number_of_vehicles, 10);
    ASSERT_NE(world.find("Car_Idle"), nullptr);
    EXPECT_EQ(world.find("Car_Idle")->position(), world.find("Vehicle_Creator")->position());
  }
  // No frame runs in this loop: both objects have to be there as soon as the load returns.
  for (const char* city : {"City_1", "City_2", "City_Day", "City_Night"}) {
    ASSERT_TRUE(world.loadSceneNow(city));
    EXPECT_NE(world.find("Player_Position"), nullptr) << city;
    EXPECT_NE(world.find("Button_Pause"), nullptr) << city;
  }
}

TEST_F(MenuScenesTest, EveryFixedTextHasAPortugueseVersionShownOnPortugueseDevices) {
  for (const char* language : {"English", "Portuguese"}) {
    // Set before the load, so that the scene starts up under the language being tested.
    world.app().setSystemLanguage(language);
    for (const char* name : {"MainMenu", "Vehicle_Selection", "TimeSelection", "Loading", "City_1"}) {
      SCOPED_TRACE(std::string(language) + " " + name);
      ASSERT_TRUE(world.loadSceneNow(name));
      if (std::string(name) == "MainMenu") {
        // Opened so that the panel's texts are active too; the walk below passes over hidden ones.
        // The pause panel in City_1 is opened for the same reason.
        press("Button_Settings");
      }
      if (std::string(name) == "City_1") press("Button_Pause");
      frames(1);
      EXPECT_EQ(Controller::language, std::string(language) == "Portuguese" ? 0 : 1);
      int translated = 0;
      visitAll([&](engine::Object* o) {
        auto* text = o->getComponent<engine::ui::Text>();
        // Hidden elements translate when they are shown.
        if (!text || !o->activeInHierarchy()) return;
        auto* tr = o->getComponent<Translate>();
        // Names, counters, the logo and the version stay as they are; the
        // on-foot interface writes its weapon lines and prompt every frame.
        const bool fixed = o->name() == "Vehicle_Name" || o->name() == "Vehicle_Counter" ||
                           o->name() == "WeaponName" || o->name() == "BulletsCount" || o->name() == "InteractText" ||
                           o->name() == "Version" || text->text == "STREET HEAT" ||
                           text->text == "+" || text->text == "\u2212";
        // A text without a Translate component has to be one of the fixed ones. A text that has
        // the component is compared below whatever its name.
        if (!tr) {
          EXPECT_TRUE(fixed) << o->path() << " \"" << text->text << "\" has no Portuguese text";
          return;
        }
        ++translated;
        // In English the shown text must differ from the Portuguese one, so a word spelled the
        // same in both languages fails here if it carries a Translate component.
        if (Controller::language == 0) EXPECT_EQ(text->text, tr->text_portuguese) << o->path();
        else EXPECT_NE(text->text, tr->text_portuguese) << o->path();
      });
      // Without this, a scene in which no active text had a Translate component could pass with
      // nothing compared.
      EXPECT_GT(translated, 0);
      world.time().timeScale = 1.0f;
    }
  }
}

TEST_F(MenuScenesTest, ABootedRunGoesThroughEveryMenuToTheChosenCity) {
  ASSERT_TRUE(world.loadSceneNow("Boot")) << errorText();
  // 3.1 s is 186 frames, just past the 3 s (180 frames) the boot scene waits.
  seconds(3.1f);
  ASSERT_EQ(world.sceneName(), "MainMenu");
  press("Button_Settings");
  frames(1);
  // These three presses are what the saved values at the end go back to: control becomes 1,
  // sensitivity goes one step of 0.25 up from 1.0 to 1.25, and music goes from 0 to 1.
  press("Button_Tilt");
  press("Button_Plus");
  press("Button_Music");
  frames(1);
  press("Button_Done");
  frames(1);
  EXPECT_FALSE(active("Settings"));
  press("Button_Play");
  frames(1);
  ASSERT_EQ(world.sceneName(), "Vehicle_Selection");
  frames(1);  // the first frame is drawn before a finger can press anything
  // Four steps from vehicle 1 reach vehicle 5. The four presses to the left further down return to
  // vehicle 1, where Button_Next is shown again.
  for (int i = 0; i < 4; ++i) press("Button_Right");
  seconds(0.2f);
  EXPECT_FALSE(active("Button_Next"));  // vehicle 5 is locked
  press("Button_Left");
  press("Button_Left");
  press("Button_Left");
  press("Button_Left");
  seconds(0.2f);
  press("Button_Next");
  frames(1);
  ASSERT_EQ(world.sceneName(), "TimeSelection");
  frames(1);
  press("Button_Day");
  press("Button_Next");
  frames(1);
  ASSERT_EQ(world.sceneName(), "Loading");
  // Bounded at 120 frames (2 s), so a loader that does not finish fails the next check instead of
  // hanging the test.
  for (int i = 0; i < 120 && world.sceneName() == "Loading"; ++i) frames(1);
  EXPECT_EQ(world.sceneName(), "City_1");
  frames(1);
  EXPECT_NE(world.find("Car_Idle"), nullptr);

  EXPECT_EQ(world.prefs().getInt("control"), 1);
  EXPECT_FLOAT_EQ(world.prefs().getFloat("sensibility"), 1.25f);
  EXPECT_EQ(world.prefs().getInt("music"), 1);
  EXPECT_EQ(world.prefs().getInt("vehicle_selected"), 1);
  EXPECT_EQ(world.prefs().getInt("time_selected"), 1);
  // Looking at a locked vehicle and leaving it must not change any vehicle's locker key.
  for (int v = 1; v <= 10; ++v) EXPECT_EQ(world.prefs().getInt("locker_vehicle_" + std::to_string(v)), 0);
  EXPECT_EQ(errors(), 0u) << errorText();
}

}  // namespace
