// Handlers bound by name in scene data: loading them, calling them, and what
// happens with wrong names and wrong data.
#include "ui_fixture.h"

#include <nlohmann/json.hpp>

namespace uitest {
namespace {

using json = nlohmann::json;
using Journal = std::vector<std::string>;

// Callers spell out json::array for lists, because nlohmann turns a braced list whose items are
// all pairs starting with a string into an object. The default position holds plain numbers, so it
// stays an array.
json object(std::string name, json components, json children = json::array(),
            json position = {0, 0, 0}) {
  return {{"name", name}, {"position", position}, {"components", components}, {"children", children}};
}

json rect(float w, float h) { return {{"type", "UiRect"}, {"size", {w, h}}}; }

// A menu: a button bound to the Menu object's methods, a slider and a text.
json menuScene(json on_click) {
  // Tests reach into this document by index, so the order matters: objects[0] is Menu, objects[1]
  // is Canvas, its children[0] is Play, and Play's children[0] is Label with its Text as
  // components[1]. New entries belong at the end of their lists.
  return {{"objects", json::array({
      object("Menu", json::array({{{"type", "Recorder"}, {"label", "Menu"}}})),
      object("Canvas", json::array({{{"type", "Canvas"}, {"reference_resolution", {1344, 756}},
                                     {"match_width_or_height", 0.5}}}),
             json::array({
                 object("Play",
                        json::array({rect(300, 100),
                                     {{"type", "Image"}, {"color", "#2f80edff"}, {"corner_radius", 20}},
                                     {{"type", "Button"}, {"on_click", on_click}}}),
                        json::array({object("Label", json::array({
                            {{"type", "UiRect"}, {"anchor_min", {0, 0}}, {"anchor_max", {1, 1}},
                             {"size", {0, 0}}},
                            {{"type", "Text"}, {"text", "Jogar"}, {"font_size", 40}, {"bold", true},
                             {"color", "#ffffffff"}}}))}),
                        {0, 100, 0}),
                 object("Sensibility",
                        json::array({rect(400, 40), {{"type", "Image"}},
                                     {{"type", "Slider"}, {"min_value", 0.5}, {"max_value", 2},
                                      {"value", 1},
                                      {"on_value_changed",
                                       json::array({{{"target", "Menu"}, {"method", "Value"}}})}}}),
                        json::array(), {0, -100, 0}),
             }))})}};
}

class HandlerTest : public UiTest {
 protected:
  // False means the scene was refused. Some tests load several documents in turn, all under the
  // name "Menu", so each has to take the place of the one before.
  bool load(json document) {
    world.scenes().addScene("Menu", std::move(document));
    return world.loadSceneNow("Menu");
  }
  // The path starts below Canvas, so it is "Play" and not "Canvas/Play". A scene must be loaded
  // first, which is why tests assert the load. A missing child fails the test and gives (-1, -1),
  // a point off the screen.
  Vec2 at(const char* path) {
    Object* o = world.find("Canvas")->findChild(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? centerOf(o) : Vec2(-1.0f);
  }
};

TEST_F(HandlerTest, ClickHandlersCallTheTargetsMethodsByNameWithTheirArguments) {
  ASSERT_TRUE(load(menuScene(json::array({{{"target", "Menu"}, {"method", "Ping"}},
                                          {{"target", "Menu"}, {"method", "Count"}, {"arg", 3}}}))));
  tap(1, at("Play"));
  // Handlers run in the order of the list, and only the second has an "arg" to pass.
  EXPECT_EQ(journal(), (Journal{"Menu.Ping", "Menu.Count 3"}));
  EXPECT_EQ(engine::Log::count(engine::LogLevel::Error), 0u);
}

TEST_F(HandlerTest, ASliderPassesItsValueToHandlersWithoutAnArgument) {
  ASSERT_TRUE(load(menuScene(json::array())));
  const ui::Rect r = ui::screenRect(*world.find("Sensibility"));
  // Halfway along the range 0.5 to 2 is 0.5 + 0.5 * 1.5 = 1.25, which differs from the starting
  // value 1. Press and release share one point, so the value changes once and the journal gets a
  // single entry.
  down(1, {r.x + r.w * 0.5f, r.center().y});
  up(1, {r.x + r.w * 0.5f, r.center().y});
  auto* menu = world.find("Menu")->getComponent<Recorder>();
  EXPECT_FLOAT_EQ(menu->last_value, 1.25f);
  EXPECT_EQ(journal(), Journal{"Menu.Value"});
}

TEST_F(HandlerTest, EveryBehaviourOfTheTargetWithTheMethodIsCalled) {
  json doc = menuScene(json::array({{{"target", "Menu"}, {"method", "Ping"}}}));
  // objects[0] is Menu, which now has two behaviours with a Ping; they are called in component
  // order.
  doc["objects"][0]["components"].push_back({{"type", "Recorder"}, {"label", "Second"}});
  ASSERT_TRUE(load(doc));
  tap(1, at("Play"));
  EXPECT_EQ(journal(), (Journal{"Menu.Ping", "Second.Ping"}));
}

TEST_F(HandlerTest, AHandlerWithoutATargetCallsItsOwnObject) {
  json doc = menuScene(json::array({{{"method", "Ping"}}}));
  // This adds to the Play button itself. Menu's Recorder has a Ping too, so a journal with only
  // Self.Ping shows that a handler without a target does not search the rest of the scene.
  doc["objects"][1]["children"][0]["components"].push_back({{"type", "Recorder"}, {"label", "Self"}});
  ASSERT_TRUE(load(doc));
  tap(1, at("Play"));
  EXPECT_EQ(journal(), Journal{"Self.Ping"});
}

TEST_F(HandlerTest, AnUnknownMethodIsReportedWithItsPathsAndTheOthersStillRun) {
  // The wrong name comes first, so Menu.Ping in the journal shows that the list goes on after a
  // failed entry. An unknown method does not stop the load, unlike an unknown target.
  ASSERT_TRUE(load(menuScene(json::array({{{"target", "Menu"}, {"method", "Button_Plya"}},
                                          {{"target", "Menu"}, {"method", "Ping"}}}))));
  tap(1, at("Play"));
  EXPECT_EQ(journal(), Journal{"Menu.Ping"});
  EXPECT_EQ(engine::Log::count(engine::LogLevel::Error), 1u);
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error,
                                    "'Canvas/Play' on_click: no behaviour of 'Menu' has a method 'Button_Plya'"));
}

TEST_F(HandlerTest, ATargetDestroyedSinceTheLoadIsReported) {
  ASSERT_TRUE(load(menuScene(json::array({{{"target", "Menu"}, {"method", "Ping"}}}))));
  // The target existed at load, so there was nothing to refuse then and the error has to come from
  // the call. The frame lets the object go before the tap.
  world.destroy(world.find("Menu"));
  frame();
  tap(1, at("Play"));
  EXPECT_EQ(journal(), Journal{});
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error,
                                    "'Canvas/Play' on_click: the target of method 'Ping' is gone"));
}

TEST_F(HandlerTest, BadHandlerDataStopsTheLoadNamingTheField) {
  struct Case {
    const char* what;
    json handlers;
    const char* expect;
  };
  // Each list holds one handler, so every error names on_click[0]. 1e39 is above the largest
  // float, about 3.4e38. 4294967296 is 2^32, whose low 32 bits are 0, so plain narrowing would
  // call Count with 0.
  const Case cases[] = {
      {"no method", json::array({{{"target", "Menu"}}}), "needs a \"method\" name"},
      {"misspelt key", json::array({{{"targte", "Menu"}, {"method", "Ping"}}}), "unknown key \"targte\""},
      {"not an object", json::array({"Ping"}), "expected {\"target\""},
      {"bad argument", json::array({{{"method", "Ping"}, {"arg", {1, 2}}}}), "expected a bool, number"},
      // Numbers that do not fit the argument: refused, never infinity or a wrapped int.
      {"argument past float", json::array({{{"method", "Value"}, {"arg", 1e39}}}), "float range"},
      {"argument past int", json::array({{{"method", "Count"}, {"arg", 4294967296LL}}}), "integer out of range"},
      {"missing target", json::array({{{"target", "Nowhere"}, {"method", "Ping"}}}), "Nowhere"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Without this, an on_click[0] error left by an earlier case would satisfy the check below.
    engine::Log::clear();
    EXPECT_FALSE(load(menuScene(k.handlers)));
    EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error, "on_click[0]"));
    EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error, k.expect));
  }
}

TEST_F(HandlerTest, APanelCopiedFromATemplateIsOnTopAndCallsIntoItself) {
  // A pause panel: its own canvas above the scene's, its button calling a
  // behaviour on the panel's root (path "." in a template).
  world.scenes().addTemplate(
      "Pause_Panel",
      object("Pause_Panel",
             json::array({{{"type", "Canvas"}, {"sort_order", 10}}, {{"type", "Recorder"}, {"label", "Panel"}}}),
             json::array({object("Close",
                                 json::array({rect(300, 100), {{"type", "Image"}},
                                              {{"type", "Button"},
                                               {"on_click", json::array({{{"target", "."}, {"method", "Ping"}}})}}}),
                                 json::array(), {0, 100, 0})})));
  ASSERT_TRUE(load(menuScene(json::array({{{"target", "Menu"}, {"method", "Ping"}}}))));
  std::string error;
  engine::TemplateRef panel(world.scenes().templateByName("Pause_Panel", error));
  ASSERT_FALSE(panel.empty()) << error;
  Object* copy = world.instantiate(panel);
  ASSERT_NE(copy, nullptr);
  world.time().timeScale = 0.0f;  // paused, as the pause panel does
  tap(1, at("Play"));               // the same place: the panel's button is over Play
  // A single entry: the topmost button takes the tap and Play beneath it gets none.
  EXPECT_EQ(journal(), Journal{"Panel.Ping"});
  // The journal is not cleared, so the last check sees both taps. Time is still stopped, so Play
  // has to work at timeScale 0 as well.
  world.destroy(copy);
  frame();
  tap(1, at("Play"));
  EXPECT_EQ(journal(), (Journal{"Panel.Ping", "Menu.Ping"}));
}

TEST_F(HandlerTest, AFingerHeldAcrossASceneChangePressesNothingInTheNextScene) {
  ASSERT_TRUE(load(menuScene(json::array({{{"target", "Menu"}, {"method", "Ping"}}}))));
  // play and lists point into the scene about to be replaced, so they are used only before the
  // change. The "old." names would show up in the journal if the outgoing button were called
  // during it.
  ui::Button* play = world.find("Play")->getComponent<ui::Button>();
  ui::HandlerList* lists[] = {&play->on_enter, &play->on_down, &play->on_up, &play->on_exit};
  const char* names[] = {"old.enter", "old.down", "old.up", "old.exit"};
  for (int i = 0; i < 4; ++i) bind(*lists[i], names[i]);
  // A persistent button (a banner's close button) held by a second finger.
  Object* banner = canvas("Banner", 20);
  // close is used again after the scene change, which works only because its banner survives. Each
  // finger presses its own button: Play reaches 150 units right of the centre, Close starts at
  // 450.
  world.dontDestroyOnLoad(banner);
  ui::Button* close = button("Close", banner, {500, 300}, {100, 100});
  const Vec2 at_play = at("Play");
  down(1, at_play);
  down(2, centerOf(close->gameObject()));
  // Drops the enter and down entries of both presses, leaving only what the change causes.
  journal().clear();
  world.loadScene("Menu");  // the same scene again, fresh objects
  // The move is fed into the frame that changes the scene, so the first finger is active during
  // the swap. The persistent button gets up and exit, but no click.
  frame([&](engine::Input& in) { in.pointerMove(1, at_play + Vec2{1, 0}); });
  EXPECT_EQ(journal(), (Journal{"Close.up", "Close.exit"}));  // nothing for the old scene
  journal().clear();
  move(1, at_play);
  up(1, at_play);  // the finger from before only now lifts: no click
  up(2, centerOf(close->gameObject()));
  EXPECT_EQ(journal(), Journal{});
  // at() looks Play up again and finds the new object, whose only handler comes from the scene
  // data.
  tap(1, at("Play"));  // a new touch works
  EXPECT_EQ(journal(), Journal{"Menu.Ping"});
}

TEST_F(HandlerTest, EnumFieldsAcceptTheirNamesAndReportOthers) {
  json doc = menuScene(json::array());
  // A reference into doc, down to Label's Text. load takes its document by value, so doc stays
  // intact and can be edited through label for the second load.
  auto& label = doc["objects"][1]["children"][0]["children"][0]["components"][1];
  label["alignment"] = "upper_left";
  ASSERT_TRUE(load(doc));
  EXPECT_EQ(world.find("Label")->getComponent<ui::Text>()->alignment, ui::TextAlign::UpperLeft);
  label["alignment"] = "top_left";
  engine::Log::clear();
  EXPECT_FALSE(load(doc));
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error, "unknown value \"top_left\", expected one of upper_left"));
}

}  // namespace
}  // namespace uitest
