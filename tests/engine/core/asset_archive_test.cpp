// Asset archives: what is packed reads back through the file layer below its
// mount, nothing below the mount can be written, other paths reach the disk,
// and a damaged archive is refused whole with its reason.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/asset_archive.h"

namespace {

namespace fs = std::filesystem;
using engine::ArchiveFileSystem;
using engine::FileSystem;

class AssetArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    // The remove_all that follows clears what a killed run with the same id may have left.
    dir = fs::temp_directory_path() / ("asset_archive_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "assets" / "scenes");
    write("assets/scenes/Boot.json", R"({"objects":[]})");
    write("assets/config/ads.json", "{}");
    // A packed file of no bytes must read back as an empty string, not as a missing file.
    write("assets/empty.txt", "");
  }
  void TearDown() override { fs::remove_all(dir); }
  // Replaces existing content, so a test can reuse one name. Binary mode keeps the bytes as given,
  // and the temporary stream closes at the end of its statement, so the file is complete when the
  // call returns.
  void write(const std::string& rel, const std::string& text) {
    fs::create_directories((dir / rel).parent_path());
    std::ofstream(dir / rel, std::ios::binary) << text;
  }
  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir;
};

TEST_F(AssetArchiveTest, PackedFilesReadBackBelowTheMountAndOnlyThere) {
  std::string error;
  ASSERT_TRUE(engine::packAssets(dir / "assets", dir / "a.pak", error)) << error;
  auto archive = ArchiveFileSystem::open(dir / "a.pak", "/mnt/game", FileSystem::real(), error);
  ASSERT_NE(archive, nullptr) << error;
  EXPECT_EQ(archive->fileCount(), 3u);
  EXPECT_EQ(archive->readFile("/mnt/game/scenes/Boot.json"), R"({"objects":[]})");
  // Dot steps are resolved before the lookup: this path comes down to config/ads.json.
  EXPECT_EQ(archive->readFile("/mnt/game/./config/../config/ads.json"), "{}");
  EXPECT_EQ(archive->readFile("/mnt/game/empty.txt"), "");
  EXPECT_EQ(archive->fileSize("/mnt/game/config/ads.json"), 2u);
  // The count above is 3, without folders, yet a folder holding a packed file still has to exist.
  EXPECT_TRUE(archive->exists("/mnt/game/scenes"));
  EXPECT_FALSE(archive->exists("/mnt/game/scenes/Nope.json"));
  // Shares its leading text with the mount but is another folder, so the mount has to match whole
  // path steps, not a string prefix.
  EXPECT_FALSE(archive->readFile("/mnt/gamex/scenes/Boot.json"));
  // Read-only below the mount; the data folder is the disk's.
  std::string why;
  EXPECT_FALSE(archive->writeFileDurably("/mnt/game/scenes/Boot.json", "x", &why));
  EXPECT_NE(why.find("read-only"), std::string::npos);
  EXPECT_FALSE(archive->rename(dir / "x", "/mnt/game/y", &why));
  EXPECT_TRUE(archive->writeFileDurably(dir / "prefs.json", "{}", &why)) << why;
  EXPECT_EQ(archive->readFile(dir / "prefs.json"), "{}");
  // Same folder, same bytes.
  ASSERT_TRUE(engine::packAssets(dir / "assets", dir / "b.pak", error));
  // Holds only while packing does not depend on the time or on the order in which the disk lists
  // files.
  EXPECT_EQ(read(dir / "a.pak"), read(dir / "b.pak"));
}

TEST_F(AssetArchiveTest, DamagedArchivesAreRefusedWithTheirReason) {
  // Copies the integer's memory, so the bytes are in the machine's own order.
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u64 = [](uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); };
  // One index entry: path length, path, offset, size. For the path "a" that is 4 + 1 + 8 + 8 = 21
  // bytes.
  auto entry = [&](const std::string& path, uint64_t offset, uint64_t size) {
    return u32(uint32_t(path.size())) + path + u64(offset) + u64(size);
  };
  const std::string magic = "SHASSET1";
  struct Case {
    const char* name;
    // A std::string because the images contain zero bytes, at which a C string would end.
    std::string bytes;
    const char* reason;
  };
  // Most rows break one rule of an otherwise well-formed index. In "offset wraps", 4 + UINT64_MAX
  // comes to 3 in 64 bits, so a check that simply adds offset and size would let it pass.
  const Case cases[] = {
      {"empty", "", "wrong magic"},
      {"other magic", "SHASSET2" + u32(0), "wrong magic"},
      {"no count", magic, "truncated index"},
      {"too many", magic + u32(1u << 20), "1048576 entries"},
      {"short index", magic + u32(2) + entry("a", 0, 0), "truncated index"},
      {"long path", magic + u32(1) + u32(5000), "path too long"},
      {"parent step", magic + u32(1) + entry("../prefs.json", 0, 0), "not allowed"},
      {"absolute", magic + u32(1) + entry("/etc/passwd", 0, 0), "not allowed"},
      {"empty step", magic + u32(1) + entry("a//b", 0, 0), "not allowed"},
      {"past the end", magic + u32(1) + entry("a", 10, 1000), "runs past the end"},
      {"offset wraps", magic + u32(1) + entry("a", 4, UINT64_MAX), "runs past the end"},
      {"twice", magic + u32(2) + entry("a", 0, 1) + entry("a", 0, 1), "twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("bad.pak", c.bytes);
    std::string error;
    // A null result means the archive is refused whole; no entry that was read before the damage
    // stays usable.
    EXPECT_EQ(ArchiveFileSystem::open(dir / "bad.pak", "/mnt", FileSystem::real(), error), nullptr);
    EXPECT_NE(error.find("bad.pak: not a usable asset archive"), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
