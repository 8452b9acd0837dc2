// Writes the clip set (engine/anim/clips/clip_set.h) into assets/anim/clips/
// as one file a clip, and removes clip files the set no longer makes.
//
//   build/tools/clipgen [assets folder]     (default: the source tree's assets/)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/anim/clips/clip_json.h"
#include "engine/anim/clips/clip_set.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const fs::path assets = argc > 1 ? fs::path(argv[1]) : fs::path(STREETHEAT_ASSETS_DIR);
  const fs::path dir = assets / "anim" / "clips";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "clipgen: cannot make %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  std::set<std::string> written;
  for (const engine::anim::Clip& clip : engine::anim::clips::buildClipSet()) {
    const fs::path file = dir / (clip.name + ".json");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << engine::anim::clips::clipToJson(clip);
    if (!out) {
      std::fprintf(stderr, "clipgen: cannot write %s\n", file.c_str());
      return 1;
    }
    written.insert(file.filename().string());
  }
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".json" && !written.count(entry.path().filename().string()))
      fs::remove(entry.path(), ec);
  std::printf("clipgen: %zu clips in %s\n", written.size(), dir.c_str());
  return 0;
}
