#pragma once
// Assets packed into one file, served through the file layer the way an
// Android build serves them from its APK: read-only files below a mount
// point, every other path (the per-user data folder: preferences, caches)
// handed on to the file system underneath.
//
// The archive ("SHASSET1"), little-endian:
//   8 bytes magic "SHASSET1", u32 entry count
//   per entry: u32 path length, path bytes ("scenes/Boot.json", '/'-separated,
//              relative, no "." or ".." steps), u64 offset, u64 size
//   the files' bytes, at their offsets from the start of the archive
// An archive is data like any other: a damaged one is refused whole, with
// the reason, before anything is served from it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/core/file_system.h"

namespace engine {

// Writes every file below `folder` into `archive` (sorted paths, so the same
// folder gives the same bytes). False with `error` on failure.
bool packAssets(const std::filesystem::path& folder, const std::filesystem::path& archive,
                std::string& error);

class ArchiveFileSystem final : public FileSystem {
 public:
  // Reads and checks `archive` through `base`; null with `error` when it is
  // missing or damaged. Its files appear below `mount` ("<mount>/scenes/Boot.json").
  static std::unique_ptr<ArchiveFileSystem> open(const std::filesystem::path& archive,
                                                 std::filesystem::path mount, FileSystem& base,
                                                 std::string& error);

  const std::filesystem::path& mount() const { return mount_; }
  size_t fileCount() const { return entries_.size(); }

  std::optional<std::string> readFile(const std::filesystem::path& path) override;
  std::optional<uint64_t> fileSize(const std::filesystem::path& path) override;
  bool exists(const std::filesystem::path& path) override;
  // Below the mount nothing can be written (false, "read-only"); elsewhere
  // the base file system does it.
  bool createDirectories(const std::filesystem::path& path) override;
  bool writeFileDurably(const std::filesystem::path& path, std::string_view bytes,
                        std::string* error) override;
  bool rename(const std::filesystem::path& from, const std::filesystem::path& to,
              std::string* error) override;
  bool syncDirectory(const std::filesystem::path& dir, std::string* error) override;
  bool remove(const std::filesystem::path& path) override;
  std::vector<std::filesystem::path> listDirectory(const std::filesystem::path& dir) override;

 private:
  ArchiveFileSystem(std::filesystem::path mount, FileSystem& base) : mount_(std::move(mount)), base_(base) {}
  // The path inside the archive ("scenes/Boot.json"), or nullopt when `path`
  // is not below the mount.
  std::optional<std::string> inside(const std::filesystem::path& path) const;

  struct Entry {
    uint64_t offset = 0, size = 0;
  };
  std::filesystem::path mount_;
  FileSystem& base_;
  std::string bytes_;  // the whole archive (assets are small; an APK maps them)
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace engine
