#include "engine/app/script.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/app/trace_writer.h"
#include "engine/core/log.h"
#include "engine/core/pressable.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {
namespace {

using json = nlohmann::json;

// Number of words each command takes at least (json values may add more).
const std::map<std::string, size_t, std::less<>> kArity = {
    {"wait", 2}, {"frames", 2}, {"press", 2}, {"hold", 2}, {"release", 2}, {"key", 3},
    {"tilt", 4}, {"set", 3}, {"pref", 4}, {"load", 2}, {"watch", 2}, {"screenshot", 2},
    {"expect", 3}, {"quit", 1}};

bool compare(const json& a, const std::string& op, const json& b) {
  if (a.is_number() && b.is_number()) {
    const double x = a.get<double>(), y = b.get<double>();
    if (op == "==") return std::abs(x - y) <= 1e-6 * std::max(1.0, std::abs(y));
    if (op == "!=") return std::abs(x - y) > 1e-6 * std::max(1.0, std::abs(y));
    if (op == "<") return x < y;
    if (op == "<=") return x <= y;
    if (op == ">") return x > y;
    if (op == ">=") return x >= y;
  }
  if (op == "==") return a == b;
  if (op == "!=") return a != b;
  return false;
}

bool validOp(const std::string& op) {
  static const std::set<std::string> ops = {"==", "!=", "<", "<=", ">", ">="};
  return ops.count(op) > 0;
}

std::optional<json> parseValue(const std::string& text) {
  try {
    return json::parse(text);
  } catch (...) {
    return std::nullopt;
  }
}

Pressable* pressableOn(Object* o) {
  if (!o) return nullptr;
  for (const auto& c : o->components())
    if (auto* p = dynamic_cast<Pressable*>(c.get())) return p;
  return nullptr;
}

}  // namespace

std::optional<Script> Script::load(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read script " + file.string();
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return parse(ss.str(), file.string(), error);
}

std::optional<Script> Script::parse(const std::string& text, const std::string& name,
                                    std::string& error) {
  Script s;
  s.name_ = name;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    Command c;
    c.line = number;
    for (std::string w; words >> w;) c.words.push_back(w);
    if (c.words.empty()) continue;
    auto it = kArity.find(c.words[0]);
    if (it == kArity.end()) {
      error = "script " + name + ":" + std::to_string(number) + ": unknown command '" + c.words[0] + "'";
      return std::nullopt;
    }
    if (c.words.size() < it->second) {
      error = "script " + name + ":" + std::to_string(number) + ": '" + c.words[0] + "' needs more arguments";
      return std::nullopt;
    }
    s.commands_.push_back(std::move(c));
  }
  return s;
}

Script::State Script::fail(const Command& c, const std::string& what) {
  failure_ = "script " + name_ + ":" + std::to_string(c.line) + ": " + what;
  return State::Failed;
}

Script::State Script::beforeFrame(World& world, const ScriptHost& host) {
  Input& input = world.input();
  for (const auto& k : keys_to_release_)
    if (auto key = keyFromName(k)) input.setKey(*key, false);
  keys_to_release_.clear();
  if (wait_frames_ > 0) {
    --wait_frames_;
    return State::Running;
  }
  if (wait_until_ >= 0.0) {
    if (world.time().unscaledTime + 1e-9 < wait_until_) return State::Running;
    wait_until_ = -1.0;
  }
  while (next_ < commands_.size()) {
    const Command& c = commands_[next_++];
    const State s = run(c, world, host);
    if (s == State::Failed) return s;
    if (wait_frames_ > 0 || wait_until_ >= 0.0 || !keys_to_release_.empty()) {
      if (wait_frames_ > 0) --wait_frames_;
      return State::Running;
    }
    if (s == State::Done) return State::Done;
  }
  return State::Done;
}

Script::State Script::run(const Command& c, World& world, const ScriptHost& host) {
  const auto& w = c.words;
  const std::string& cmd = w[0];
  auto restFrom = [&](size_t i) {
    std::string r;
    for (size_t k = i; k < w.size(); ++k) r += (k > i ? " " : "") + w[k];
    return r;
  };
  if (cmd == "wait") {
    wait_until_ = world.time().unscaledTime + std::stod(w[1]);
    return State::Running;
  }
  if (cmd == "frames") {
    wait_frames_ = std::stoll(w[1]);
    return State::Running;
  }
  if (cmd == "press" || cmd == "hold" || cmd == "release") {
    Object* o = world.find(w[1]);
    if (!o) return fail(c, "no active object named '" + w[1] + "' to " + cmd);
    Pressable* p = pressableOn(o);
    if (!p) return fail(c, "object '" + w[1] + "' has no interface element to press");
    if (cmd != "release" && !p->interactable())
      return fail(c, "'" + w[1] + "' is not interactable");
    if (cmd != "release") p->pointerEnter(), p->pointerDown();
    if (cmd != "hold") p->pointerUp(), p->pointerExit();
    if (host.trace) host.trace->event("script", {{"line", c.line}, {"do", cmd}, {"object", w[1]}});
    return State::Running;
  }
  if (cmd == "key") {
    auto key = keyFromName(w[1]);
    if (!key) return fail(c, "unknown key '" + w[1] + "'");
    if (w[2] == "down") world.input().setKey(*key, true);
    else if (w[2] == "up") world.input().setKey(*key, false);
    else if (w[2] == "press") {
      world.input().setKey(*key, true);
      keys_to_release_.push_back(w[1]);
    } else return fail(c, "key: expected down, up or press");
    return State::Running;
  }
  if (cmd == "tilt") {
    world.input().setAcceleration({std::stof(w[1]), std::stof(w[2]), std::stof(w[3])});
    return State::Running;
  }
  if (cmd == "set" && w[1] == "component") {
    // set component <Object> <Type>.<field> <json>
    if (w.size() < 5) return fail(c, "set component <Object> <Type>.<field> <value>");
    Object* o = world.find(w[2]);
    if (!o) return fail(c, "no active object named '" + w[2] + "'");
    const auto dot = w[3].find('.');
    const std::string type = w[3].substr(0, dot);
    const std::string field = dot == std::string::npos ? "" : w[3].substr(dot + 1);
    Behaviour* b = o->getComponentByName(type);
    if (!b) return fail(c, "object '" + w[2] + "' has no " + type);
    const FieldInfo* f = Registry::instance().find(type)->field(field);
    if (!f) return fail(c, type + " has no field '" + field + "'");
    auto v = parseValue(restFrom(4));
    LoadContext ctx;
    if (!v || !f->read(*b, *v, ctx)) return fail(c, "bad value for " + w[3] + " (" + f->type_name + ")");
    return State::Running;
  }
  if (cmd == "set") {
    const StaticField* f = Registry::instance().findStatic(w[1]);
    if (!f) return fail(c, "no shared field named '" + w[1] + "'");
    auto v = parseValue(restFrom(2));
    if (!v || !f->set(*v)) return fail(c, "bad value for " + w[1] + " (" + f->type_name + ")");
    return State::Running;
  }
  if (cmd == "pref") {
    if (w[2] == "int") world.prefs().setInt(w[1], std::stoi(w[3]));
    else if (w[2] == "float") world.prefs().setFloat(w[1], std::stof(w[3]));
    else return fail(c, "pref: expected int or float");
    return State::Running;
  }
  if (cmd == "load") {
    world.loadScene(w[1]);
    return State::Running;
  }
  if (cmd == "watch") {
    if (!Registry::instance().findStatic(w[1])) return fail(c, "no shared field named '" + w[1] + "'");
    if (host.trace) host.trace->watch(w[1]);
    return State::Running;
  }
  if (cmd == "screenshot") {
    std::string error;
    if (!host.screenshot) return fail(c, "screenshots need a window (not headless)");
    if (!host.screenshot(w[1], &error)) return fail(c, "screenshot failed: " + error);
    return State::Running;
  }
  if (cmd == "quit") {
    world.app().quit();
    return State::Done;
  }
  // expect ...
  const std::string& what = w[1];
  if (what == "scene") {
    if (world.sceneName() != w[2])
      return fail(c, "expected scene '" + w[2] + "' but the scene is '" + world.sceneName() + "'");
    return State::Running;
  }
  if (what == "object") {
    if (w.size() < 4) return fail(c, "expect object <Name> exists|absent");
    const bool found = world.find(w[2]) != nullptr;
    if (w[3] == "exists" && !found) return fail(c, "expected an active object '" + w[2] + "', found none");
    if (w[3] == "absent" && found) return fail(c, "expected no active object '" + w[2] + "', found one");
    if (w[3] != "exists" && w[3] != "absent") return fail(c, "expect object: exists or absent");
    return State::Running;
  }
  if (what == "field" || what == "pref") {
    if (w.size() < 5 || !validOp(w[3])) return fail(c, "expect " + what + " <name> <op> <value>");
    auto want = parseValue(restFrom(4));
    if (!want) return fail(c, "bad value '" + restFrom(4) + "'");
    json have;
    if (what == "field") {
      const StaticField* f = Registry::instance().findStatic(w[2]);
      if (!f) return fail(c, "no shared field named '" + w[2] + "'");
      have = f->get();
    } else {
      have = want->is_number_float() ? json(world.prefs().getFloat(w[2])) : json(world.prefs().getInt(w[2]));
    }
    if (!compare(have, w[3], *want))
      return fail(c, "expected " + w[2] + " " + w[3] + " " + want->dump() + " but it is " + have.dump());
    return State::Running;
  }
  if (what == "component") {
    if (w.size() < 6 || !validOp(w[4])) return fail(c, "expect component <Object> <Type>.<field> <op> <value>");
    Object* o = world.find(w[2]);
    if (!o) return fail(c, "no active object named '" + w[2] + "'");
    const auto dot = w[3].find('.');
    const std::string type = w[3].substr(0, dot), field = dot == std::string::npos ? "" : w[3].substr(dot + 1);
    Behaviour* b = o->getComponentByName(type);
    if (!b) return fail(c, "object '" + w[2] + "' has no " + type);
    const FieldInfo* f = Registry::instance().find(type)->field(field);
    if (!f) return fail(c, type + " has no field '" + field + "'");
    auto want = parseValue(restFrom(5));
    if (!want) return fail(c, "bad value '" + restFrom(5) + "'");
    const json have = f->write(*b);
    if (!compare(have, w[4], *want))
      return fail(c, "expected " + w[3] + " " + w[4] + " " + want->dump() + " but it is " + have.dump());
    return State::Running;
  }
  if (what == "log") {
    if (!Log::contains(restFrom(2))) return fail(c, "no log line contains '" + restFrom(2) + "'");
    return State::Running;
  }
  return fail(c, "unknown expectation '" + what + "'");
}

}  // namespace engine
