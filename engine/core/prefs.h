#pragma once
// Saved preferences: integer and float keys that survive restarts.
//
// Contract (ARCHITECTURE.md rule 10): an absent key reads 0; every read sees the
// last write of the process; values reach the disk behind the game, debounced,
// by atomic replace (temp file in the same folder, fsync, rename, fsync folder),
// and are flushed on pause and quit. A damaged file is set aside next to the
// original and the game starts from defaults with a warning. A failed write
// leaves the old file whole and is retried later.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/file_system.h"

namespace engine {

class Prefs {
 public:
  // `file` is the preferences file (e.g. <pref dir>/prefs.json). Loads it now;
  // temp files left beside it by an interrupted save are removed. An empty
  // path keeps the values in memory only (nothing is read or written).
  // One thread: the game thread (a pause flush from another thread is queued).
  explicit Prefs(std::filesystem::path file, FileSystem& fs = FileSystem::real());
  ~Prefs();  // flushes
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  int getInt(std::string_view key) const;      // 0 when absent (a float key reads truncated
                                               // toward zero, saturated; NaN reads 0)
  float getFloat(std::string_view key) const;  // 0 when absent (an int key reads as float)
  void setInt(std::string_view key, int value);
  void setFloat(std::string_view key, float value);
  bool hasKey(std::string_view key) const;
  void deleteAll();

  // Called once a frame with the unscaled process time in seconds; writes to
  // disk when values changed and the debounce interval has passed. Writing the
  // same value again is not a change. Cheap when nothing changed.
  void tick(double now_seconds);
  // Writes now if anything changed since the last good write. False on failure.
  bool flush();

  const std::filesystem::path& file() const;
  int diskWrites() const;  // successful writes so far (for tests and benchmarks)

  // Minimum seconds between two writes while values keep changing.
  static constexpr double kDebounceSeconds = 0.5;

  struct Impl;

 private:
  Impl* impl_;
};

}  // namespace engine
