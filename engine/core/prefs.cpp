#include "engine/core/prefs.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "engine/core/data_reader.h"
#include "engine/core/log.h"
#include "engine/core/prefs_format.h"

namespace engine {
namespace {

// A float key read as an int: truncated toward zero, saturated, NaN reads 0
// (a plain cast of an out-of-range float is undefined behaviour).
int truncateToInt(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return INT_MAX;
  if (value <= -2147483648.0f) return INT_MIN;
  return int(value);
}

std::string hex64(uint64_t value) {
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(value));
  return buffer;
}

}  // namespace

struct Prefs::Impl {
  Impl(std::filesystem::path path, FileSystem& file_system)
      : file(std::move(path)), fs(file_system) {
    // Temp names carry a random tag so two processes (or a crashed earlier run)
    // never write the same temp file.
    std::random_device device;
    temp_tag = (uint64_t(device()) << 32) ^ device();
  }

  std::filesystem::path file;  // empty: kept in memory only
  FileSystem& fs;
  PrefMap values;

  uint64_t changes = 0;        // bumped by every change of a value
  uint64_t saved_changes = 0;  // `changes` when the disk last matched memory
  double last_now = 0.0;       // latest time given to tick(), seconds
  double last_attempt = -std::numeric_limits<double>::infinity();
  bool failing = false;        // in a streak of failed writes (warned once)
  int disk_writes = 0;

  uint64_t temp_tag = 0;
  uint64_t temp_count = 0;

  std::filesystem::path folder() const {
    auto dir = file.parent_path();
    return dir.empty() ? std::filesystem::path(".") : dir;
  }
  std::string tempPrefix() const { return file.filename().string() + ".tmp-"; }

  bool dirty() const { return changes != saved_changes; }

  void load();
  void removeLeftoverTemps();
  void setAside(const std::string& problem, const std::optional<std::string>& bytes);
  bool write();
  bool replaceFile(const std::string& bytes, std::string& error);
};

void Prefs::Impl::load() {
  if (file.empty()) return;
  removeLeftoverTemps();
  if (!fs.exists(file)) return;  // first run: defaults, nothing to say
  std::string problem;
  // Capped like every data file: a huge file is damaged, not something to decode.
  std::optional<std::string> bytes = readDataFile(fs, file, problem, kMaxPrefsBytes);
  if (!bytes)
    problem = "it cannot be read: " + problem;
  else if (decodePrefs(*bytes, values, problem))
    return;
  setAside(problem, bytes);
}

// A crash between writing the temp file and renaming it leaves the temp file
// behind; it is never read, and it is removed here so they do not pile up.
void Prefs::Impl::removeLeftoverTemps() {
  const std::string prefix = tempPrefix();
  for (const auto& entry : fs.listDirectory(folder())) {
    if (entry.filename().string().starts_with(prefix) && fs.remove(entry))
      Log::info("prefs: removed " + entry.string() + ", left by an interrupted save");
  }
}

// Keeps the damaged file beside the original under the first free name
// (prefs.json.damaged-1, -2, ...) so no earlier damaged copy is lost.
void Prefs::Impl::setAside(const std::string& problem, const std::optional<std::string>& bytes) {
  std::string message = "prefs: " + file.string() + " is damaged (" + problem +
                        "); starting from defaults";
  constexpr int kMaxCopies = 10000;
  std::filesystem::path aside;
  for (int n = 1; n <= kMaxCopies && aside.empty(); ++n) {
    std::filesystem::path candidate = file;
    candidate += ".damaged-" + std::to_string(n);
    if (!fs.exists(candidate)) aside = candidate;
  }
  std::string error = "no free name";
  bool kept = false;
  if (!aside.empty()) {
    kept = fs.rename(file, aside, &error);
    // Renaming may be refused where writing is not (odd mounts): copy instead.
    if (!kept && bytes && fs.writeFileDurably(aside, *bytes, nullptr)) kept = fs.remove(file);
  }
  if (kept)
    message += "; the damaged file is kept as " + aside.string();
  else
    message += "; it could not be set aside (" + error + ") and the next save replaces it";
  Log::warning(message);
}

bool Prefs::Impl::replaceFile(const std::string& bytes, std::string& error) {
  const std::filesystem::path dir = folder();
  if (!fs.exists(dir) && !fs.createDirectories(dir)) {
    error = "cannot create the folder " + dir.string();
    return false;
  }
  std::filesystem::path temp = dir / (tempPrefix() + hex64(temp_tag) + "-" +
                                      std::to_string(temp_count++));
  if (!fs.writeFileDurably(temp, bytes, &error)) {
    fs.remove(temp);
    return false;
  }
  if (!fs.rename(temp, file, &error)) {
    fs.remove(temp);
    return false;
  }
  // Until the folder is synced the rename itself may not survive a power cut.
  return fs.syncDirectory(dir, &error);
}

bool Prefs::Impl::write() {
  last_attempt = last_now;
  if (file.empty()) {
    saved_changes = changes;
    return true;
  }
  const uint64_t writing = changes;
  std::string error;
  if (!replaceFile(encodePrefs(values), error)) {
    if (!failing)
      Log::warning("prefs: could not save " + file.string() + " (" + error +
                   "); the values are kept and saving is retried");
    failing = true;
    return false;
  }
  if (failing) Log::info("prefs: saved " + file.string() + " again");
  failing = false;
  saved_changes = writing;
  ++disk_writes;
  return true;
}

Prefs::Prefs(std::filesystem::path file, FileSystem& fs) : impl_(new Impl(std::move(file), fs)) {
  impl_->load();
}

Prefs::~Prefs() {
  flush();
  delete impl_;
}

int Prefs::getInt(std::string_view key) const {
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return 0;
  const PrefValue& v = it->second;
  return v.is_float ? truncateToInt(v.float_value) : v.int_value;
}

float Prefs::getFloat(std::string_view key) const {
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return 0.f;
  const PrefValue& v = it->second;
  return v.is_float ? v.float_value : float(v.int_value);
}

void Prefs::setInt(std::string_view key, int value) {
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) {
    impl_->values.emplace(std::string(key), PrefValue{false, value, 0.f});
  } else {
    PrefValue& v = it->second;
    if (!v.is_float && v.int_value == value) return;
    v = PrefValue{false, value, 0.f};
  }
  ++impl_->changes;
}

void Prefs::setFloat(std::string_view key, float value) {
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) {
    impl_->values.emplace(std::string(key), PrefValue{true, 0, value});
  } else {
    PrefValue& v = it->second;
    // Bitwise: -0.0 replacing 0.0 is a change, NaN replacing the same NaN is not.
    if (v.is_float && std::bit_cast<uint32_t>(v.float_value) == std::bit_cast<uint32_t>(value))
      return;
    v = PrefValue{true, 0, value};
  }
  ++impl_->changes;
}

bool Prefs::hasKey(std::string_view key) const {
  return impl_->values.find(key) != impl_->values.end();
}

void Prefs::deleteAll() {
  if (impl_->values.empty()) return;
  impl_->values.clear();
  ++impl_->changes;
}

void Prefs::tick(double now_seconds) {
  Impl& m = *impl_;
  m.last_now = now_seconds;
  if (!m.dirty()) return;
  if (now_seconds < m.last_attempt) m.last_attempt = now_seconds;  // clock went back
  if (now_seconds - m.last_attempt < kDebounceSeconds) return;
  m.write();
}

bool Prefs::flush() { return !impl_->dirty() || impl_->write(); }

const std::filesystem::path& Prefs::file() const { return impl_->file; }

int Prefs::diskWrites() const { return impl_->disk_writes; }

}  // namespace engine
