/*
 * Checks the includes of a source tree against the layer rules. checkTree() walks the tree,
 * scanIncludes() lifts the directives out of each file, and every target is resolved to a file
 * under the root or left empty. checkInclude() then sorts both ends into units by their folders
 * and returns a reason, or an empty string when the include is allowed; engineRule() decides for
 * engine modules and their tests. The module graph has to be parsed first, since the DEPS rules
 * read it. Each include is judged alone and not followed, so include cycles do no harm.
 */
#include "include_graph.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace structure {
namespace fs = std::filesystem;
namespace {

// A top-level folder missing from this set falls through to Kind::Top in unitOf(), where its own
// includes are not checked and engine files may not include it.
const std::set<std::string> kGameFolders = {"state",       "frontend", "player", "vehicles", "traffic",
                                            "pedestrians", "police",   "damage", "ads"};

// Layers of the engine, bottom up. A module not named here (a new one) is an
// engine module of the middle layer until it is placed.
int engineLayer(const std::string& module) {
  if (module == "core") return 0;
  if (module == "platform") return 1;
  if (module == "kits" || module == "city") return 3;  // city: content built on the kits
  if (module == "app") return 4;
  return 2;
}

const char* layerName(int layer) {
  switch (layer) {
    case 0: return "core";
    case 1: return "platform";
    case 2: return "engine modules";
    case 3: return "kits";
    default: return "app";
  }
}

enum class Kind { Engine, App, Game, ModuleTest, Test, Bench, Top };

// The name is a module for Engine, App and ModuleTest and a folder for Game; it stays empty for
// Test, Bench and Top.
struct Unit {
  Kind kind = Kind::Top;
  std::string name;  // engine module, game folder
};

// Classifies by the leading folders, so the path must be relative to the root. The size checks
// make sure a file name is never taken for a module: engine/x.h has two parts and is Top, while
// engine/ui/u.h has three and belongs to ui.
Unit unitOf(const fs::path& relative) {
  std::vector<std::string> parts;
  for (const auto& p : relative) parts.push_back(p.string());
  if (parts.size() >= 3 && parts[0] == "engine") {
    if (parts[1] == "app") return {Kind::App, "app"};
    return {Kind::Engine, parts[1]};
  }
  if (parts.size() >= 2 && kGameFolders.count(parts[0])) return {Kind::Game, parts[0]};
  // Has to come before the general tests rule, which would match these paths too.
  // tests/engine/render/t.cpp has four parts and follows render; tests/engine/t.cpp has three and
  // is an ordinary test.
  if (parts.size() >= 4 && parts[0] == "tests" && parts[1] == "engine") return {Kind::ModuleTest, parts[2]};
  if (parts.size() >= 2 && parts[0] == "tests") return {Kind::Test, ""};
  if (parts.size() >= 2 && parts[0] == "bench") return {Kind::Bench, ""};
  return {Kind::Top, ""};
}

// Headers of the libraries the engine wraps, which game code never names.
bool wrappedLibrary(const std::string& target) {
  // The match is anchored at the start of the target. Most entries are prefixes, so SDL.h and
  // SDL_image.h both match, while al.h needs its end anchor and leaves <algorithm> alone.
  static const std::regex kWrapped(
      R"(^(SDL2?/|SDL[_.]|SDL$|epoxy/|GL/|GLES\d*/|bullet/|btBullet|Bullet|recastnavigation/|Recast|Detour|AL/|al\.h$|alc\.h$|alext\.h$))");
  return std::regex_search(target, kWrapped);
}

// Returns the reason an include from `module` is refused, or an empty string. The caller makes
// sure that `module` is in the graph, because graph.at() below throws for an unknown name.
// `from_test` relaxes one rule: a module's tests may include other test files.
std::string engineRule(const std::string& module, const Unit& to, bool from_test,
                       const ModuleGraph& graph) {
  const std::string self = "engine/" + module;
  switch (to.kind) {
    case Kind::Game: return self + " includes the game folder " + to.name + "/: the engine knows no game";
    case Kind::App:
      return self + " includes engine/app, the layer that wires the modules together: pass what is "
                    "needed down instead";
    case Kind::ModuleTest:
    case Kind::Test:
      if (from_test) return "";
      return self + " includes a test file";
    case Kind::Bench:
    case Kind::Top: return self + " includes a file outside the engine";
    case Kind::Engine: break;
  }
  // A module's DEPS do not name the module itself, so its own headers are let through before the
  // graph is consulted.
  if (to.name == module) return "";
  const int from_layer = engineLayer(module), to_layer = engineLayer(to.name);
  // Checked ahead of DEPS, so naming a higher module there does not make the include legal. Equal
  // layers pass on to the DEPS check: ui and render are both 2, whereas core (0) including render
  // (2) stops here.
  if (to_layer > from_layer)
    return "upward include: " + self + " (" + layerName(from_layer) + ") includes engine/" + to.name + " (" +
           layerName(to_layer) + ")";
  if (!graph.count(to.name)) return "engine/" + to.name + " is not an engine module (no engine_module() builds it)";
  const auto& deps = graph.at(module);
  if (!deps.count(to.name))
    return self + " includes engine/" + to.name + ", which its DEPS do not name: add engine_" + to.name +
           " to engine_module(" + module + " DEPS ...) or drop the include";
  return "";
}

}  // namespace

ModuleGraph parseModuleGraph(const std::string& text) {
  ModuleGraph graph;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // A line without a colon, or with nothing before it, is skipped rather than reported.
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream name_in(line.substr(0, colon));
    std::string name;
    if (!(name_in >> name)) continue;
    std::istringstream deps(line.substr(colon + 1));
    // Creates the entry even when no names follow, so "core:" is a known module with no DEPS. The
    // rest of the code relies on that difference between known and absent.
    auto& set = graph[name];
    for (std::string dep; deps >> dep;) set.insert(dep);
  }
  return graph;
}

std::vector<Include> scanIncludes(const fs::path& file, const std::string& text) {
  // Group 1 keeps the opening delimiter, which tells <...> from "..."; group 2 is the target. Only
  // blanks may precede the #, so a directive after other code is not matched.
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Include> out;
  std::istringstream lines(text);
  std::string line;
  bool in_comment = false;
  for (int number = 1; std::getline(lines, line); ++number) {
    // Drop what block comments cover, so commented-out includes are not read.
    // A line that starts inside a block comment continues the line the
    // comment began on, so nothing on it is a directive.
    const bool continues = in_comment;
    std::string code;
    // There is no increment here: each branch either moves i past a comment mark or leaves the
    // loop.
    for (size_t i = 0; i < line.size();) {
      if (in_comment) {
        const auto end = line.find("*/", i);
        // The comment runs past the end of the line, and in_comment stays set for the next one.
        if (end == std::string::npos) break;
        in_comment = false;
        i = end + 2;
      } else {
        const auto start = line.find("/*", i);
        const auto slashes = line.find("//", i);
        if (slashes != std::string::npos && (start == std::string::npos || slashes < start)) {
          code += line.substr(i, slashes - i);
          break;
        }
        if (start == std::string::npos) {
          code += line.substr(i);
          break;
        }
        code += line.substr(i, start - i);
        in_comment = true;
        i = start + 2;
      }
    }
    std::smatch m;
    if (!continues && std::regex_search(code, m, kInclude)) out.push_back({file, number, m[2].str(), m[1].str() == "<"});
  }
  return out;
}

std::string checkInclude(const fs::path& from, const Include& include, const fs::path& resolved,
                         const ModuleGraph& graph) {
  const Unit source = unitOf(from);
  // Nothing in the repository matched, as with standard and library headers. The one rule left is
  // that game code may not name a wrapped library.
  if (resolved.empty()) {
    if (source.kind == Kind::Game && wrappedLibrary(include.target))
      return "game code includes <" + include.target + "> directly: the engine wraps that library";
    return "";
  }
  const Unit to = unitOf(resolved);
  switch (source.kind) {
    case Kind::Engine:
      // Catches an engine folder that the build does not know, and also protects the graph.at()
      // call inside engineRule().
      if (!graph.count(source.name))
        return "engine/" + source.name + " is not an engine module (no engine_module() builds it)";
      return engineRule(source.name, to, false, graph);
    case Kind::ModuleTest:
      if (source.name == "app" || !graph.count(source.name)) return "";  // links the app or the whole game
      return engineRule(source.name, to, true, graph);
    case Kind::App:
      if (to.kind == Kind::Game) return "engine/app includes the game folder " + to.name + "/: the engine knows no game";
      if (to.kind == Kind::Test || to.kind == Kind::ModuleTest) return "engine/app includes a test file";
      if (to.kind == Kind::Bench || to.kind == Kind::Top) return "engine/app includes a file outside the engine";
      return "";
    case Kind::Game:
      if (to.kind == Kind::App)
        return source.name + "/ includes engine/app: the game's behaviours do not drive the main loop";
      if (to.kind == Kind::Test || to.kind == Kind::ModuleTest || to.kind == Kind::Bench)
        return source.name + "/ includes a test or benchmark file";
      return "";
    case Kind::Bench:
      if (to.kind == Kind::Game) return "bench/ includes the game folder " + to.name + "/: benchmarks link the engine alone";
      return "";
    case Kind::Test:
    case Kind::Top: return "";
  }
  return "";
}

std::vector<Violation> checkTree(const fs::path& root, const ModuleGraph& graph) {
  static const std::set<std::string> kExtensions = {".h", ".hpp", ".cpp", ".cc", ".inl"};
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory()) {
      // rfind(prefix, 0) == 0 is a starts-with test. disable_recursion_pending() keeps the
      // iterator from descending, so whole build, hidden and asset folders are passed over at
      // whatever depth they sit.
      if (name.rfind("build", 0) == 0 || name.rfind(".", 0) == 0 || name == "assets") it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && kExtensions.count(it->path().extension().string())) files.push_back(it->path());
  }
  // Directory iteration has no fixed order; sorting keeps the report the same from one machine to
  // the next.
  std::sort(files.begin(), files.end());
  std::vector<Violation> out;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const fs::path from = file.lexically_relative(root);
    for (const Include& inc : scanIncludes(from, text.str())) {
      // As the compiler looks: next to the including file for "...", then
      // the one include folder of our own, the root.
      fs::path resolved;
      std::vector<fs::path> candidates;
      // For "../r.h" in engine/render/gl/g.h this candidate normalises to engine/render/r.h. An
      // angled include is looked up from the root alone.
      if (!inc.angled) candidates.push_back(from.parent_path() / inc.target);
      candidates.push_back(fs::path(inc.target));
      for (const fs::path& c : candidates) {
        const fs::path normal = c.lexically_normal();
        // A path that still begins with ".." after normalising has left the root and is not one of
        // the repository's files.
        if (!normal.empty() && *normal.begin() != ".." && fs::is_regular_file(root / normal)) {
          resolved = normal;
          break;
        }
      }
      std::string why = checkInclude(from, inc, resolved, graph);
      if (!why.empty()) out.push_back({inc, std::move(why)});
    }
  }
  return out;
}

// Gives file:line first, as in engine/core/b.cpp:2: #include "engine/render/r.h": and then the
// reason.
std::string describe(const Violation& v) {
  const char open = v.include.angled ? '<' : '"', close = v.include.angled ? '>' : '"';
  return v.include.file.string() + ":" + std::to_string(v.include.line) + ": #include " + open +
         v.include.target + close + ": " + v.why;
}

}  // namespace structure
