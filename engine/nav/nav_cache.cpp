// The cache file of a baked navigation mesh. Little-endian, as every device
// we ship on; a file from another byte order fails the magic or the key.
//
//   "SHNAVMSH"  8 bytes magic
//   u32 format version, u32 tile count, u64 key
//   f32 origin[3], f32 tile width, f32 tile height, i32 max tiles, i32 max polys
//   per tile: i32 x, i32 y, u32 size, size bytes of Detour tile data
//   u64 FNV-1a of every byte between the magic and this checksum
#include <algorithm>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

#include <DetourCommon.h>
#include <DetourNavMesh.h>

#include "engine/core/data_reader.h"
#include "engine/core/file_system.h"
#include "engine/nav/internal/nav_mesh_impl.h"
#include "engine/nav/internal/nav_tiles.h"

namespace engine::nav_detail {

namespace {

constexpr char kMagic[8] = {'S', 'H', 'N', 'A', 'V', 'M', 'S', 'H'};
constexpr uint32_t kFormatVersion = 1;
// Bytes ahead of the first tile: magic 8, version 4, tile count 4, key 8, five floats 20, two i32
// 8, so 52. It must change together with the fields writeCache puts, because readCache relies on
// it to read the header without checking each get.
constexpr size_t kFixedHeader = 8 + 4 + 4 + 8 + 5 * 4 + 2 * 4;
constexpr uintmax_t kMaxFileBytes = uintmax_t(1) << 30;

uint64_t fnv(const uint8_t* p, size_t n) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

class Writer {
 public:
  std::vector<uint8_t> bytes;
  // Appends the raw memory of the value, so T must be trivially copyable and free of padding, and
  // its size is part of the format. That is why callers cast counts to uint32_t or int32_t first.
  template <class T>
  void put(const T& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    bytes.insert(bytes.end(), p, p + sizeof v);
  }
};

// Bounded cursor over the file's bytes. It keeps a reference, so the vector must outlive it, and
// `end` stops short of the checksum so that no field is read out of it.
class Reader {
 public:
  Reader(const std::vector<uint8_t>& b, size_t end) : b_(b), end_(end) {}
  template <class T>
  bool get(T& v) {
    if (end_ - pos_ < sizeof v) return false;
    std::memcpy(&v, b_.data() + pos_, sizeof v);
    pos_ += sizeof v;
    return true;
  }
  bool take(std::vector<uint8_t>& out, size_t n) {
    // Comparing with what is left avoids adding an unchecked size to pos_. On failure neither
    // `out` nor the position changes.
    if (end_ - pos_ < n) return false;
    out.assign(b_.begin() + long(pos_), b_.begin() + long(pos_ + n));
    pos_ += n;
    return true;
  }
  size_t pos() const { return pos_; }
  // Unchecked, unlike get and take: the caller must already know that the bytes are there.
  void skip(size_t n) { pos_ += n; }

 private:
  const std::vector<uint8_t>& b_;
  size_t end_;
  size_t pos_ = 0;
};

// The byte count Detour's addTile lays the tile out in, from its header
// counts; a tile whose size disagrees would make Detour read past its end.
bool tileLooksWhole(const TileBlob& t, std::string& problem) {
  if (t.data.size() < sizeof(dtMeshHeader)) {
    problem = "tile shorter than its header";
    return false;
  }
  dtMeshHeader h;
  std::memcpy(&h, t.data.data(), sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) {
    problem = "tile of another Detour format";
    return false;
  }
  // The position is stored twice, in the file's tile record and in Detour's own header. Detour
  // files the tile under the header's values, so the two must agree.
  if (h.x != t.x || h.y != t.y || h.layer != 0) {
    problem = "tile in the wrong place";
    return false;
  }
  const int counts[] = {h.polyCount,   h.vertCount,      h.maxLinkCount, h.detailMeshCount,
                        h.detailVertCount, h.detailTriCount, h.bvNodeCount, h.offMeshConCount};
  // The limit of 2^24 keeps the int products below from overflowing: 2^24 polygons of 32 bytes
  // make 2^29, under the int limit of 2^31.
  for (int c : counts)
    if (c < 0 || c > (1 << 24)) {
      problem = "tile counts out of range";
      return false;
    }
  // Each array is rounded up to 4 bytes on its own before it is added. Five vertices, for
  // instance, contribute 60 bytes and three detail triangles 12.
  const uint64_t expected =
      uint64_t(dtAlign4(sizeof(dtMeshHeader))) + dtAlign4(int(sizeof(float) * 3) * h.vertCount) +
      uint64_t(dtAlign4(int(sizeof(dtPoly)) * h.polyCount)) +
      uint64_t(dtAlign4(int(sizeof(dtLink)) * h.maxLinkCount)) +
      uint64_t(dtAlign4(int(sizeof(dtPolyDetail)) * h.detailMeshCount)) +
      uint64_t(dtAlign4(int(sizeof(float) * 3) * h.detailVertCount)) +
      uint64_t(dtAlign4(4 * h.detailTriCount)) + uint64_t(dtAlign4(int(sizeof(dtBVNode)) * h.bvNodeCount)) +
      uint64_t(dtAlign4(int(sizeof(dtOffMeshConnection)) * h.offMeshConCount));
  if (expected != t.data.size()) {
    problem = "tile size does not match its header";
    return false;
  }
  return true;
}

}  // namespace

bool writeCache(const std::filesystem::path& file, const BakedTiles& tiles, std::string& error) {
  Writer w;
  w.bytes.insert(w.bytes.end(), kMagic, kMagic + 8);
  w.put(kFormatVersion);
  w.put(uint32_t(tiles.tiles.size()));
  w.put(tiles.key);
  for (float f : tiles.origin) w.put(f);
  w.put(tiles.tile_width);
  w.put(tiles.tile_height);
  w.put(int32_t(tiles.max_tiles));
  w.put(int32_t(tiles.max_polys));
  for (const TileBlob& t : tiles.tiles) {
    w.put(int32_t(t.x));
    w.put(int32_t(t.y));
    w.put(uint32_t(t.data.size()));
    w.bytes.insert(w.bytes.end(), t.data.begin(), t.data.end());
  }
  // The sum is worked out before put appends it, so it covers byte 8 up to the end of the last
  // tile, the same span readCache sums again.
  w.put(fnv(w.bytes.data() + 8, w.bytes.size() - 8));

  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  // A unique temporary name per writer, renamed over the file: readers see the
  // old file or the new one, never half of one.
  const auto tmp = file.parent_path() /
                   (file.filename().string() + ".tmp" +
                    std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())));
  FileSystem& fs = FileSystem::real();
  const std::string_view bytes(reinterpret_cast<const char*>(w.bytes.data()), w.bytes.size());
  // The rename runs only after a successful write, so a failed write leaves the old file alone and
  // just the temporary has to go.
  if (!fs.writeFileDurably(tmp, bytes, &error) || !fs.rename(tmp, file, &error)) {
    fs.remove(tmp);
    return false;
  }
  return true;
}

// Each failed check leaves its reason in `problem`. `out` is assigned only after the last check,
// so a failure leaves the caller's tiles as they were.
bool readCache(const std::filesystem::path& file, uint64_t key, BakedTiles& out, std::string& problem) {
  FileSystem& fs = FileSystem::real();
  if (!fs.exists(file)) {
    problem = "no cached copy";
    return false;
  }
  std::string why;
  const auto text = readDataFile(fs, file, why, kMaxFileBytes);
  if (!text) {
    problem = why;
    return false;
  }
  const std::vector<uint8_t> bytes(text->begin(), text->end());
  // The smallest file accepted is 60 bytes, 52 of header and 8 of checksum, with no tiles. Passing
  // this test is what makes the subtraction and the header reads below valid.
  if (bytes.size() < kFixedHeader + 8) {
    problem = "file truncated";
    return false;
  }
  if (std::memcmp(bytes.data(), kMagic, 8) != 0) {
    problem = "wrong magic";
    return false;
  }
  const size_t body_end = bytes.size() - 8;
  Reader r(bytes, body_end);
  r.skip(8);
  uint32_t version = 0, count = 0;
  uint64_t file_key = 0;
  r.get(version);
  r.get(count);
  r.get(file_key);
  // Version and key are compared before the checksum, so a file of another format or key is
  // reported as that and not as damage.
  if (version != kFormatVersion) {
    problem = "format version " + std::to_string(version);
    return false;
  }
  if (file_key != key) {
    problem = "key of other geometry or settings";
    return false;
  }
  uint64_t stored_sum = 0;
  std::memcpy(&stored_sum, bytes.data() + body_end, 8);
  if (fnv(bytes.data() + 8, body_end - 8) != stored_sum) {
    problem = "checksum mismatch (truncated or changed)";
    return false;
  }
  BakedTiles t;
  t.key = file_key;
  int32_t max_tiles = 0, max_polys = 0;
  for (float& f : t.origin) r.get(f);
  r.get(t.tile_width);
  r.get(t.tile_height);
  r.get(max_tiles);
  r.get(max_polys);
  t.max_tiles = max_tiles;
  t.max_polys = max_polys;
  // Written as !(x > 0) so that NaN is refused too. The tile count is held to the grid's own limit
  // before resize allocates for it.
  if (!(t.tile_width > 0.0f) || !(t.tile_height > 0.0f) || max_tiles <= 0 || max_polys <= 0 ||
      count > uint32_t(max_tiles)) {
    problem = "bad grid";
    return false;
  }
  t.tiles.resize(count);
  for (TileBlob& tile : t.tiles) {
    int32_t x = 0, y = 0;
    uint32_t n = 0;
    if (!r.get(x) || !r.get(y) || !r.get(n) || !r.take(tile.data, n)) {
      problem = "tile list runs past the end";
      return false;
    }
    tile.x = x;
    tile.y = y;
    if (!tileLooksWhole(tile, problem)) return false;
  }
  // The tile list has to end exactly where the checksum starts; leftover bytes mean the count and
  // the contents disagree.
  if (r.pos() != body_end) {
    problem = "bytes after the last tile";
    return false;
  }
  out = std::move(t);
  return true;
}

// Turns tile data into a live mesh and its query. The order matters: the grid is initialised
// before tiles are added, and the query is bound to the mesh last. One refused tile fails the
// whole call, so the caller gets no mesh with holes in it.
std::unique_ptr<NavMesh::Impl> assemble(const BakedTiles& tiles, std::string& problem) {
  auto impl = std::make_unique<NavMesh::Impl>();
  impl->mesh = dtAllocNavMesh();
  impl->query = dtAllocNavMeshQuery();
  if (!impl->mesh || !impl->query) {
    problem = "out of memory";
    return nullptr;
  }
  dtNavMeshParams params{};
  std::copy(std::begin(tiles.origin), std::end(tiles.origin), params.orig);
  params.tileWidth = tiles.tile_width;
  params.tileHeight = tiles.tile_height;
  params.maxTiles = tiles.max_tiles;
  params.maxPolys = tiles.max_polys;
  if (dtStatusFailed(impl->mesh->init(&params))) {
    problem = "Detour refused the grid";
    return nullptr;
  }
  for (const TileBlob& t : tiles.tiles) {
    // Detour keeps and frees its own copy (DT_TILE_FREE_DATA).
    auto* data = static_cast<unsigned char*>(dtAlloc(int(t.data.size()), DT_ALLOC_PERM));
    if (!data) {
      problem = "out of memory";
      return nullptr;
    }
    std::memcpy(data, t.data.data(), t.data.size());
    // Detour takes over the block only when addTile succeeds. After a failure it is still ours,
    // hence the dtFree.
    if (dtStatusFailed(impl->mesh->addTile(data, int(t.data.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(data);
      problem = "Detour refused tile " + std::to_string(t.x) + "," + std::to_string(t.y);
      return nullptr;
    }
  }
  if (dtStatusFailed(impl->query->init(impl->mesh, kQueryNodes))) {
    problem = "Detour query refused the mesh";
    return nullptr;
  }
  return impl;
}

// Keeps the `keep` most recently written cache files. With keep = 3 and five files, entries 3 and
// 4 of the newest-first list are deleted. A file that cannot be deleted is passed over.
void pruneCache(const std::filesystem::path& dir, size_t keep) {
  std::error_code ec;
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> files;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    // A temporary such as navmesh-1.bin.tmp7 has the extension .tmp7, so it is neither counted nor
    // removed.
    if (name.rfind("navmesh-", 0) != 0 || e.path().extension() != ".bin") continue;
    files.emplace_back(e.last_write_time(ec), e.path());
  }
  if (files.size() <= keep) return;
  std::sort(files.begin(), files.end(), [](auto& a, auto& b) { return a.first > b.first; });
  for (size_t i = keep; i < files.size(); ++i) std::filesystem::remove(files[i].second, ec);
}

}  // namespace engine::nav_detail
