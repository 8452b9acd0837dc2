#pragma once
// The one file layer of the engine. Asset reads and every write go through it,
// so tests can inject faults (disk full, short writes, failed renames) and an
// Android build can read assets from the APK.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Whole-file read; nullopt when the file is missing or unreadable.
  virtual std::optional<std::string> readFile(const std::filesystem::path& path) = 0;
  virtual bool exists(const std::filesystem::path& path) = 0;
  // Bytes in the file, so a reader can refuse a huge one before reading it;
  // nullopt when missing or when this file system cannot tell cheaply.
  virtual std::optional<uint64_t> fileSize(const std::filesystem::path& path) { return std::nullopt; }
  virtual bool createDirectories(const std::filesystem::path& path) = 0;

  // Low-level write steps, so the preferences store can write a temp file,
  // flush it, rename it over the old one and flush the folder.
  // Each returns false on failure; `error` (when given) gets a readable reason.
  virtual bool writeFileDurably(const std::filesystem::path& path, std::string_view bytes,
                                std::string* error) = 0;
  virtual bool rename(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::string* error) = 0;
  virtual bool syncDirectory(const std::filesystem::path& dir, std::string* error) = 0;
  virtual bool remove(const std::filesystem::path& path) = 0;
  // Entries of a folder (full paths, any order); empty when it cannot be read.
  // The default lists nothing, for file systems that cannot enumerate (asset
  // archives); the preferences store uses it to clean up temp files left by a crash.
  virtual std::vector<std::filesystem::path> listDirectory(const std::filesystem::path& dir) {
    return {};
  }

  // The process-wide real file system (POSIX).
  static FileSystem& real();
};

}  // namespace engine
