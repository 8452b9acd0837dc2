/*
 * Packs a folder into one archive file and serves that archive as a read-only file system laid
 * over another one. Packing writes a magic, an entry count, an index of path, offset and size,
 * then the file contents back to back. Opening loads the whole archive into memory and checks the
 * index before handing out an object, so later reads only look up an entry and copy its slice.
 * Each file system call first asks inside() whether the path lies under the mount; paths outside
 * it go to the base file system.
 */
#include "engine/core/asset_archive.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/core/data_reader.h"

namespace engine {
namespace {

// Eight bytes with no terminating NUL, so it is written and compared by sizeof, not as a C string.
constexpr char kMagic[8] = {'S', 'H', 'A', 'S', 'S', 'E', 'T', '1'};
// Limits of a sane archive: far above what assets/ holds (a few dozen files).
constexpr uint32_t kMaxEntries = 1u << 16;
constexpr uint32_t kMaxPathBytes = 1024;
constexpr size_t kMaxArchiveBytes = size_t(1) << 30;

// Lowest byte first whatever the host's byte order: 0x0102 becomes 02 01 00 00. Cursor::get
// reverses this.
void putU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}
void putU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}

// Reads little-endian values with a bounds check on every one.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
  bool u32(uint32_t& v) { return take(4, [&](const unsigned char* p) { v = uint32_t(get(p, 4)); }); }
  bool u64(uint64_t& v) { return take(8, [&](const unsigned char* p) { v = get(p, 8); }); }
  bool text(size_t n, std::string& v) {
    return take(n, [&](const unsigned char* p) { v.assign(reinterpret_cast<const char*>(p), n); });
  }
  size_t at() const { return at_; }

 private:
  // Runs f only when n bytes remain; otherwise the position and the caller's output stay
  // untouched. The subtraction cannot wrap because at_ never passes the end, whereas at_ + n could
  // overflow for a huge n.
  template <class F>
  bool take(size_t n, F f) {
    if (bytes_.size() - at_ < n) return false;
    f(reinterpret_cast<const unsigned char*>(bytes_.data() + at_));
    at_ += n;
    return true;
  }
  static uint64_t get(const unsigned char* p, int n) {
    uint64_t v = 0;
    // Starts at the highest byte, so each shift makes room for the next lower one.
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
  }
  std::string_view bytes_;
  size_t at_ = 0;
};

// Relative, '/'-separated, no empty, "." or ".." steps: an archive cannot
// name a file outside its mount.
bool safeInnerPath(const std::string& p) {
  if (p.empty() || p.front() == '/' || p.back() == '/') return false;
  size_t start = 0;
  // The last step has no '/' after it, so end becomes p.size() and start then moves past it, which
  // ends the loop. "a//b" gives an empty second step and is refused.
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    const std::string_view step(p.data() + start, end - start);
    if (step.empty() || step == "." || step == "..") return false;
    start = end + 1;
  }
  return p.find('\0') == std::string::npos && p.find('\\') == std::string::npos;
}

}  // namespace

// Holds all the files in memory while it builds the archive. Returns false with error set if the
// folder cannot be listed or a file cannot be opened.
bool packAssets(const std::filesystem::path& folder, const std::filesystem::path& archive,
                std::string& error) {
  std::vector<std::pair<std::string, std::string>> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Only regular files get entries, so an empty folder leaves no trace in the archive.
    if (!it->is_regular_file()) continue;
    const std::string rel = std::filesystem::relative(it->path(), folder).generic_string();
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    if (!in && !in.eof()) return error = "cannot read " + it->path().string(), false;
    files.emplace_back(rel, s.str());
  }
  if (ec) return error = "cannot list " + folder.string() + ": " + ec.message(), false;
  // Directory iteration has no fixed order; sorting by path makes the same files give the same
  // bytes.
  std::sort(files.begin(), files.end());
  std::string index(kMagic, sizeof kMagic);
  putU32(index, uint32_t(files.size()));
  size_t header = index.size();
  // The index size must be known before the first offset can be written. Each entry takes a 4-byte
  // length, the path and two 8-byte numbers: a lone "a.txt" makes the header 12 + 4 + 5 + 16 = 37
  // bytes, so its data starts at offset 37.
  for (const auto& [path, data] : files) header += 4 + path.size() + 16;
  uint64_t offset = header;
  for (const auto& [path, data] : files) {
    putU32(index, uint32_t(path.size()));
    index += path;
    putU64(index, offset);
    putU64(index, data.size());
    offset += data.size();
  }
  std::string bytes = std::move(index);
  for (const auto& [path, data] : files) bytes += data;
  if (archive.has_parent_path()) std::filesystem::create_directories(archive.parent_path(), ec);
  FileSystem& fs = FileSystem::real();
  const auto tmp = std::filesystem::path(archive.string() + ".tmp");
  // Writes beside the target and renames only after the write succeeded, so a failed write leaves
  // an existing archive as it was.
  if (!fs.writeFileDurably(tmp, bytes, &error) || !fs.rename(tmp, archive, &error)) {
    fs.remove(tmp);
    return false;
  }
  return true;
}

std::unique_ptr<ArchiveFileSystem> ArchiveFileSystem::open(const std::filesystem::path& archive,
                                                           std::filesystem::path mount,
                                                           FileSystem& base, std::string& error) {
  auto text = readDataFile(base, archive, error, kMaxArchiveBytes);
  if (!text) return nullptr;
  std::unique_ptr<ArchiveFileSystem> fs(new ArchiveFileSystem(mount.lexically_normal(), base));
  fs->bytes_ = std::move(*text);
  // The view points into fs->bytes_, so it is taken after the move, and bytes_ must not change
  // from here on.
  const std::string_view all = fs->bytes_;
  const auto damaged = [&](const std::string& why) {
    error = archive.string() + ": not a usable asset archive (" + why + ")";
    return nullptr;
  };
  if (all.size() < sizeof kMagic || std::memcmp(all.data(), kMagic, sizeof kMagic) != 0)
    return damaged("wrong magic");
  // The cursor starts after the magic, but entry offsets count from the start of the archive and
  // are therefore checked against all.
  Cursor c(all.substr(sizeof kMagic));
  uint32_t count = 0;
  if (!c.u32(count)) return damaged("truncated index");
  if (count > kMaxEntries) return damaged(std::to_string(count) + " entries, at most " + std::to_string(kMaxEntries));
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length = 0;
    std::string path;
    Entry e;
    if (!c.u32(length)) return damaged("truncated index");
    if (length > kMaxPathBytes) return damaged("entry " + std::to_string(i) + ": path too long");
    if (!c.text(length, path) || !c.u64(e.offset) || !c.u64(e.size)) return damaged("truncated index");
    if (!safeInnerPath(path)) return damaged("entry " + std::to_string(i) + ": path '" + path + "' not allowed");
    // Written so that neither sum can overflow.
    if (e.offset > all.size() || e.size > all.size() - e.offset)
      return damaged("entry '" + path + "' runs past the end of the archive");
    // emplace refuses a key that is already there, which is how a repeated path is noticed.
    if (!fs->entries_.emplace(path, e).second) return damaged("entry '" + path + "' twice");
  }
  return fs;
}

std::optional<std::string> ArchiveFileSystem::inside(const std::filesystem::path& path) const {
  // Normalizing first resolves ".." before the comparison: with the mount "assets",
  // "assets/ui/../a.txt" gives "a.txt", while "assets/../a.txt" is outside. Whole steps are
  // compared, so "assets2/a.txt" does not match either. The mount itself gives an empty string,
  // which differs from nullopt.
  const std::filesystem::path p = path.lexically_normal();
  auto m = mount_.begin();
  auto q = p.begin();
  for (; m != mount_.end(); ++m, ++q) {
    if (m->empty()) continue;  // a trailing '/' of the mount
    if (q == p.end() || *q != *m) return std::nullopt;
  }
  std::string rel;
  for (; q != p.end(); ++q) {
    if (q->empty()) continue;
    if (!rel.empty()) rel += '/';
    rel += q->string();
  }
  return rel;
}

std::optional<std::string> ArchiveFileSystem::readFile(const std::filesystem::path& path) {
  const auto rel = inside(path);
  if (!rel) return base_.readFile(path);
  auto it = entries_.find(*rel);
  if (it == entries_.end()) return std::nullopt;
  // open() has checked offset and size against bytes_, so the slice is in range and the casts lose
  // nothing.
  return bytes_.substr(size_t(it->second.offset), size_t(it->second.size));
}

std::optional<uint64_t> ArchiveFileSystem::fileSize(const std::filesystem::path& path) {
  const auto rel = inside(path);
  if (!rel) return base_.fileSize(path);
  auto it = entries_.find(*rel);
  if (it == entries_.end()) return std::nullopt;
  return it->second.size;
}

bool ArchiveFileSystem::exists(const std::filesystem::path& path) {
  const auto rel = inside(path);
  if (!rel) return base_.exists(path);
  // An empty rel is the mount itself, which exists even when the archive has no entries.
  if (rel->empty() || entries_.count(*rel)) return true;
  // A folder of the archive: some entry below it.
  auto it = entries_.lower_bound(*rel + "/");
  // The first key not below "ui/" is an entry under "ui" if there is one. The added '/' keeps
  // "ui2/a.png" from making "ui" look like a folder.
  return it != entries_.end() && it->first.rfind(*rel + "/", 0) == 0;
}

bool ArchiveFileSystem::createDirectories(const std::filesystem::path& path) {
  return inside(path) ? false : base_.createDirectories(path);
}

bool ArchiveFileSystem::writeFileDurably(const std::filesystem::path& path, std::string_view bytes,
                                         std::string* error) {
  if (inside(path)) {
    if (error) *error = path.string() + ": assets are read-only";
    return false;
  }
  return base_.writeFileDurably(path, bytes, error);
}

bool ArchiveFileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to,
                               std::string* error) {
  // Either end inside the mount is enough to refuse, so files can be moved neither out of the
  // assets nor into them.
  if (inside(from) || inside(to)) {
    if (error) *error = from.string() + ": assets are read-only";
    return false;
  }
  return base_.rename(from, to, error);
}

bool ArchiveFileSystem::syncDirectory(const std::filesystem::path& dir, std::string* error) {
  // Nothing under the mount is ever written, so there is nothing to flush and the call succeeds.
  return inside(dir) ? true : base_.syncDirectory(dir, error);
}

bool ArchiveFileSystem::remove(const std::filesystem::path& path) {
  return inside(path) ? false : base_.remove(path);
}

std::vector<std::filesystem::path> ArchiveFileSystem::listDirectory(const std::filesystem::path& dir) {
  const auto rel = inside(dir);
  if (!rel) return base_.listDirectory(dir);
  // Assets are named, never enumerated (an APK's asset manager cannot list
  // cheaply either).
  return {};
}

}  // namespace engine
