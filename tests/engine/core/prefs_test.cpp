// Preferences in memory and against a file system that fails on demand.
// Disk behaviour on the real file system is in prefs_disk_test.cpp.
#include "engine/core/prefs.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <map>
#include <random>
#include <set>

#include "engine/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Files and folders in memory; one fault can be armed for every later call.
class FakeFileSystem final : public FileSystem {
 public:
  // Each value names the step at which a save fails. A fault stays armed until the test sets None
  // again.
  enum class Fault { None, DiskFull, ShortWrite, FileSync, Rename, FolderSync };

  std::map<fs::path, std::string> files;
  // Only the root exists at first, so Prefs has to create the folder of kFile before it can write
  // there.
  std::set<fs::path> folders{"/"};
  Fault fault = Fault::None;
  int calls = 0;           // every call, to prove reads stay off the disk
  int write_attempts = 0;  // writeFileDurably calls

  std::optional<std::string> readFile(const fs::path& path) override {
    ++calls;
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  bool exists(const fs::path& path) override {
    ++calls;
    return files.count(path) || folders.count(path);
  }
  bool createDirectories(const fs::path& path) override {
    ++calls;
    // Adds the folder and each ancestor: /home/player/prefs also brings in /home/player and /home,
    // and the walk stops at the root.
    for (fs::path p = path; !p.empty() && p != p.root_path(); p = p.parent_path())
      folders.insert(p);
    return true;
  }
  bool writeFileDurably(const fs::path& path, std::string_view bytes,
                        std::string* error) override {
    ++calls;
    ++write_attempts;
    if (!folders.count(path.parent_path())) return failWith(error, "no such folder");
    // A failed write leaves behind what a disk might: an empty file, the first half, or all the
    // bytes unsynced. The caller has to clean that up. Rename and FolderSync take the default
    // branch, because their saves fail at a later step.
    switch (fault) {
      case Fault::DiskFull:
        files[path] = "";
        return failWith(error, "No space left on device");
      case Fault::ShortWrite:
        files[path] = std::string(bytes.substr(0, bytes.size() / 2));
        return failWith(error, "short write");
      case Fault::FileSync:
        files[path] = std::string(bytes);
        return failWith(error, "fsync: Input/output error");
      default:
        files[path] = std::string(bytes);
        return true;
    }
  }
  bool rename(const fs::path& from, const fs::path& to, std::string* error) override {
    ++calls;
    auto it = files.find(from);
    if (fault == Fault::Rename || it == files.end()) return failWith(error, "rename refused");
    // Replaces an existing target, as a POSIX rename does, so the old file vanishes only when the
    // new bytes take its place.
    files[to] = std::move(it->second);
    files.erase(from);
    return true;
  }
  bool syncDirectory(const fs::path& dir, std::string* error) override {
    ++calls;
    return fault == Fault::FolderSync ? failWith(error, "fsync folder refused") : true;
  }
  bool remove(const fs::path& path) override {
    ++calls;
    return files.erase(path) > 0;
  }
  std::vector<fs::path> listDirectory(const fs::path& dir) override {
    ++calls;
    std::vector<fs::path> out;
    // Lists files directly inside dir, in path order; subfolders are not reported.
    for (const auto& [path, bytes] : files)
      if (path.parent_path() == dir) out.push_back(path);
    return out;
  }

 private:
  // Returns false so that callers can set the message and fail in one statement; error may be
  // null.
  static bool failWith(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
  }
};

const fs::path kFile = "/home/player/prefs/prefs.json";

// Counts from the last Log::clear, so a test that expects an exact number must clear the log
// first.
size_t warningsAbout(const fs::path& file) {
  size_t n = 0;
  for (const auto& line : Log::lines())
    n += line.level == LogLevel::Warning && line.text.find(file.string()) != std::string::npos;
  return n;
}

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
  }
  FakeFileSystem disk_;
};

// Reading a float as an int cuts towards zero (-2.75 gives -2), clamps to the int range (1e10
// gives INT_MAX) and turns NaN into 0.
TEST_F(PrefsTest, AbsentKeysReadZeroAndTypesConvertOnRead) {
  Prefs prefs(kFile, disk_);
  EXPECT_EQ(prefs.getInt("missing"), 0);
  EXPECT_EQ(prefs.getFloat("missing"), 0.f);
  EXPECT_FALSE(prefs.hasKey("missing"));

  struct Case {
    float stored;
    int as_int;
  };
  for (Case c : {Case{2.75f, 2}, Case{-2.75f, -2}, Case{1e10f, INT_MAX}, Case{-1e10f, INT_MIN},
                 Case{INFINITY, INT_MAX}, Case{-INFINITY, INT_MIN}, Case{NAN, 0}}) {
    prefs.setFloat("f", c.stored);
    EXPECT_EQ(prefs.getInt("f"), c.as_int) << c.stored;
  }
  // 16777217 is 2^24 + 1, which a float cannot hold, so the expected value is the rounded float
  // and not the stored int.
  for (int stored : {-7, 16777217, INT_MIN}) {
    prefs.setInt("i", stored);
    EXPECT_EQ(prefs.getFloat("i"), float(stored)) << stored;
  }
}

// is_float says which of i and f counts; the other is left at zero.
struct ModelValue {
  bool is_float;
  int i;
  float f;
};

// Random writes against a model: every read sees the last write, a key holds
// one type, and a disk write happens exactly when some value really changed.
TEST_F(PrefsTest, EveryReadSeesTheLastWriteAndOnlyChangesAreWritten) {
  Prefs prefs(kFile, disk_);
  std::map<std::string, ModelValue> model;
  std::mt19937 random(7);
  const char* keys[] = {"a", "b", "c", "d"};
  int expected_writes = 0;
  for (int step = 0; step < 3000; ++step) {
    const std::string key = keys[random() % 4];
    // 40 clears everything, about once in 41 steps; the other even numbers set an int and the odd
    // ones a float, 20 chances each.
    const unsigned op = random() % 41;
    bool changed = false;
    if (op == 40) {
      // Clearing an empty store changes nothing and must not cause a write.
      changed = !model.empty();
      prefs.deleteAll();
      model.clear();
    } else if (op % 2 == 0) {
      int value = int(random() % 3) - 1;  // few values, so rewrites of the same value are common
      auto it = model.find(key);
      // A change of type counts as a change even when the number is the same, such as int 0 over
      // float 0.
      changed = it == model.end() || it->second.is_float || it->second.i != value;
      prefs.setInt(key, value);
      model[key] = {false, value, 0.f};
    } else {
      // Bits decide what is a change: 0 to -0 must be written although they compare equal, and NaN
      // over the same NaN must not.
      const float choices[] = {0.f, -0.f, 0.5f, NAN};
      float value = choices[random() % 4];
      auto it = model.find(key);
      changed = it == model.end() || !it->second.is_float ||
                std::bit_cast<uint32_t>(it->second.f) != std::bit_cast<uint32_t>(value);
      prefs.setFloat(key, value);
      model[key] = {true, 0, value};
    }
    ASSERT_TRUE(prefs.flush());
    // Adds 1 or 0. Flushing after every step keeps several changes from merging into one write, so
    // the counts can match exactly.
    expected_writes += changed;
    ASSERT_EQ(prefs.diskWrites(), expected_writes) << "step " << step;
    for (const char* k : keys) {
      auto it = model.find(k);
      ASSERT_EQ(prefs.hasKey(k), it != model.end()) << k;
      if (it == model.end()) continue;
      if (it->second.is_float) {
        ASSERT_EQ(std::bit_cast<uint32_t>(prefs.getFloat(k)), std::bit_cast<uint32_t>(it->second.f));
      } else {
        ASSERT_EQ(prefs.getInt(k), it->second.i);
      }
    }
  }
  // Makes sure the run really contained many changes, and not mostly rewrites of equal values.
  EXPECT_GT(expected_writes, 500);
}

TEST_F(PrefsTest, ReadsAndQuietTicksNeverTouchTheDisk) {
  Prefs prefs(kFile, disk_);
  prefs.setInt("control", 1);
  ASSERT_TRUE(prefs.flush());
  // Taken after the flush, so nothing is pending and any further call to the disk would be a fault
  // of the loop below.
  const int calls = disk_.calls;
  for (int frame = 0; frame < 100; ++frame) {
    prefs.setInt("control", 1);
    (void)prefs.getInt("control");
    (void)prefs.getFloat("sensibility");
    (void)prefs.hasKey("x");
    prefs.tick(frame * 1.0);
  }
  EXPECT_TRUE(prefs.flush());
  EXPECT_EQ(disk_.calls, calls);
  EXPECT_EQ(prefs.diskWrites(), 1);
}

// A settings panel dragging a slider for 60 s at 60 fps.
TEST_F(PrefsTest, WritesAreDebouncedAndTheLastValueIsFlushed) {
  constexpr int kFrames = 60 * 60;
  {
    Prefs prefs(kFile, disk_);
    float value = 0.f;
    for (int frame = 0; frame < kFrames; ++frame) {
      // Each frame gives a new value, from 0.25 up to about 0.61, so there is always something to
      // save and only the debounce holds writes back.
      value = 0.25f + frame * 1e-4f;
      prefs.setFloat("sensibility", value);
      prefs.tick(frame / 60.0);
    }
    // Were the debounce half a second, this would be 2, and the 60 seconds would allow 119 to 121
    // writes.
    const int per_second_limit = int(1.0 / Prefs::kDebounceSeconds);
    EXPECT_LE(prefs.diskWrites(), 60 * per_second_limit + 1);
    EXPECT_GE(prefs.diskWrites(), 60 * per_second_limit - 1);  // really written behind the game

    const int before = prefs.diskWrites();
    EXPECT_TRUE(prefs.flush());  // on demand (pause, quit), not waiting for the debounce
    // Exactly one more write shows that the last slider value was still waiting when flush was
    // called.
    EXPECT_EQ(prefs.diskWrites(), before + 1);
    EXPECT_EQ(Prefs(kFile, disk_).getFloat("sensibility"), value);
    prefs.setFloat("sensibility", 0.75f);  // left to the destructor
  }
  EXPECT_EQ(Prefs(kFile, disk_).getFloat("sensibility"), 0.75f);
  EXPECT_EQ(Log::count(LogLevel::Warning), 0u);
}

TEST_F(PrefsTest, EmptyPathKeepsValuesInMemoryOnly) {
  Prefs prefs("", disk_);
  prefs.setInt("control", 2);
  // Both ways to a save are tried, the tick and the flush; flush still reports success with
  // nowhere to write.
  prefs.tick(10.0);
  EXPECT_TRUE(prefs.flush());
  EXPECT_EQ(prefs.getInt("control"), 2);
  EXPECT_EQ(prefs.diskWrites(), 0);
  EXPECT_TRUE(disk_.files.empty());
}

// Every failing step of a save leaves the old file whole and no temp file;
// values stay in memory, one warning per failure streak, and the save is
// retried after the debounce.
TEST_F(PrefsTest, FailedSavesKeepTheOldFileAndAreRetried) {
  using Fault = FakeFileSystem::Fault;
  struct Case {
    const char* name;
    Fault fault;
    bool old_file_kept;  // false: the rename happened before the failure
  };
  for (Case c : {Case{"disk full", Fault::DiskFull, true}, Case{"short write", Fault::ShortWrite, true},
                 Case{"file fsync", Fault::FileSync, true}, Case{"rename", Fault::Rename, true},
                 Case{"folder fsync", Fault::FolderSync, false}}) {
    SCOPED_TRACE(c.name);
    // Hides nothing of the fixture but starts each case with its own files and counters. It is
    // declared before prefs, so it outlives the save in that object's destructor.
    FakeFileSystem disk;
    Log::clear();
    Prefs prefs(kFile, disk);
    prefs.setInt("control", 1);
    prefs.setFloat("sensibility", 0.5f);
    prefs.tick(100.0);
    ASSERT_EQ(prefs.diskWrites(), 1);
    const std::string old_bytes = disk.files.at(kFile);

    disk.fault = c.fault;
    prefs.setInt("control", 2);
    // The tick makes the first failing attempt and the flush the second; both belong to one
    // streak, so a single warning is expected.
    prefs.tick(100.0 + Prefs::kDebounceSeconds);
    EXPECT_FALSE(prefs.flush());
    EXPECT_EQ(disk.files.size(), 1u) << "a temp file was left behind";
    // After a failed folder sync the new bytes are already under the final name, yet the save
    // still counts as failed and is retried.
    if (c.old_file_kept) {
      EXPECT_EQ(disk.files.at(kFile), old_bytes);
    }
    EXPECT_EQ(prefs.getInt("control"), 2);
    EXPECT_EQ(warningsAbout(kFile), 1u);

    disk.fault = Fault::None;
    const int attempts = disk.write_attempts;
    // Only half a debounce after the failed tick, so no attempt is due; at twice the debounce a
    // whole one has passed.
    prefs.tick(100.0 + Prefs::kDebounceSeconds * 1.5);
    EXPECT_EQ(disk.write_attempts, attempts) << "retried before the debounce";
    prefs.tick(100.0 + Prefs::kDebounceSeconds * 2);
    // Failed attempts are not counted: the two are the first save and this retry.
    EXPECT_EQ(prefs.diskWrites(), 2);
    EXPECT_EQ(Prefs(kFile, disk).getInt("control"), 2);
    EXPECT_EQ(Prefs(kFile, disk).getFloat("sensibility"), 0.5f);

    disk.fault = c.fault;  // a new streak warns again
    prefs.setInt("control", 3);
    EXPECT_FALSE(prefs.flush());
    EXPECT_EQ(warningsAbout(kFile), 2u);
    // Lets the destructor of prefs save the pending value 3 without another failure.
    disk.fault = Fault::None;
  }
}

}  // namespace
}  // namespace engine
