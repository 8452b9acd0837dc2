#pragma once
// The include graph of the repository, checked against its layers:
//
//   game folders (state frontend player vehicles traffic pedestrians police
//                 damage ads)
//     -> engine/kits -> engine modules (physics nav anim render audio ui
//        services) -> engine/platform -> engine/core
//
// engine/app sits beside the top and may include anything in engine; nothing
// in engine includes the game folders or engine/app, and the game folders
// include neither engine/app nor the libraries the engine wraps (SDL, GL,
// Bullet, Recast/Detour, OpenAL). An engine module may include only itself
// and the modules its CMake DEPS name (the graph CMake writes to
// engine_modules.txt), never one of a higher layer. tests/engine/<module>
// follow the rules of <module> (their programs link only it and its DEPS);
// bench/ links the engine alone and may include no game folder.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace structure {

// Module name ("ui") -> the modules its DEPS name ("core", "render").
using ModuleGraph = std::map<std::string, std::set<std::string>>;

// Reads "ui: core platform render" lines.
ModuleGraph parseModuleGraph(const std::string& text);

struct Include {
  std::filesystem::path file;  // relative to the root
  int line = 0;
  std::string target;          // as written: engine/core/world.h
  bool angled = false;         // <...> rather than "..."
};

// Every #include directive of a source text; lines inside /* */ comments are
// not directives.
std::vector<Include> scanIncludes(const std::filesystem::path& file, const std::string& text);

struct Violation {
  Include include;
  std::string why;
};

// Checks every .h/.hpp/.cpp/.cc/.inl under the source folders of `root`
// (engine, the game folders, tests, bench, tools, and the files at the top).
// Folders named build* and hidden folders are skipped.
std::vector<Violation> checkTree(const std::filesystem::path& root, const ModuleGraph& graph);

// The folder rule for one include of `from` (a path relative to the root);
// empty when allowed. `resolved` is the included file relative to the root
// when it is one of the repository's files, else empty.
std::string checkInclude(const std::filesystem::path& from, const Include& include,
                         const std::filesystem::path& resolved, const ModuleGraph& graph);

std::string describe(const Violation& v);

}  // namespace structure
