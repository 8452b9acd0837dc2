/*
 * Reads a text script of commands and plays it against a running world, standing in for a player
 * and checking the result. Loading splits the text into words per line and checks each line's
 * form, so a malformed script is refused before anything runs. After that the frame hook is the
 * driver: it first undoes last frame's key presses, ends timed holds and moves the fingers, then
 * runs commands until one needs frames to pass. Names of objects, components and fields are looked
 * up only when their command runs, since they depend on the world at that moment. Waits, fingers
 * and pending releases live in the script object between frames, and the first failure ends the
 * run with a message naming the line.
 */
#include "engine/app/script.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/app/trace_writer.h"
#include "engine/core/behaviour.h"
#include "engine/core/data_reader.h"
#include "engine/core/file_system.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/pressable.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/kits/third_person_input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"

namespace engine {
namespace {

using json = nlohmann::json;

// Script fingers take pointer ids far above real fingers (0, 1, ...) and the
// mouse (-1), so a run with a window and a script never mixes them up.
constexpr int kFirstScriptFinger = 1000;
// How long a held touch with an offset takes to slide there (s, unscaled).
constexpr double kTouchSlideSeconds = 0.1;

// Timed releases of the third-person input layer's held stick and look turn
// (the `move` and `look` commands), next to gamepad axes (>= 0) and keys (-1).
constexpr int kTimedMove = -2;
// These markers share the axis slot of a timed release, so they must stay negative and differ from
// each other and from -1; releaseTimed tests for axis >= 0 first and treats what is left over as a
// key.
constexpr int kTimedLook = -3;

// Numbers are compared as doubles, whatever JSON number type they have. Only == and != have a
// tolerance, relative to the expected value b and at least 1e-6: a float 0.1 (about 0.1000000015)
// equals 0.1, and against 2000000 a difference of up to 2 still counts as equal. The ordering
// operators are exact.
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
  // At least one side is not a number: only equality has a meaning, so an ordering operator makes
  // the expectation fail.
  if (op == "==") return a == b;
  if (op == "!=") return a != b;
  return false;
}

// Must list the same operators as compare, which answers false for one it does not know.
bool validOp(const std::string& op) {
  static const std::set<std::string> ops = {"==", "!=", "<", "<=", ">", ">="};
  return ops.count(op) > 0;
}

// A JSON value written in a script line, through the checked reader (depth
// and number limits as for any data file).
std::optional<json> parseValue(const std::string& text) {
  json v;
  std::string error;
  if (!parseJsonText(text, "script value", v, error)) return std::nullopt;
  return v;
}

// A whole word that is a finite decimal number.
std::optional<double> number(const std::string& word) {
  double v = 0;
  if (!parseNumberText(word, v)) return std::nullopt;
  return v;
}

// A number that a float holds (positions, canvas points, axis values, tilt):
// 1e39 would turn into infinity.
std::optional<double> floatNumber(const std::string& word) {
  const auto v = number(word);
  if (!v || std::abs(*v) > double(std::numeric_limits<float>::max())) return std::nullopt;
  return v;
}

// A whole number an int holds, digits with an optional leading '-'.
std::optional<int> intNumber(const std::string& word) {
  int v = 0;
  const char* end = word.data() + word.size();
  // from_chars stops at the first character that does not fit, so the end pointer has to be
  // checked too: "12x" parses 12 but leaves ptr before the end, and 3000000000 gives an
  // out-of-range error.
  const auto [ptr, ec] = std::from_chars(word.data(), end, v);
  if (word.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return v;
}

// Longest wait a script may ask for: a week (in frames at 60 a second).
constexpr double kMaxWaitSeconds = 604'800;
// 7 * 24 * 3600 = 604800 seconds, times 60 = 36288000 frames. The cap also keeps the conversion to
// int64_t in run in range.
constexpr double kMaxWaitFrames = 36'288'000;

// The zero is only a fallback for the type's sake: run and runExpect pass words that checkLine has
// already accepted as numbers.
double num(const std::string& word) { return number(word).value_or(0.0); }

// Puts a value that was split at blanks back together, with one blank between words. Blanks inside
// a word that starts with a quote survive as written; other runs of blanks shrink to one. Gives an
// empty string when i is past the end.
std::string wordsFrom(const std::vector<std::string>& w, size_t i) {
  std::string r;
  for (size_t k = i; k < w.size(); ++k) r += (k > i ? " " : "") + w[k];
  return r;
}

// Takes the first component that is also a Pressable; null for a null object or when there is
// none.
Pressable* pressableOn(Object* o) {
  if (!o) return nullptr;
  for (const auto& c : o->components())
    if (auto* p = dynamic_cast<Pressable*>(c.get())) return p;
  return nullptr;
}

// Every object of the world, active or not, parents before children.
template <class Visit>
void forEachObject(World& world, Visit visit) {
  // An explicit stack instead of recursion, so deep hierarchies cost no call depth. The last one
  // pushed comes out first, so siblings are visited from last to first. The visitor cannot stop
  // the walk; one that needs a single hit has to ignore the rest itself.
  std::vector<Object*> stack;
  for (Object* r : world.roots()) stack.push_back(r);
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    // Skipping a destroyed object skips everything below it as well, because its children are not
    // pushed.
    if (o->destroyed()) continue;
    visit(o);
    for (Object* c : o->children()) stack.push_back(c);
  }
}

std::string vec(Vec3 v) {
  std::ostringstream s;
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}

// --- checks made when the script is read --------------------------------------

// What each command takes; an empty answer means the line is good.
std::string checkLine(const std::vector<std::string>& w) {
  // Needs at least one word, which parse ensures by skipping blank lines. run and runExpect index
  // words and dereference key, button and axis lookups on the strength of these checks, so a
  // command changed there has to be changed here too.
  const std::string& cmd = w[0];
  const size_t n = w.size();
  // A minimum, counting the command itself: need(3, ...) means the command and two arguments.
  auto need = [&](size_t words, const char* usage) -> std::string {
    return n < words ? std::string("usage: ") + usage : std::string();
  };
  // Checks the words from `from` up to but not including `to`, as far as they exist. That makes
  // optional arguments easy: numbers(2, 4) for `axis` covers the value, and the seconds only when
  // they are written.
  auto numbers = [&](size_t from, size_t to) -> std::string {
    for (size_t i = from; i < to && i < n; ++i)
      if (!number(w[i])) return "'" + w[i] + "' is not a number";
    return {};
  };
  // Numbers that become floats: also within float range.
  auto floats = [&](size_t from, size_t to) -> std::string {
    // The plain number check goes first so that a word like "abc" is reported as no number rather
    // than as out of range.
    if (auto e = numbers(from, to); !e.empty()) return e;
    for (size_t i = from; i < to && i < n; ++i)
      if (!floatNumber(w[i])) return "'" + w[i] + "' is out of range (at most 3.4e38 either way)";
    return {};
  };
  // Both arguments are evaluated before the call, so the second check runs even when the first has
  // found the line too short. The helpers passed here must therefore stay within n on their own.
  auto first = [](std::string a, std::string b) { return a.empty() ? b : a; };

  if (cmd == "wait") {
    if (auto e = first(need(2, "wait <seconds>"), numbers(1, 2)); !e.empty()) return e;
    // num is meaningful here only because the line above has returned for a missing or non-numeric
    // word.
    if (num(w[1]) < 0 || num(w[1]) > kMaxWaitSeconds) return "a wait takes zero seconds or more, up to 604800";
    return {};
  }
  if (cmd == "frames") {
    if (auto e = need(2, "frames <n>"); !e.empty()) return e;
    const auto v = number(w[1]);
    // Comparing with the floor rejects fractions: 2.5 has floor 2 and is refused.
    if (!v || *v < 0 || *v != std::floor(*v) || *v > kMaxWaitFrames)
      return "'" + w[1] + "' is not a frame count (a whole number from 0 to 36288000)";
    return {};
  }
  if (cmd == "press" || cmd == "hold" || cmd == "release") return need(2, "press|hold|release <Object>");
  if (cmd == "tap") {
    // One word that is not a number names an object; a lone number is a
    // point missing its y.
    if (n == 2 && !number(w[1])) return {};
    // `tap 100` ends up here with two words and gets the usage text, because its argument is a
    // number and so no object name.
    return first(need(3, "tap <x> <y> or tap <Object>"), floats(1, 3));
  }
  if (cmd == "drag") {
    // Four words after the command, the first not a number: from an element.
    if (n == 5 && !number(w[1])) {
      // For example `drag Knob 30 0 0.5`: words 2 to 4 are the offset and the time. `drag 1 2 3 4`
      // also has five words, but starts with a number and falls through to the usage text below.
      if (auto e = floats(2, 5); !e.empty()) return e;
      if (num(w[4]) < 0 || num(w[4]) > kMaxWaitSeconds) return "a drag takes zero seconds or more, up to 604800";
      return {};
    }
    if (auto e = first(need(6, "drag <x1> <y1> <x2> <y2> <seconds> or drag <Object> <dx> <dy> <seconds>"),
                       floats(1, 6));
        !e.empty())
      return e;
    if (num(w[5]) < 0 || num(w[5]) > kMaxWaitSeconds) return "a drag takes zero seconds or more, up to 604800";
    return {};
  }
  if (cmd == "hold-touch") {
    // The offset comes as a pair or not at all, so four words are refused.
    if (n != 3 && n != 5) return "usage: hold-touch <Object> <seconds> [<dx> <dy>]";
    if (auto e = floats(2, n); !e.empty()) return e;
    if (num(w[2]) < 0 || num(w[2]) > kMaxWaitSeconds) return "a touch is held for zero seconds or more, up to 604800";
    return {};
  }
  if (cmd == "key") {
    if (auto e = need(3, "key <Name> down|up|press"); !e.empty()) return e;
    // run dereferences this lookup without testing it; the same holds for the pad and axis names
    // below.
    if (!keyFromName(w[1])) return "unknown key '" + w[1] + "'";
    if (w[2] != "down" && w[2] != "up" && w[2] != "press") return "key: expected down, up or press";
    return {};
  }
  if (cmd == "pad") {
    if (auto e = need(3, "pad <button> down|up|press"); !e.empty()) return e;
    if (!gamepadButtonFromName(w[1]))
      return "unknown gamepad button '" + w[1] + "' (a b x y leftshoulder rightshoulder leftstick rightstick back "
             "start dpadup dpaddown dpadleft dpadright)";
    if (w[2] != "down" && w[2] != "up" && w[2] != "press") return "pad: expected down, up or press";
    return {};
  }
  if (cmd == "hold-key") {
    if (auto e = first(need(3, "hold-key <Name> <seconds>"), numbers(2, 3)); !e.empty()) return e;
    if (!keyFromName(w[1])) return "unknown key '" + w[1] + "'";
    if (num(w[2]) < 0.0 || num(w[2]) > kMaxWaitSeconds) return "a key is held for zero seconds or more, up to 604800";
    return {};
  }
  if (cmd == "axis") {
    if (auto e = first(need(3, "axis <axis> <value> [<seconds>]"), numbers(2, 4)); !e.empty()) return e;
    if (!gamepadAxisFromName(w[1]))
      return "unknown axis '" + w[1] + "' (leftx lefty rightx righty lefttrigger righttrigger)";
    const auto axis = *gamepadAxisFromName(w[1]);
    const bool trigger = axis == GamepadAxis::LeftTrigger || axis == GamepadAxis::RightTrigger;
    // Tested before the general range so that triggers get their own message: -0.5 is fine for a
    // stick and refused for a trigger.
    if (trigger && (num(w[2]) < 0.0 || num(w[2]) > 1.0)) return "a trigger value is between 0 and 1";
    if (std::abs(num(w[2])) > 1.0) return "an axis value is between -1 and 1";
    if (n > 3 && (num(w[3]) < 0.0 || num(w[3]) > kMaxWaitSeconds))
      return "an axis is held for zero seconds or more, up to 604800";
    return {};
  }
  if (cmd == "move" || cmd == "look") {
    const char* usage = cmd == "move" ? "move <x> <y> [<seconds>]" : "look <yaw> <pitch> [<seconds>]";
    if (auto e = first(need(3, usage), floats(1, 4)); !e.empty()) return e;
    // Only `move` is limited to a stick's range; the yaw and pitch of `look` may be any value a
    // float holds.
    if (cmd == "move" && (std::abs(num(w[1])) > 1.0 || std::abs(num(w[2])) > 1.0))
      return "move: each axis is between -1 and 1";
    if (n > 3 && (num(w[3]) < 0.0 || num(w[3]) > kMaxWaitSeconds))
      return cmd + ": held for zero seconds or more, up to 604800";
    return {};
  }
  if (cmd == "tilt") return first(need(4, "tilt <x> <y> <z>"), floats(1, 4));
  if (cmd == "background" || cmd == "foreground" || cmd == "quit") return {};
  if (cmd == "load") return need(2, "load <Scene>");
  if (cmd == "set") {
    // The second word picks the form, and the size test keeps a bare `set` from reading past the
    // end before its usage text is returned.
    if (n >= 2 && w[1] == "component") {
      if (auto e = need(5, "set component <Object> <Type>.<field> <json>"); !e.empty()) return e;
      // The value may have been split into several words, so it is joined again before parsing.
      // The result is thrown away here; run parses it once more.
      if (!parseValue(wordsFrom(w, 4))) return "bad value '" + wordsFrom(w, 4) + "'";
      return {};
    }
    if (auto e = need(3, "set <Class.field> <json>"); !e.empty()) return e;
    if (!parseValue(wordsFrom(w, 2))) return "bad value '" + wordsFrom(w, 2) + "'";
    return {};
  }
  if (cmd == "pref") {
    if (auto e = need(4, "pref <key> int|float <value>"); !e.empty()) return e;
    if (w[2] != "int" && w[2] != "float") return "pref: expected int or float";
    // Stricter than number(), so that run can dereference intNumber: `1.5` and 3000000000 are
    // refused here.
    if (w[2] == "int" && !intNumber(w[3]))
      return "'" + w[3] + "' is not an int (a whole number from -2147483648 to 2147483647)";
    if (w[2] == "float") return floats(3, 4);
    return {};
  }
  if (cmd == "teleport") return first(need(5, "teleport <Object> <x> <y> <z>"), floats(2, 5));
  if (cmd == "watch") {
    if (n >= 2 && w[1] == "position") return need(3, "watch position <Object>");
    return need(2, "watch <Class.field> | watch position <Object>");
  }
  if (cmd == "screenshot") return need(2, "screenshot <file.png>");
  if (cmd == "expect") {
    // Three words guarantee w[2], which is all that scene, active, inactive and log read without a
    // further check.
    if (auto e = need(3, "expect <what> ..."); !e.empty()) return e;
    const std::string& what = w[1];
    // Silent when the word is missing, because `first` reports the usage text in that case.
    // valueFrom below works the same way.
    auto opAt = [&](size_t i) -> std::string {
      return i < n && !validOp(w[i]) ? "'" + w[i] + "' is not one of == != < <= > >=" : "";
    };
    auto valueFrom = [&](size_t i) -> std::string {
      return i < n && !parseValue(wordsFrom(w, i)) ? "bad value '" + wordsFrom(w, i) + "'" : "";
    };
    if (what == "scene" || what == "active" || what == "inactive") return {};
    if (what == "log") return {};
    if (what == "object") {
      if (auto e = need(4, "expect object <Object> exists|absent"); !e.empty()) return e;
      if (w[3] != "exists" && w[3] != "absent") return "expect object: exists or absent";
      return {};
    }
    if (what == "field" || what == "pref")
      return first(first(need(5, "expect field|pref <name> <op> <value>"), opAt(3)), valueFrom(4));
    if (what == "component")
      return first(first(need(6, "expect component <Object> <Type>.<field> <op> <value>"), opAt(4)),
                   valueFrom(5));
    if (what == "position") {
      if (auto e = first(need(8, "expect position <Object> near <x> <y> <z> <tolerance>"), floats(4, 8));
          !e.empty())
        return e;
      if (w[3] != "near") return "usage: expect position <Object> near <x> <y> <z> <tolerance>";
      return {};
    }
    if (what == "distance")
      return first(first(need(6, "expect distance <A> <B> <op> <metres>"), opAt(4)), numbers(5, 6));
    if (what == "timescale")
      return first(first(need(4, "expect timescale <op> <value>"), opAt(2)), numbers(3, 4));
    if (what == "count") {
      if (auto e = first(first(need(5, "expect count <Type|tag:T|name:N> <op> <n>"), opAt(3)), numbers(4, 5));
          !e.empty())
        return e;
      const std::string& thing = w[2];
      // rfind with position 0 is a starts-with test. Tags and names are free text and cannot be
      // checked here; a bare word must be a registered type, so the registry has to be filled
      // before a script is parsed.
      if (thing.rfind("tag:", 0) == 0 || thing.rfind("name:", 0) == 0) return {};
      if (!Registry::instance().find(thing)) return "no behaviour type named '" + thing + "'";
      return {};
    }
    return "unknown expectation '" + what + "'";
  }
  return "unknown command '" + cmd + "'";
}

// Canvas points to window pixels through the lowest root canvas (the scene's
// own layout), on the screen the interface lays out for. Null without an
// interface system.
std::optional<ui::CanvasMapping> canvasMapping(World& world) {
  auto* ui = world.system<ui::UiSystem>();
  if (!ui) return std::nullopt;
  const Vec2 screen = ui->screenSize(world);
  const ui::Canvas* base = nullptr;
  // The root canvas with the smallest sort_order wins, and on a tie the one found first. Without
  // any root canvas the scale is 1.
  for (ui::Canvas* c : world.findObjectsOfType<ui::Canvas>())
    if (c->isRoot() && (!base || c->sort_order < base->sort_order)) base = c;
  return ui::CanvasMapping{base ? base->scaleFactor(screen) : 1.0f, screen};
}

// Words split at blanks; a word that starts with a double quote runs to the
// closing one (blanks and \" inside) and keeps its quotes, so JSON strings
// stay whole and names with blanks can be written ("Main Camera").
bool splitWords(const std::string& line, std::vector<std::string>& words) {
  // Appends to words and returns false for a quote that is not closed; words found before it stay
  // in the list, so the caller must drop the whole line.
  size_t i = 0;
  while (i < line.size()) {
    // The cast matters for bytes above 127, such as UTF-8 in names: isspace on a negative char is
    // undefined.
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    size_t end = i;
    if (line[i] == '"') {
      for (end = i + 1; end < line.size() && line[end] != '"'; ++end)
        if (line[end] == '\\') ++end;
      // A backslash as the last character moves end one past the size, hence >= and not ==.
      if (end >= line.size()) return false;
      ++end;
    }
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
    // Text glued to a closing quote stays in the same word. `tap "Main Camera"` gives two words,
    // `tap` and `"Main Camera"` with its quotes still on.
    words.push_back(line.substr(i, end - i));
    i = end;
  }
  return true;
}

}  // namespace

// Removes one pair of surrounding quotes, which splitWords keeps, and then searches by path.
// Returns null when nothing matches; callers turn that into their own message.
Object* findScriptObject(World& world, const std::string& written, bool include_inactive) {
  const bool quoted = written.size() >= 2 && written.front() == '"' && written.back() == '"';
  std::string_view path = written;
  if (quoted) path = path.substr(1, path.size() - 2);
  if (!include_inactive) return world.findPath(path);
  // Inactive objects too: World::findPath's rules over every object. "A//B"
  // and "A/" name nothing; a leading '/' ties the first name to the roots.
  const bool anchored = !path.empty() && path.front() == '/';
  if (anchored) path.remove_prefix(1);
  // Also catches a path that was only "/" or "\"\"", which is empty by now.
  if (path.empty() || path.back() == '/' || path.find("//") != std::string_view::npos) return nullptr;
  // "/Hud/Panel/Touch" has lost its leading slash here, so head is "Hud" and rest is
  // "Panel/Touch". Without a slash the whole path is head and rest is empty.
  const auto slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  Object* found = nullptr;
  forEachObject(world, [&](Object* o) {
    // An object with the right name but without the wanted descendant does not end the search;
    // another object of the same name may have it. Once something is found the remaining visits do
    // nothing.
    if (found || o->name() != head || (anchored && o->parent())) return;
    Object* leaf = rest.empty() ? o : o->findChild(rest);
    if (leaf && !leaf->destroyed()) found = leaf;
  });
  return found;
}

// The path itself becomes the script's name, so it appears in parse errors and in later failures.
// error is written only when the result is empty.
std::optional<Script> Script::load(const std::filesystem::path& file, std::string& error) {
  std::string why;
  const auto text = readDataFile(FileSystem::real(), file, why, kMaxScriptBytes);
  if (!text) {
    error = "cannot read script " + why;
    return std::nullopt;
  }
  return parse(*text, file.string(), error);
}

// All or nothing: the first bad line sets error and no Script comes back, so a typo near the end
// shows up before the first command is played.
std::optional<Script> Script::parse(const std::string& text, const std::string& name,
                                    std::string& error) {
  Script s;
  s.name_ = name;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Counts blank and comment lines too, so that the number in a message matches the line in the
    // file.
    ++number;
    // Cut before the words are split, so a # ends the line wherever it stands, within quotes as
    // well.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    Command c;
    c.line = number;
    if (!splitWords(line, c.words)) {
      error = "script " + name + ":" + std::to_string(number) + ": a quote is not closed";
      return std::nullopt;
    }
    // Also protects checkLine, which reads the first word without looking at the size.
    if (c.words.empty()) continue;
    if (const std::string bad = checkLine(c.words); !bad.empty()) {
      error = "script " + name + ":" + std::to_string(number) + ": " + bad;
      return std::nullopt;
    }
    s.commands_.push_back(std::move(c));
  }
  return s;
}

// Returns Failed so that callers can write `return fail(...)` and both store the message and stop
// in one step.
Script::State Script::fail(const Command& c, const std::string& what) {
  failure_ = "script " + name_ + ":" + std::to_string(c.line) + ": " + what;
  return State::Failed;
}

// Lets go of everything whose time has come. The 1e-9 absorbs rounding, so a hold due exactly at
// this frame's time is not carried on for one more frame.
void Script::releaseTimed(World& world) {
  const double now = world.time().unscaledTime + 1e-9;
  // The predicate does the release itself and returns true to have the entry removed, so each
  // entry fires once.
  std::erase_if(timed_, [&](const Timed& t) {
    if (t.at > now) return false;
    if (t.axis >= 0) world.input().setGamepadAxis(t.axis, 0.0f);
    else if (t.axis == kTimedMove) kits::thirdPersonInput(world).holdMove(Vec2(0.0f));
    else if (t.axis == kTimedLook) kits::thirdPersonInput(world).holdLook(Vec2(0.0f));
    else if (auto key = keyFromName(t.key)) world.input().setKey(*key, false);
    return true;
  });
}

// Moves the fingers on by one frame. False means that fingers are down but there is no interface
// system to map their points.
bool Script::advanceFingers(World& world, const ScriptHost& host) {
  // Lifted last frame: the interface has had its up and click by now.
  std::erase_if(fingers_, [](const Finger& f) { return f.lifted; });
  // Comes before the mapping so that a script without fingers also runs in a world without an
  // interface system.
  if (fingers_.empty()) return true;
  // Worked out anew each frame: fingers keep their positions in canvas points, so they stay on
  // their spot in the layout when the window changes size.
  const auto mapping = canvasMapping(world);
  if (!mapping) return false;
  Input& input = world.input();
  auto lift = [&](Finger& f) {
    // Stays null in the trace when nothing took the finger's down, which tells a miss from a hit.
    Object* pressed = nullptr;  // what took the finger's down, for the trace
    if (auto* ui = world.system<ui::UiSystem>())
      if (Behaviour* b = ui->events().pressed(f.id)) pressed = b->gameObject();
    input.pointerUp(f.id, mapping->toScreen(f.to));
    // Only marked, not erased, since this runs inside the loop over fingers_. Until it is erased
    // at the next call the finger still counts in fingerBlocks, so the commands after a tap wait
    // for the up to be processed.
    f.lifted = true;
    if (host.trace)
      host.trace->event("script", {{"line", f.line}, {"do", f.what + " up"}, {"x", f.to.x}, {"y", f.to.y},
                                   {"pressed", pressed ? json(pressed->path()) : json(nullptr)}});
  };
  const double now = world.time().unscaledTime;
  for (Finger& f : fingers_) {
    if (f.arrived) {
      // A held touch stays down, still, until its time is up.
      if (f.lift_at < 0.0 || now + 1e-9 >= f.lift_at) lift(f);
      continue;
    }
    // The share of the way covered. A drag of 2 s from (0, 0) to (100, 0) that started at 10 s has
    // t = 0.25 at 10.5 s and stands at (25, 0). Zero seconds counts as arrived, which also avoids
    // the division.
    const double t = f.seconds > 0.0 ? (now - f.start) / f.seconds : 1.0;
    if (t < 1.0 - 1e-9) {
      input.pointerMove(f.id, mapping->toScreen(glm::mix(f.from, f.to, float(t))));
      continue;
    }
    // From the next frame on the branch above decides about the lift: a negative lift_at lifts
    // right then, otherwise the finger stays down until that time.
    f.arrived = true;
    // A drag rests one frame at its end before the lift; a tap lifts at once.
    if (f.seconds > 0.0 || f.lift_at >= 0.0) input.pointerMove(f.id, mapping->toScreen(f.to));
    else lift(f);
  }
  return true;
}

// hold-touch clears `blocks`, so the commands after it run while its finger is still down.
bool Script::fingerBlocks() const {
  for (const Finger& f : fingers_)
    if (f.blocks) return true;
  return false;
}

// Called once before each frame. Releases and finger moves come first, even during a wait, so that
// holds end on time while the script itself is paused.
Script::State Script::beforeFrame(World& world, const ScriptHost& host) {
  Input& input = world.input();
  for (const auto& k : keys_to_release_)
    if (auto key = keyFromName(k)) input.setKey(*key, false);
  // A `press` set its key in the previous call, so one whole frame has seen it down by now.
  // Clearing the list makes the release happen once.
  keys_to_release_.clear();
  for (GamepadButton b : pads_to_release_) input.setGamepadButton(b, false);
  pads_to_release_.clear();
  releaseTimed(world);
  if (!advanceFingers(world, host)) {
    // front() is there: advanceFingers only returns false when the list is not empty.
    failure_ = "script " + name_ + ":" + std::to_string(fingers_.front().line) +
               ": fingers need the interface system (none is installed)";
    return State::Failed;
  }
  if (fingerBlocks()) return State::Running;
  // Each call uses up one frame. `frames 3` leaves 2 after the call that ran it, then 1, then 0,
  // and the call after that goes on with the next command.
  if (wait_frames_ > 0) {
    --wait_frames_;
    return State::Running;
  }
  // A negative value means that no timed wait is set, so `wait 0` still counts as a wait and ends
  // the current call.
  if (wait_until_ >= 0.0) {
    if (world.time().unscaledTime + 1e-9 < wait_until_) return State::Running;
    wait_until_ = -1.0;
  }
  while (next_ < commands_.size()) {
    // next_ moves on before the command runs, so no command is run twice, whatever it returns.
    const Command& c = commands_[next_++];
    const State s = run(c, world, host);
    if (s == State::Failed) return s;
    // Commands that need a frame to take effect end the call here. The others, such as `set`,
    // `teleport` or `expect`, follow one another before the same frame, so a check right after a
    // `set` sees the new value but no update made by a frame.
    if (wait_frames_ > 0 || wait_until_ >= 0.0 || !keys_to_release_.empty() || !pads_to_release_.empty() ||
        fingerBlocks()) {
      // The frame about to run is the first of the wait; without this `frames 1` would let two go
      // by.
      if (wait_frames_ > 0) --wait_frames_;
      return State::Running;
    }
    if (s == State::Done) return State::Done;
  }
  return State::Done;
}

// Carries out one command. Running means that the script goes on, Done that it ends here, and
// Failed that failure_ holds the reason.
Script::State Script::run(const Command& c, World& world, const ScriptHost& host) {
  const auto& w = c.words;
  const std::string& cmd = w[0];
  // Adds the line and the command to whatever a command reports. Passing {} is fine: a null JSON
  // value turns into an object at the first key.
  auto trace = [&](json data) {
    if (!host.trace) return;
    data["line"] = c.line;
    data["do"] = cmd;
    host.trace->event("script", data);
  };
  auto object = [&](const std::string& name) { return findScriptObject(world, name); };

  if (cmd == "wait") {
    wait_until_ = world.time().unscaledTime + num(w[1]);
    return State::Running;
  }
  if (cmd == "frames") {
    wait_frames_ = int64_t(num(w[1]));
    return State::Running;
  }
  if (cmd == "press" || cmd == "hold" || cmd == "release") {
    Object* o = object(w[1]);
    if (!o) return fail(c, "no active object named '" + w[1] + "' to " + cmd);
    Pressable* p = pressableOn(o);
    if (!p) return fail(c, "object '" + w[1] + "' has no interface element to press");
    // `release` is let through, so that an element disabled while it was held can still be let go.
    if (cmd != "release" && !p->interactable())
      return fail(c, "'" + w[1] + "' is not interactable");
    // Calls the element directly, without a finger or the event system: `hold` does the first
    // half, `release` the second, `press` both in the same call. Nothing is checked about what
    // might cover the element; `tap` is the command that goes through the input.
    if (cmd != "release") p->pointerEnter(), p->pointerDown();
    if (cmd != "hold") p->pointerUp(), p->pointerExit();
    trace({{"object", w[1]}});
    return State::Running;
  }
  if (cmd == "tap" || cmd == "drag" || cmd == "hold-touch") {
    Finger f;
    // A fresh id for each finger, so a new one is not mistaken for one that was just lifted.
    f.id = kFirstScriptFinger + next_finger_++;
    f.line = c.line;
    f.what = cmd;
    const auto mapping = canvasMapping(world);
    if (!mapping) return fail(c, "fingers need the interface system (none is installed)");
    // tap <Object>, drag <Object> ..., hold-touch <Object> ...
    const bool on_element = cmd == "hold-touch" || w.size() == 2 || (cmd == "drag" && w.size() == 5);
    if (on_element) {
      // The middle of the element as it is laid out now; what the finger
      // hits there is up to the event system, as for any tap.
      Object* o = object(w[1]);
      if (!o) return fail(c, "no active object named '" + w[1] + "' to " + cmd);
      const ui::Rect r = ui::screenRect(*o);
      // An element without area has no middle to touch, so this is reported instead of putting the
      // finger down on a point.
      if (r.w <= 0.0f || r.h <= 0.0f) return fail(c, "'" + w[1] + "' has no area on screen to " + cmd);
      // screenRect is in window pixels while fingers are kept in canvas points, hence the
      // conversion. A rectangle at (100, 20) of size 40 by 10 gives the pixel (120, 25).
      f.from = mapping->toCanvas(Vec2{r.x + r.w * 0.5f, r.y + r.h * 0.5f});
    } else {
      f.from = {float(num(w[1])), float(num(w[2]))};
    }
    f.start = world.time().unscaledTime;
    if (cmd == "tap") {
      f.to = f.from;
    } else if (cmd == "drag" && on_element) {
      // Relative to the middle of the element here; the other form of `drag` below takes an
      // absolute end point.
      f.to = f.from + Vec2{float(num(w[2])), float(num(w[3]))};
      f.seconds = num(w[4]);
    } else if (cmd == "drag") {
      f.to = {float(num(w[3])), float(num(w[4]))};
      f.seconds = num(w[5]);
    } else {
      // A thumb put on a stick slides to its offset in a moment, then holds.
      const Vec2 offset = w.size() == 5 ? Vec2{float(num(w[3])), float(num(w[4]))} : Vec2{0.0f};
      f.to = f.from + offset;
      f.seconds = offset == Vec2{0.0f} ? 0.0 : kTouchSlideSeconds;
      // The touch lasts at least as long as its slide: with an offset, 0.05 s becomes 0.1 s, so
      // the finger reaches its offset before it is lifted.
      f.lift_at = f.start + std::max(num(w[2]), f.seconds);
      f.blocks = false;
    }
    // Only the down is sent here. The moves and the up come from advanceFingers in later frames,
    // so the interface gets to see the finger down.
    world.input().pointerDown(f.id, mapping->toScreen(f.from));
    fingers_.push_back(f);
    trace({{"x", f.from.x}, {"y", f.from.y}});
    return State::Running;
  }
  if (cmd == "key") {
    const Key key = *keyFromName(w[1]);
    if (w[2] == "down") world.input().setKey(key, true);
    else if (w[2] == "up") world.input().setKey(key, false);
    else {
      world.input().setKey(key, true);
      // A list that is not empty also ends this call in beforeFrame, so the frame runs with the
      // key down before it is released.
      keys_to_release_.push_back(w[1]);
    }
    return State::Running;
  }
  if (cmd == "pad") {
    const GamepadButton b = *gamepadButtonFromName(w[1]);
    // `down` and `press` both set the button; `press` is also queued for release in the next call.
    world.input().setGamepadButton(b, w[2] != "up");
    if (w[2] == "press") pads_to_release_.push_back(b);
    trace({{"pad", std::string(gamepadButtonName(b))}, {"state", w[2]}});
    return State::Running;
  }
  if (cmd == "hold-key") {
    const Key key = *keyFromName(w[1]);
    // An older release of the same key would cut the new hold short: `hold-key` for 1 s at time 0
    // and again for 5 s at 0.5 would end at 1 instead of 5.5. The keys are compared, not their
    // spelling.
    std::erase_if(timed_, [&](const Timed& t) { return t.axis < 0 && keyFromName(t.key) == key; });
    world.input().setKey(key, true);
    // Does not pause the script. Commands after it run at once, so a script that wants to sit out
    // the hold needs a `wait` as well.
    timed_.push_back({world.time().unscaledTime + num(w[2]), w[1], -1});
    trace({{"key", std::string(keyName(key))}, {"seconds", num(w[2])}});
    return State::Running;
  }
  if (cmd == "axis") {
    const int axis = int(*gamepadAxisFromName(w[1]));
    // Dropped even when the new command gives no time, so an old release cannot reset the new
    // value. Without seconds no release is planned and the value stays.
    std::erase_if(timed_, [&](const Timed& t) { return t.axis == axis; });
    world.input().setGamepadAxis(axis, float(num(w[2])));
    if (w.size() > 3) timed_.push_back({world.time().unscaledTime + num(w[3]), "", axis});
    trace({{"axis", w[1]}, {"value", num(w[2])}});
    return State::Running;
  }
  if (cmd == "move" || cmd == "look") {
    const bool move = cmd == "move";
    const int kind = move ? kTimedMove : kTimedLook;
    const Vec2 v{float(num(w[1])), float(num(w[2]))};
    // One pending release per kind: a new `move` replaces the one of the last `move` but leaves
    // that of `look` alone.
    std::erase_if(timed_, [&](const Timed& t) { return t.axis == kind; });
    auto& tp = kits::thirdPersonInput(world);
    if (move) tp.holdMove(v);
    else tp.holdLook(v);
    if (w.size() > 3) timed_.push_back({world.time().unscaledTime + num(w[3]), "", kind});
    trace({{"x", v.x}, {"y", v.y}});
    return State::Running;
  }
  if (cmd == "tilt") {
    world.input().setAcceleration({float(num(w[1])), float(num(w[2])), float(num(w[3]))});
    return State::Running;
  }
  if (cmd == "background" || cmd == "foreground") {
    const bool leaving = cmd == "background";
    // What a phone's life-cycle event does to the app (the platform layer
    // does the same): held keys, sticks and fingers are let go on leaving.
    if (leaving) {
      fingers_.clear();
      timed_.clear();
      // Set to zero by hand, since clearing timed_ has also removed the entries that would have
      // ended a timed `move` or `look`.
      kits::thirdPersonInput(world).holdMove(Vec2(0.0f));
      kits::thirdPersonInput(world).holdLook(Vec2(0.0f));
      keys_to_release_.clear();
      pads_to_release_.clear();
    }
    trace({});
    world.applicationPause(leaving);
    return State::Running;
  }
  if (cmd == "teleport") {
    Object* o = object(w[1]);
    if (!o) return fail(c, "no active object named '" + w[1] + "' to teleport");
    const Vec3 to{float(num(w[2])), float(num(w[3])), float(num(w[4]))};
    o->setPosition(to);
    trace({{"object", w[1]}, {"x", to.x}, {"y", to.y}, {"z", to.z}});
    return State::Running;
  }
  if (cmd == "set" && w[1] == "component") {
    Object* o = object(w[2]);
    if (!o) return fail(c, "no active object named '" + w[2] + "'");
    // Splits at the first dot: "Player.speed" gives the type "Player" and the field "speed".
    // Without a dot the whole word is the type and the field name is empty.
    const auto dot = w[3].find('.');
    const std::string type = w[3].substr(0, dot);
    const std::string field = dot == std::string::npos ? "" : w[3].substr(dot + 1);
    Behaviour* b = o->getComponentByName(type);
    if (!b) return fail(c, "object '" + w[2] + "' has no " + type);
    const FieldInfo* f = Registry::instance().find(type)->field(field);
    if (!f) return fail(c, type + " has no field '" + field + "'");
    auto v = parseValue(wordsFrom(w, 4));
    LoadContext ctx;
    // read stores the value in the component and reports whether it fitted the field, so a value
    // of the wrong type fails with the field's type in the message.
    if (!v || !f->read(*b, *v, ctx)) return fail(c, "bad value for " + w[3] + " (" + f->type_name + ")");
    return State::Running;
  }
  if (cmd == "set") {
    const StaticField* f = Registry::instance().findStatic(w[1]);
    if (!f) return fail(c, "no shared field named '" + w[1] + "'");
    auto v = parseValue(wordsFrom(w, 2));
    if (!v || !f->set(*v)) return fail(c, "bad value for " + w[1] + " (" + f->type_name + ")");
    return State::Running;
  }
  if (cmd == "pref") {
    if (w[2] == "int") world.prefs().setInt(w[1], *intNumber(w[3]));
    else world.prefs().setFloat(w[1], float(num(w[3])));
    return State::Running;
  }
  if (cmd == "load") {
    // A scene that cannot be read fails the script here, at its line; the
    // load itself stays synchronous (replaced after the next frame).
    std::string error;
    if (!world.scenes().scene(w[1], error)) return fail(c, "cannot load scene '" + w[1] + "': " + error);
    world.loadScene(w[1]);
    return State::Running;
  }
  if (cmd == "watch" && w[1] == "position") {
    Object* o = object(w[2]);
    if (!o) return fail(c, "no active object named '" + w[2] + "' to watch");
    // The name is checked even without a trace, so a script fails in the same way whether or not
    // one is being written.
    if (host.trace) host.trace->watchPosition(*o, w[2]);
    return State::Running;
  }
  if (cmd == "watch") {
    if (!Registry::instance().findStatic(w[1])) return fail(c, "no shared field named '" + w[1] + "'");
    if (host.trace) host.trace->watch(w[1]);
    return State::Running;
  }
  if (cmd == "screenshot") {
    std::string error;
    // The host leaves this function empty when there is no picture to take.
    if (!host.screenshot) return fail(c, "screenshots need a window (not headless)");
    if (!host.screenshot(w[1], &error)) return fail(c, "screenshot failed: " + error);
    return State::Running;
  }
  if (cmd == "quit") {
    world.app().quit();
    // Ends the script even if more commands follow.
    return State::Done;
  }
  // Only `expect` is left, because checkLine has refused unknown commands.
  return runExpect(c, world);
}

// Looks at the world once, as it is now, without waiting or trying again; a script that expects
// something later has to wait first. A check that holds returns Running, so several in a row all
// look at the same moment.
Script::State Script::runExpect(const Command& c, World& world) {
  const auto& w = c.words;
  const std::string& what = w[1];
  auto object = [&](const std::string& name) { return findScriptObject(world, name); };
  if (what == "scene") {
    if (world.sceneName() != w[2])
      return fail(c, "expected scene '" + w[2] + "' but the scene is '" + world.sceneName() + "'");
    return State::Running;
  }
  if (what == "object") {
    const bool found = object(w[2]) != nullptr;
    if (w[3] == "exists" && !found) return fail(c, "expected an active object '" + w[2] + "', found none");
    if (w[3] == "absent" && found) return fail(c, "expected no active object '" + w[2] + "', found one");
    return State::Running;
  }
  if (what == "active" || what == "inactive") {
    // An active object of that name wins over inactive ones ("Touch" in the
    // on-foot panel while the motorbike panel's "Touch" is hidden).
    Object* o = object(w[2]);
    // The wider search runs only when no active object matches, so `o` is inactive or missing for
    // `inactive` to have a chance.
    if (!o) o = findScriptObject(world, w[2], true);
    if (!o) return fail(c, "expected an " + what + " object '" + w[2] + "', there is none");
    if (what == "active" && !o->activeInHierarchy())
      return fail(c, "expected '" + w[2] + "' active, it is inactive (" + o->path() + ")");
    // Another active object of that name would be found by name: look for it.
    if (what == "inactive" && object(w[2]))
      return fail(c, "expected '" + w[2] + "' inactive, it is active");
    return State::Running;
  }
  if (what == "field" || what == "pref") {
    // Dereferenced below without a test, because checkLine has already parsed the same words.
    auto want = parseValue(wordsFrom(w, 4));
    json have;
    if (what == "field") {
      const StaticField* f = Registry::instance().findStatic(w[2]);
      if (!f) return fail(c, "no shared field named '" + w[2] + "'");
      have = f->get();
    } else {
      // The way the number is written picks the stored type: `== 1.0` reads the preference as a
      // float, `== 1` as an int.
      have = want->is_number_float() ? json(world.prefs().getFloat(w[2])) : json(world.prefs().getInt(w[2]));
    }
    if (!compare(have, w[3], *want))
      return fail(c, "expected " + w[2] + " " + w[3] + " " + want->dump() + " but it is " + have.dump());
    return State::Running;
  }
  if (what == "component") {
    Object* o = object(w[2]);
    if (!o) return fail(c, "no active object named '" + w[2] + "'");
    const auto dot = w[3].find('.');
    const std::string type = w[3].substr(0, dot), field = dot == std::string::npos ? "" : w[3].substr(dot + 1);
    Behaviour* b = o->getComponentByName(type);
    if (!b) return fail(c, "object '" + w[2] + "' has no " + type);
    const FieldInfo* f = Registry::instance().find(type)->field(field);
    if (!f) return fail(c, type + " has no field '" + field + "'");
    auto want = parseValue(wordsFrom(w, 5));
    // The field goes through its JSON form, so the comparison works the same way for every field
    // type.
    const json have = f->write(*b);
    if (!compare(have, w[4], *want))
      return fail(c, "expected " + w[3] + " " + w[4] + " " + want->dump() + " but it is " + have.dump());
    return State::Running;
  }
  if (what == "log") {
    // The words are joined with single blanks, and that is the text searched for.
    if (!Log::contains(wordsFrom(w, 2))) return fail(c, "no log line contains '" + wordsFrom(w, 2) + "'");
    return State::Running;
  }
  if (what == "position") {
    Object* o = object(w[2]);
    if (!o) return fail(c, "no active object named '" + w[2] + "'");
    const Vec3 want{float(num(w[4])), float(num(w[5])), float(num(w[6]))};
    const float tolerance = float(num(w[7]));
    const Vec3 at = o->position();
    const float off = glm::length(at - want);
    // Written as a negation so that a NaN position fails: every comparison with NaN is false, and
    // off > tolerance would let it pass. An object at (3, 4, 0) is 5 m from the origin and passes
    // with a tolerance of 5.
    if (!(off <= tolerance))
      return fail(c, "expected '" + w[2] + "' within " + w[7] + " m of " + vec(want) + " but it is at " +
                         vec(at) + ", " + std::to_string(off) + " m away");
    return State::Running;
  }
  if (what == "distance") {
    Object* a = object(w[2]);
    Object* b = object(w[3]);
    // Names the first of the two that is missing.
    if (!a || !b) return fail(c, "no active object named '" + (a ? w[3] : w[2]) + "'");
    const double d = glm::length(a->position() - b->position());
    // Wrapped in JSON to share compare, so == allows the same small tolerance as for fields.
    if (!compare(json(d), w[4], json(num(w[5]))))
      return fail(c, "expected the distance from '" + w[2] + "' to '" + w[3] + "' " + w[4] + " " + w[5] +
                         " m but it is " + std::to_string(d) + " m");
    return State::Running;
  }
  if (what == "timescale") {
    const double scale = world.time().timeScale;
    if (!compare(json(scale), w[2], json(num(w[3]))))
      return fail(c, "expected the time scale " + w[2] + " " + w[3] + " but it is " + json(scale).dump());
    return State::Running;
  }
  if (what == "count") {
    const std::string& thing = w[2];
    size_t n = 0;
    if (thing.rfind("tag:", 0) == 0) {
      // 4 is the length of "tag:", and 5 below that of "name:"; the rest of the word is what to
      // look for.
      n = world.findObjectsWithTag(thing.substr(4)).size();
    } else if (thing.rfind("name:", 0) == 0) {
      n = world.findAll(thing.substr(5)).size();
    } else {
      // Counts objects, not components: the return after the first match keeps an object with two
      // behaviours of the type from counting twice. Inactive objects and disabled behaviours are
      // left out.
      forEachObject(world, [&](Object* o) {
        if (!o->activeInHierarchy()) return;
        for (const auto& b : o->components())
          if (b->isActiveAndEnabled() && b->typeName() == thing) {
            ++n;
            return;
          }
      });
    }
    if (!compare(json(n), w[3], json(num(w[4]))))
      return fail(c, "expected the count of " + thing + " " + w[3] + " " + w[4] + " but it is " +
                         std::to_string(n));
    return State::Running;
  }
  // Reached only if checkLine accepts an expectation that has no branch here, so a new one must be
  // added in both places.
  return fail(c, "unknown expectation '" + what + "'");
}

}  // namespace engine
