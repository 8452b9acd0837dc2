// The JSON library stays in the .cpp files of the loader and the codecs: a
// header that includes it, directly or through the loader's own headers,
// puts some 35k lines and seconds of compile time into every behaviour.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Headers allowed to carry the whole JSON library (the loader's internals).
const std::set<std::string> kJsonHeaders = {"engine/core/scene_data.h", "engine/core/scene_builder.h"};

std::vector<std::string> includeLines(const fs::path& file) {
  std::vector<std::string> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const auto start = line.find_first_not_of(" \t");
    if (start != std::string::npos && line.compare(start, 8, "#include") == 0) out.push_back(line);
  }
  return out;
}

TEST(HeaderWeight, NoHeaderOutsideTheLoaderIncludesTheJsonLibrary) {
  const fs::path root = STREETHEAT_SOURCE_DIR;
  int headers = 0;
  for (const char* dir : {"engine", "state", "frontend", "ads", "vehicles", "player", "police",
                          "damage", "traffic", "pedestrians"}) {
    if (!fs::exists(root / dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
      if (!e.is_regular_file() || e.path().extension() != ".h") continue;
      ++headers;
      const std::string rel = fs::relative(e.path(), root).generic_string();
      if (kJsonHeaders.count(rel)) continue;
      for (const std::string& line : includeLines(e.path())) {
        EXPECT_EQ(line.find("nlohmann/json.hpp"), std::string::npos)
            << rel << ": " << line << " (use <nlohmann/json_fwd.hpp> and FieldReader/FieldWriter)";
        for (const std::string& heavy : kJsonHeaders)
          EXPECT_EQ(line.find("\"" + heavy + "\""), std::string::npos)
              << rel << ": " << line << " (include it from .cpp files only)";
      }
    }
  }
  EXPECT_GT(headers, 100) << "the source tree was not found at " << root;
}

}  // namespace
