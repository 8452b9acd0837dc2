// The include graph of the repository runs downward only (include_graph.h),
// and the checker finds what it must in a tiny tree of its own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <unistd.h>

#include "include_graph.h"

namespace structure {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string rather than an error, so callers have to
// check what they got.
std::string readFile(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives each test an empty folder to plant source files in. checkTree() needs real files, because
// it resolves includes by looking on disk.
class TinyTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's tree;
    // removing the folder first clears what an interrupted run with the same id left behind.
    root_ = fs::path(::testing::TempDir()) / ("include_graph_" + std::to_string(::getpid()));
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  void write(const fs::path& file, const std::string& text) {
    fs::create_directories((root_ / file).parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // text is on disk before checkTree() reads it.
    std::ofstream(root_ / file) << text;
  }
  fs::path root_;
};

TEST(ModuleGraph, ReadsOneModuleALine) {
  // "core: " has nothing after its colon and must still count as a module, hence three entries.
  const ModuleGraph g = parseModuleGraph("core: \nplatform: core\nui: core platform render\n");
  ASSERT_EQ(g.size(), 3u);
  EXPECT_TRUE(g.at("core").empty());
  EXPECT_EQ(g.at("ui"), (std::set<std::string>{"core", "platform", "render"}));
}

TEST(ScanIncludes, ReadsDirectivesNotComments) {
  const auto found = scanIncludes("x.cpp",
                                  "#include <vector>\n"
                                  "  #  include \"engine/core/world.h\"  // why\n"
                                  "// #include \"engine/ui/ui.h\"\n"
                                  "/* #include \"engine/ui/a.h\"\n"
                                  "#include \"engine/ui/b.h\" */ #include \"engine/ui/c.h\"\n"
                                  "int x; /* c */ #include \"not/a/directive.h\"\n");
  // Only the first two lines count. The third is a line comment, the fourth opens a block comment,
  // the fifth starts inside it, so even the directive after its end is dropped, and the sixth has
  // code before the #.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].target, "vector");
  EXPECT_TRUE(found[0].angled);
  EXPECT_EQ(found[1].target, "engine/core/world.h");
  EXPECT_EQ(found[1].line, 2);
  EXPECT_FALSE(found[1].angled);
}

// One allowed and one refused include of each kind; the refused ones are
// found, each with its reason, and nothing else is.
TEST_F(TinyTree, FindsEveryPlantedUpwardInclude) {
  // render and kits leave ui out of their DEPS on purpose. Both may reach it by layer, so their
  // planted includes of ui can fail on DEPS alone.
  const ModuleGraph graph = parseModuleGraph(
      "core:\nplatform: core\nrender: core platform\nui: core platform render\n"
      "kits: core render\napp: core platform render ui kits\n");
  write("engine/core/a.h", "#include <vector>\n");
  write("engine/core/b.cpp", "#include \"engine/core/a.h\"\n#include \"engine/render/r.h\"\n");
  write("engine/core/c.h", "/* #include \"engine/ui/u.h\" */\n");
  write("engine/platform/p.h", "#include \"engine/core/a.h\"\n");
  write("engine/render/r.h", "#include \"engine/platform/p.h\"\n#include \"engine/ui/u.h\"\n");
  // Relative targets: the first resolves to engine/render/r.h, the same module and allowed, the
  // second to engine/app/m.h, which is refused.
  write("engine/render/gl/g.h", "#include \"../r.h\"\n#include \"../../app/m.h\"\n");
  write("engine/ui/u.h", "#include \"engine/render/r.h\"\n#include \"engine/kits/k.h\"\n");
  write("engine/kits/k.h", "#include \"engine/render/r.h\"\n#include \"engine/ui/u.h\"\n");
  write("engine/app/m.h", "#include \"engine/kits/k.h\"\n#include \"frontend/f.h\"\n");
  write("frontend/f.h", "#include \"engine/kits/k.h\"\n#include <SDL.h>\n#include \"engine/app/m.h\"\n");
  // Including engine/app is fine for a benchmark, so only the second line is a fault.
  write("bench/b.cpp", "#include \"engine/app/m.h\"\n#include \"frontend/f.h\"\n");
  write("tests/engine/render/fixture.h", "#include \"engine/render/r.h\"\n");
  // fixture.h is found beside the including file and is itself a module test file, which a
  // module's tests may include. ui is not among render's DEPS, so the second line is refused.
  write("tests/engine/render/t.cpp", "#include \"fixture.h\"\n#include \"engine/ui/u.h\"\n");
  // Tests outside tests/engine have no include rule, so neither line may be reported.
  write("tests/frontend/t.cpp", "#include \"frontend/f.h\"\n#include \"engine/app/m.h\"\n");
  write("main.cpp", "#include \"engine/app/m.h\"\n");
  write("build/stale.h", "#include \"frontend/f.h\"\n");  // build folders are not sources

  struct Case {
    std::string at;
    std::string why;
  };
  // Keyed by file and line, with a fragment of the reason, so that an include refused under the
  // wrong rule fails as well.
  const std::vector<Case> expected = {
      {"bench/b.cpp:2", "benchmarks link the engine alone"},
      {"engine/core/b.cpp:2", "upward include: engine/core (core) includes engine/render"},
      {"engine/kits/k.h:2", "which its DEPS do not name: add engine_ui to engine_module(kits"},
      {"engine/render/gl/g.h:2", "engine/render includes engine/app"},
      {"engine/render/r.h:2", "which its DEPS do not name: add engine_ui"},
      {"engine/ui/u.h:2", "upward include: engine/ui (engine modules) includes engine/kits (kits)"},
      {"engine/app/m.h:2", "engine/app includes the game folder frontend/"},
      {"frontend/f.h:2", "includes <SDL.h> directly"},
      {"frontend/f.h:3", "frontend/ includes engine/app"},
      {"tests/engine/render/t.cpp:2", "which its DEPS do not name: add engine_ui"},
  };
  // Compared both ways: each violation found must be in the list, and afterwards each entry of the
  // list must have been seen.
  const std::vector<Violation> found = checkTree(root_, graph);
  std::set<std::string> seen;
  for (const Violation& v : found) {
    const std::string at = v.include.file.string() + ":" + std::to_string(v.include.line);
    seen.insert(at);
    bool known = false;
    for (const Case& c : expected)
      if (c.at == at) {
        known = true;
        EXPECT_NE(v.why.find(c.why), std::string::npos) << describe(v) << "\n  expected: " << c.why;
      }
    EXPECT_TRUE(known) << "not a planted fault: " << describe(v);
  }
  for (const Case& c : expected) EXPECT_TRUE(seen.count(c.at)) << "missed: " << c.at << " (" << c.why << ")";
}

TEST_F(TinyTree, AFileOfAFolderNoModuleBuildsIsReported) {
  write("engine/core/a.h", "");
  write("engine/nav/n.h", "#include \"engine/core/a.h\"\n");
  // nav exists on disk but not in the graph. Its single include resolves, so exactly one violation
  // comes back; an include that resolved to nothing would not have been reported.
  const auto found = checkTree(root_, parseModuleGraph("core:\n"));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NE(found[0].why.find("engine/nav is not an engine module"), std::string::npos) << describe(found[0]);
}

// The repository itself, against the module graph this build's CMake wrote.
TEST(Repository, IncludesRunDownwardOnly) {
  const fs::path graph_file = fs::path(STREETHEAT_BINARY_DIR) / "engine_modules.txt";
  const ModuleGraph graph = parseModuleGraph(readFile(graph_file));
  // readFile() returns empty text for a missing file, and an empty graph would then call every
  // engine folder unknown. Stopping here names the real cause once.
  ASSERT_TRUE(graph.count("core") && graph.count("platform") && graph.count("render") && graph.count("anim") && graph.count("app"))
      << "no module graph in " << graph_file;
  // The rules bite on the real graph too.
  Include planted{"engine/core/world.cpp", 1, "engine/render/render.h", false};
  // checkInclude() works on paths alone, so the planted file need not exist; its target doubles as
  // the resolved path. core including render is an upward include and must give a reason.
  EXPECT_NE(checkInclude(planted.file, planted, planted.target, graph), "");
  // One failure for each violation, so a single run lists them all.
  for (const Violation& v : checkTree(STREETHEAT_SOURCE_DIR, graph)) ADD_FAILURE() << describe(v);
}

}  // namespace
}  // namespace structure
