// Cost of the preferences calls a game makes every frame. The store holds 32
// keys (a typical settings set); the file lives in memory so disk time does
// not blur the figures: only writes that really change something reach it.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "engine/core/log.h"
#include "engine/core/prefs.h"

namespace {

namespace fs = std::filesystem;

// Just enough of a file system to accept saves.
class MemoryFileSystem final : public engine::FileSystem {
 public:
  std::optional<std::string> readFile(const fs::path& path) override {
    auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    return it->second;
  }
  bool exists(const fs::path& path) override { return files_.count(path) || path == "/prefs"; }
  bool createDirectories(const fs::path&) override { return true; }
  bool writeFileDurably(const fs::path& path, std::string_view bytes, std::string*) override {
    files_[path] = bytes;
    return true;
  }
  bool rename(const fs::path& from, const fs::path& to, std::string*) override {
    files_[to] = std::move(files_[from]);
    files_.erase(from);
    return true;
  }
  bool syncDirectory(const fs::path&, std::string*) override { return true; }
  bool remove(const fs::path& path) override { return files_.erase(path) > 0; }

 private:
  std::map<fs::path, std::string> files_;
};

constexpr int kKeys = 32;

struct Fixture {
  MemoryFileSystem disk;
  engine::Prefs prefs{"/prefs/prefs.json", disk};
  Fixture() {
    for (int i = 0; i < kKeys; ++i) {
      prefs.setInt("setting_int_" + std::to_string(i), i);
      prefs.setFloat("setting_float_" + std::to_string(i), i * 0.25f);
    }
    prefs.flush();
  }
};

void BM_SetIntSameValue(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) f.prefs.setInt("setting_int_17", 17);
  state.counters["disk_writes"] = f.prefs.diskWrites();
}
BENCHMARK(BM_SetIntSameValue);

void BM_SetFloatSameValue(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) f.prefs.setFloat("setting_float_17", 17 * 0.25f);
}
BENCHMARK(BM_SetFloatSameValue);

void BM_SetIntChangedValue(benchmark::State& state) {
  Fixture f;
  int value = 0;
  for (auto _ : state) f.prefs.setInt("setting_int_17", ++value);
}
BENCHMARK(BM_SetIntChangedValue);

void BM_SetFloatChangedValue(benchmark::State& state) {
  Fixture f;
  float value = 0.f;
  for (auto _ : state) f.prefs.setFloat("setting_float_17", value += 1.f);
}
BENCHMARK(BM_SetFloatChangedValue);

void BM_GetInt(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) benchmark::DoNotOptimize(f.prefs.getInt("setting_int_17"));
}
BENCHMARK(BM_GetInt);

void BM_GetFloat(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) benchmark::DoNotOptimize(f.prefs.getFloat("setting_float_17"));
}
BENCHMARK(BM_GetFloat);

void BM_TickNothingDirty(benchmark::State& state) {
  Fixture f;
  double now = 0.0;
  for (auto _ : state) f.prefs.tick(now += 1.0 / 60.0);
  state.counters["disk_writes"] = f.prefs.diskWrites();
}
BENCHMARK(BM_TickNothingDirty);

// A settings slider: one changed float and a tick every frame at 60 fps; the
// debounce keeps saves to two a second, so this averages the save cost too.
void BM_SliderFrame(benchmark::State& state) {
  Fixture f;
  double now = 0.0;
  float value = 0.f;
  for (auto _ : state) {
    f.prefs.setFloat("setting_float_3", value += 1e-3f);
    f.prefs.tick(now += 1.0 / 60.0);
  }
  state.counters["writes_per_game_s"] = f.prefs.diskWrites() / now;
}
BENCHMARK(BM_SliderFrame);

// One save of the 64 keys (encoding plus the in-memory write steps).
void BM_Flush(benchmark::State& state) {
  Fixture f;
  int value = 0;
  for (auto _ : state) {
    f.prefs.setInt("setting_int_5", ++value);
    f.prefs.flush();
  }
}
BENCHMARK(BM_Flush);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::setEcho(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
