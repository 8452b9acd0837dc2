// The disk cache of baked meshes: hits, misses, and every kind of damage a
// file can come back with.
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "nav_fixture.h"

namespace engine::test {
namespace {

NavGeometry smallCity() {
  NavGeometry g;
  addGround(g, 20.0f);
  addBuilding(g, Vec3(-8, 0, -8), Vec3(6, 5, 6));
  addBuilding(g, Vec3(8, 0, -8), Vec3(6, 9, 6));
  addBuilding(g, Vec3(-8, 0, 8), Vec3(6, 4, 6));
  addBuilding(g, Vec3(8, 0, 8), Vec3(6, 7, 6));
  return g;
}

// A file that cannot be opened gives an empty vector and no error, which is why the damage test
// checks the size before it edits the bytes.
std::vector<char> readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}
// Truncating matters for the shorter damage cases: without it the tail of the good file would stay
// behind the new bytes. The stream closes on return, so the next bake reads the finished file.
void writeAll(const std::filesystem::path& p, const std::vector<char>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Compares two meshes by what they answer: tile and polygon counts, then one path across the whole
// ground. Corners are compared exactly, with no tolerance, because a mesh read back or baked again
// from the same input must give the same floats.
void expectSameMesh(NavMesh& a, NavMesh& b) {
  EXPECT_EQ(a.tileCount(), b.tileCount());
  EXPECT_EQ(a.polygonCount(), b.polygonCount());
  const NavPath pa = a.findPath({-18, 0, 0}, {18, 0, 1}), pb = b.findPath({-18, 0, 0}, {18, 0, 1});
  // Fatal, since the loop below indexes both corner lists by the length of the first.
  ASSERT_EQ(pa.corners.size(), pb.corners.size());
  for (size_t i = 0; i < pa.corners.size(); ++i) EXPECT_EQ(pa.corners[i], pb.corners[i]);
}

class NavCacheTest : public ::testing::Test {
 protected:
  NavCacheTest() { Log::setEcho(false); }
  // gtest builds a new fixture for each test, so every test starts with an empty cache folder.
  TempDir dir{"nav-cache"};
};

TEST_F(NavCacheTest, SecondBakeOfTheSameInputComesFromTheCache) {
  NavBakeReport cold, warm;
  auto a = NavBaker::bake(smallCity(), smallSettings(), dir.path(), &cold);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(cold.from_cache);
  EXPECT_EQ(cold.cache_problem, "no cached copy");
  // A tile is 32 cells of 0.25, so 8 units; the 40-unit ground takes 5 x 5 of them.
  EXPECT_EQ(cold.tiles_baked, 25);
  EXPECT_TRUE(std::filesystem::exists(cold.cache_file));
  EXPECT_EQ(cold.cache_file, NavBaker::cacheFile(dir.path(), cold.key));

  // Drops what the cold bake logged, so that the check for silence below covers the second bake
  // alone.
  Log::clear();
  auto b = NavBaker::bake(smallCity(), smallSettings(), dir.path(), &warm);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(warm.from_cache);
  EXPECT_EQ(warm.tiles_baked, 0);  // no tile went through Recast
  EXPECT_EQ(warm.key, cold.key);
  EXPECT_TRUE(Log::lines().empty());  // a hit is silent
  expectSameMesh(*a, *b);
}

TEST_F(NavCacheTest, OtherGeometryOrSettingsMissTheCache) {
  NavBakeReport r;
  NavBaker::bake(smallCity(), smallSettings(), dir.path(), &r);
  // Copied out because the same report is overwritten by each bake that follows.
  const uint64_t key = r.key;

  NavGeometry moved = smallCity();
  // The shift is far below the cell size of 0.25, so the key has to follow the input itself and
  // not the rasterized result.
  moved.vertices.back().x += 0.01f;  // one corner of one building
  NavBaker::bake(moved, smallSettings(), dir.path(), &r);
  EXPECT_FALSE(r.from_cache);
  EXPECT_NE(r.key, key);

  // The geometry is the first one again, so only the radius, 0.6 instead of 0.5, can change the
  // key.
  NavBakeSettings wider = smallSettings();
  wider.agent_radius = 0.6f;
  NavBaker::bake(smallCity(), wider, dir.path(), &r);
  EXPECT_FALSE(r.from_cache);
  EXPECT_NE(r.key, key);

  // Thread count is no part of the result, so no part of the key.
  NavBakeSettings more_threads = smallSettings();
  // The first bake used 2 threads. The hit also shows that the two bakes in between left the first
  // entry in place.
  more_threads.threads = 5;
  NavBaker::bake(smallCity(), more_threads, dir.path(), &r);
  EXPECT_TRUE(r.from_cache);
  EXPECT_EQ(r.key, key);
}

// Each case overwrites the one cache file with a damaged copy and bakes the same input again. The
// bake has to notice the damage, say so once, return the right mesh and write the file anew.
TEST_F(NavCacheTest, DamagedCacheBakesAgainWithOneLogLineAndIsReplaced) {
  NavBakeReport first;
  auto good = NavBaker::bake(smallCity(), smallSettings(), dir.path(), &first);
  ASSERT_NE(good, nullptr);
  // Serves as the source of every damaged copy and as the expected content after each repair, so
  // baking the same input must also write the same bytes.
  const std::vector<char> original = readAll(first.cache_file);
  // The cases below use fixed offsets up to 60, which a shorter file would not have.
  ASSERT_GT(original.size(), 100u);

  using Damage = std::function<std::vector<char>(std::vector<char>)>;
  struct Case {
    const char* name;
    // Takes the bytes by value, so a case edits its own copy and the original stays intact for the
    // next one.
    Damage damage;
  };
  // The fixed seed gives the same random bytes on each run. Two cases draw from this one
  // generator, so reordering them changes their bytes.
  std::mt19937 rng(7);
  // Flipping bits with ^= is sure to change the byte, whatever it held; assigning a constant
  // changes it only if the old value was another.
  const Case cases[] = {
      {"empty", [](auto) { return std::vector<char>{}; }},
      {"ten bytes", [](auto b) { return std::vector<char>(b.begin(), b.begin() + 10); }},
      {"truncated to half", [](auto b) { return std::vector<char>(b.begin(), b.begin() + long(b.size() / 2)); }},
      {"last byte missing", [](auto b) { b.pop_back(); return b; }},
      {"bytes appended", [](auto b) { b.insert(b.end(), 64, 'x'); return b; }},
      {"wrong magic", [](auto b) { b[0] ^= 0x20; return b; }},
      {"other format version", [](auto b) { b[8] = 99; return b; }},
      {"other key", [](auto b) { b[16] ^= 0x01; return b; }},
      {"one bit flipped in a tile", [](auto b) { b[b.size() / 2] ^= 0x04; return b; }},
      {"checksum changed", [](auto b) { b.back() ^= 0x10; return b; }},
      {"random bytes",
       [&rng](auto b) {
         for (char& c : b) c = char(rng());
         return b;
       }},
      {"random bytes after a good header",
       [&rng](auto b) {
         // The first 60 bytes stay as they were, so the damage has to be found in what follows
         // them.
         for (size_t i = 60; i < b.size(); ++i) b[i] = char(rng());
         return b;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeAll(first.cache_file, c.damage(original));
    Log::clear();
    NavBakeReport r;
    auto mesh = NavBaker::bake(smallCity(), smallSettings(), dir.path(), &r);
    ASSERT_NE(mesh, nullptr);
    EXPECT_FALSE(r.from_cache);
    EXPECT_FALSE(r.cache_problem.empty());
    const auto lines = Log::lines();
    // Fatal, since the checks below read the first line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
    EXPECT_NE(lines[0].text.find("baking navmesh"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find(r.cache_problem), std::string::npos) << lines[0].text;
    expectSameMesh(*good, *mesh);
    // The damaged file was replaced by a good one.
    EXPECT_EQ(readAll(first.cache_file), original);
  }
}

TEST_F(NavCacheTest, MissingCacheBakesWithOneInformationLine) {
  Log::clear();
  NavBakeReport r;
  // Neither of the two folders exists yet. A missing file is the normal first run, so it is logged
  // as information, where a damaged one gives a warning.
  ASSERT_NE(NavBaker::bake(smallCity(), smallSettings(), dir.path() / "not" / "yet", &r), nullptr);
  const auto lines = Log::lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LogLevel::Info);
  EXPECT_TRUE(std::filesystem::exists(r.cache_file));  // folders made as needed
}

TEST_F(NavCacheTest, OnlyTheNewestCacheFilesAreKept) {
  for (int i = 0; i < 11; ++i) {
    NavGeometry g = smallCity();
    // Each pass moves one vertex by another 0.01, from 0 up to 0.1, so the eleven bakes have
    // eleven different inputs and none can hit the file of another.
    g.vertices[0].x -= float(i) * 0.01f;
    NavBaker::bake(g, smallSettings(), dir.path());
  }
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    files += e.path().extension() == ".bin";
  // Eleven files were written and eight remain. The sum above adds 1 for each .bin file and 0 for
  // anything else.
  EXPECT_EQ(files, 8u);
}

// The system bakes beside the saved preferences, and a second run of the
// same scene takes the mesh from there.
TEST_F(NavCacheTest, SceneBakesAreCachedBesideThePreferences) {
  auto makeScene = [](World& w) {
    Object* g = w.createObject("Ground");
    // The box is 1 high and centred at -0.5, so its top lies at height 0; the building, 6 high and
    // centred at 3, stands right on it.
    g->setPosition({0, -0.5f, 0});
    g->addComponent<BoxCollider>()->size = {40, 1, 40};
    g->addComponent<NavSurface>();
    Object* b = w.createObject("Building");
    b->setPosition({0, 3, 0});
    b->addComponent<BoxCollider>()->size = {6, 6, 6};
  };
  WorldOptions options;
  options.prefs_file = dir.path() / "prefs.json";
  // The order matters: the first pass fills the cache, the second must hit it. Each pass has its
  // own World, so the mesh can only come from the disk.
  for (bool expect_hit : {false, true}) {
    World w(options);
    installNavigation(w);
    NavSystem* nav = w.system<NavSystem>();
    EXPECT_EQ(nav->cacheDir(), dir.path() / "navcache");
    // Set before the frame that bakes, and the same in both passes; other settings would give
    // another key and a miss.
    nav->bake_settings = smallSettings();
    makeScene(w);
    w.frame(1.0f / 60.0f);
    ASSERT_NE(nav->mesh(), nullptr);
    EXPECT_EQ(nav->lastBake().from_cache, expect_hit);
  }
}

// Windowed play: the request returns at once and the mesh arrives at the
// start of a later frame.
TEST_F(NavCacheTest, WithoutDeterministicLoadsTheGameThreadDoesNotWait) {
  WorldOptions options;
  options.deterministic_loads = false;
  World w(options);
  installNavigation(w);
  NavSystem* nav = w.system<NavSystem>();
  nav->bake_settings = smallSettings();
  Object* g = w.createObject("Ground");
  g->setPosition({0, -0.5f, 0});
  g->addComponent<BoxCollider>()->size = {40, 1, 40};
  g->addComponent<NavSurface>();
  nav->rebuild();
  EXPECT_TRUE(nav->bakePending());
  EXPECT_EQ(nav->mesh(), nullptr);  // adopted only at a frame start
  // The limit keeps a bake that never arrives from hanging the test; the loop then ends and the
  // check after it fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!nav->mesh() && std::chrono::steady_clock::now() < deadline) {
    // Frames have to run while waiting, because the mesh is adopted at a frame start. The short
    // sleep leaves the processor to the bake.
    w.frame(1.0f / 60.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_NE(nav->mesh(), nullptr);
  EXPECT_FALSE(nav->bakePending());
}

}  // namespace
}  // namespace engine::test
