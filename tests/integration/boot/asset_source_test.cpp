// The game reads its assets through one file layer: from another folder, or
// from a packed archive as a phone build ships them, the same run plays
// (boot, main menu, into the showroom) and writes only to its data folder.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../game_process.h"

using gamerun::GameResult;
namespace fs = std::filesystem;

namespace {

// A scene only the copy has, so a run that finds it read from the copy.
constexpr const char* kProbeScene = R"({"objects":[{"name":"ServedFromHere"}]})";
constexpr const char* kScript =
    "frames 2\n"
    "expect object ServedFromHere exists\n"
    "pref music float 0.5\n"
    "load Boot\n"
    "wait 3.2\n"
    "expect scene MainMenu\n"
    "press Button_Play\n"
    "frames 2\n"
    "expect scene Vehicle_Selection\n";

class AssetSource : public gamerun::GameProcess {
 protected:
  // assets/ copied to `to`, with the probe scene added.
  fs::path copyAssets(const std::string& name) {
    const fs::path to = dir_ / name;
    fs::copy(STREETHEAT_ASSETS_DIR, to, fs::copy_options::recursive);
    std::ofstream(to / "scenes" / "Probe.json") << kProbeScene;
    return to;
  }
  int pack(const fs::path& folder, const fs::path& archive) {
    const std::string cmd = gamerun::childWrapper() + STREETHEAT_BINARY_DIR + "/pack_assets " +
                            folder.string() + " " + archive.string();
    return std::system(cmd.c_str());
  }
  // Files the run left outside its data folder, in the folder it was served from.
  static bool unchanged(const fs::path& folder, size_t files) {
    size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
      n += it->is_regular_file();
    return n == files;
  }
};

TEST_F(AssetSource, TheGamePlaysFromAnotherFolderAndFromAnArchive) {
  const fs::path folder = copyAssets("alt_assets");
  size_t files = 0;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
    files += it->is_regular_file();
  const fs::path archive = dir_ / "packed" / "assets.pak";
  ASSERT_EQ(pack(folder, archive), 0);
  for (const fs::path& source : {folder, archive}) {
    SCOPED_TRACE(source.string());
    fs::remove_all(prefsDir());
    fs::create_directories(prefsDir());
    const GameResult r = run("--headless --scene Probe --assets " + source.string(), kScript);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(first(r, "scene", "Vehicle_Selection"), nullptr) << r.output;
    // The saved preference went to the data folder, nothing next to the assets.
    EXPECT_NE(savedPrefs().dump().find("music"), std::string::npos);
    EXPECT_TRUE(unchanged(folder, files));
  }
}

TEST_F(AssetSource, TheBuildsOwnArchivePlays) {
  const GameResult r = run("--headless --assets " + std::string(STREETHEAT_BINARY_DIR) + "/assets.pak",
                           "wait 3.2\nexpect scene MainMenu\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST_F(AssetSource, ADamagedArchiveIsRefusedBeforeTheRun) {
  const fs::path archive = dir_ / "assets.pak";
  ASSERT_EQ(pack(STREETHEAT_ASSETS_DIR, archive), 0);
  fs::resize_file(archive, fs::file_size(archive) / 2);
  const GameResult r = run("--headless --seconds 1 --assets " + archive.string());
  EXPECT_EQ(r.exit_code, 2) << r.output;
  EXPECT_NE(r.output.find("not a usable asset archive (entry"), std::string::npos) << r.output;
}

}  // namespace
