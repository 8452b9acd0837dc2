#pragma once
// Small interface scenes built in code, a recording behaviour whose methods
// buttons and sliders call by name, and helpers that feed pointers like the
// app does (Input::beginFrame, events, then one frame).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace uitest {

using engine::Object;
using engine::Vec2;
using engine::World;
namespace ui = engine::ui;

inline std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

// Receives handler calls by method name.
class Recorder : public engine::Behaviour {
 public:
  std::string label = "Recorder";
  int last_int = 0;
  float last_value = 0;
  void Record(std::string what) { journal().push_back(what); }
  void Count(int n) { last_int = n; journal().push_back(label + ".Count " + std::to_string(n)); }
  void Value(float v) { last_value = v; journal().push_back(label + ".Value"); }
  void Ping() { journal().push_back(label + ".Ping"); }
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setEcho(false);
    engine::Log::clear();
    journal().clear();
    ui_ = &engine::installUi(world);
    setScreen(1344, 756);
  }

  void setScreen(int w, int h) { world.app().setDisplay({w, h}); }
  Vec2 screen() { return ui_->screenSize(world); }

  Object* canvas(const std::string& name = "Canvas", int sort_order = 0, float match = 0.5f) {
    Object* o = world.createObject(name);
    auto* c = o->addComponent<ui::Canvas>();
    c->sort_order = sort_order;
    c->match_width_or_height = match;
    return o;
  }

  // An element with a UiRect; `position` is the pivot's offset from the anchors.
  Object* element(const std::string& name, Object* parent, Vec2 anchor_min, Vec2 anchor_max,
                  Vec2 pivot, Vec2 size, Vec2 position = {0, 0}) {
    Object* o = world.createObject(name, parent);
    o->addComponent<ui::UiRect>()->set(anchor_min, anchor_max, pivot, size);
    o->setLocalPosition({position.x, position.y, 0});
    return o;
  }

  // A centred element of `size` at `position` from the parent's centre.
  Object* box(const std::string& name, Object* parent, Vec2 position, Vec2 size) {
    return element(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, size, position);
  }

  // A button with an image whose every event is recorded as "<name>.<event>".
  ui::Button* button(const std::string& name, Object* parent, Vec2 position, Vec2 size) {
    Object* o = box(name, parent, position, size);
    o->addComponent<ui::Image>();
    auto* b = o->addComponent<ui::Button>();
    bind(b->on_enter, name + ".enter");
    bind(b->on_exit, name + ".exit");
    bind(b->on_down, name + ".down");
    bind(b->on_up, name + ".up");
    bind(b->on_click, name + ".click");
    return b;
  }

  // A handler calling Recorder.Record(what) on the shared recorder object.
  void bind(ui::HandlerList& list, const std::string& what) {
    ui::UiHandler h;
    h.self_target = false;
    h.target = recorder()->gameObject();
    h.method = "Record";
    h.arg = engine::MessageArg(what);
    list.push_back(h);
  }

  Recorder* recorder() {
    if (!recorder_) recorder_ = world.createObject("Recorder")->addComponent<Recorder>();
    return recorder_;
  }

  // One frame of input as the app feeds it.
  void frame(const std::function<void(engine::Input&)>& feed = {}) {
    world.input().beginFrame();
    if (feed) feed(world.input());
    world.frame(1.0f / 60.0f);
  }
  void down(int id, Vec2 p) { frame([&](engine::Input& in) { in.pointerDown(id, p); }); }
  void move(int id, Vec2 p) { frame([&](engine::Input& in) { in.pointerMove(id, p); }); }
  void up(int id, Vec2 p) { frame([&](engine::Input& in) { in.pointerUp(id, p); }); }
  void tap(int id, Vec2 p) {
    down(id, p);
    up(id, p);
  }

  static Vec2 centerOf(const Object* o) { return ui::screenRect(*o).center(); }

  World world;
  ui::UiSystem* ui_ = nullptr;
  Recorder* recorder_ = nullptr;
};

}  // namespace uitest
