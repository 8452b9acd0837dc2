#pragma once
// Assets served from memory, so a fuzz input becomes a file of the world
// without touching the disk, and the game's own scenes and templates are
// there for it to name (read from assets/ once, at start). Writes are
// refused: nothing under fuzzing saves.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/core/file_system.h"

namespace fuzz {

class MemoryAssets : public engine::FileSystem {
 public:
  std::map<std::string, std::string> files;  // "assets/scenes/Fuzz.json" -> text

  // Every file under `dir` as "assets/<relative path>".
  void addFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file()) continue;
      std::ifstream in(it->path(), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      files[(std::filesystem::path("assets") / std::filesystem::relative(it->path(), dir)).string()] =
          s.str();
    }
  }

  std::optional<std::string> readFile(const std::filesystem::path& path) override {
    auto it = files.find(path.lexically_normal().string());
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  std::optional<uint64_t> fileSize(const std::filesystem::path& path) override {
    auto it = files.find(path.lexically_normal().string());
    if (it == files.end()) return std::nullopt;
    return it->second.size();
  }
  bool exists(const std::filesystem::path& path) override {
    return files.count(path.lexically_normal().string()) > 0;
  }
  bool createDirectories(const std::filesystem::path&) override { return true; }
  bool writeFileDurably(const std::filesystem::path&, std::string_view, std::string* error) override {
    if (error) *error = "read-only";
    return false;
  }
  bool rename(const std::filesystem::path&, const std::filesystem::path&, std::string* error) override {
    if (error) *error = "read-only";
    return false;
  }
  bool syncDirectory(const std::filesystem::path&, std::string*) override { return true; }
  bool remove(const std::filesystem::path&) override { return false; }
};

// The game's assets, read once per process.
inline const MemoryAssets& gameAssets() {
  static const MemoryAssets assets = [] {
    MemoryAssets a;
    a.addFolder(STREETHEAT_ASSETS_DIR);
    return a;
  }();
  return assets;
}

}  // namespace fuzz
