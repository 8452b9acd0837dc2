// The trace file under two writers: log lines from a worker thread (log sinks
// run on the thread that logs) while the game thread writes its own events.
// Every line must come out whole.
//
// Under ThreadSanitizer (a separate build folder; only this program is needed):
//   cmake -S . -B build-tsan -G Ninja -DSTREETHEAT_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-tsan -j6 --target test_engine_app
//   TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/test_engine_app --gtest_filter='TraceWriter*'
// The normal suite runs the same test without the sanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/app/trace_writer.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

class TraceWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setEcho(false);
    file_ = fs::temp_directory_path() /
            ("streetheat_trace_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".jsonl");
  }
  void TearDown() override {
    fs::remove(file_);
    engine::Log::setEcho(true);
  }
  // Every line of the file parsed; a line that is not one whole JSON object fails.
  std::vector<json> readLines() {
    std::vector<json> out;
    std::ifstream in(file_);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      json j = json::parse(line, nullptr, false);
      EXPECT_FALSE(j.is_discarded()) << "line " << number << " is not whole JSON: " << line;
      EXPECT_TRUE(j.is_object() && j.contains("kind") && j.contains("frame"))
          << "line " << number << ": " << line;
      if (!j.is_discarded()) out.push_back(std::move(j));
    }
    return out;
  }
  fs::path file_;
};

TEST_F(TraceWriterTest, AWorkerLoggingWhileTheGameThreadWritesLeavesOnlyWholeLines) {
  constexpr int kLogLines = 2000, kFrames = 300, kEventsPerFrame = 5;
  engine::World world;
  {
    engine::TraceWriter trace(world, file_);
    ASSERT_TRUE(trace.ok());
    world.setTrace(&trace);
    std::atomic<bool> go{false};
    std::thread worker([&] {
      while (!go.load()) std::this_thread::yield();
      // Long lines make a torn write likely to show.
      for (int i = 0; i < kLogLines; ++i)
        engine::Log::info("worker line " + std::to_string(i) + " " + std::string(200, 'w'));
    });
    go = true;
    for (int f = 0; f < kFrames; ++f) {
      for (int e = 0; e < kEventsPerFrame; ++e)
        trace.event("probe", {{"n", f * kEventsPerFrame + e}, {"pad", std::string(200, 'g')}});
      world.frame(0.02f);
      trace.endFrame();
    }
    worker.join();
    world.setTrace(nullptr);
  }
  // The sink is gone with the writer: this line must not reach the file.
  engine::Log::info("after the writer");

  const std::vector<json> lines = readLines();
  int worker_lines = 0, probes = 0, next_probe = 0;
  uint64_t last_game_frame = 0;
  for (const json& j : lines) {
    const std::string kind = j.value("kind", "");
    if (kind == "log" && j.value("text", "").rfind("worker line ", 0) == 0) {
      ++worker_lines;
      EXPECT_EQ(j.value("thread", ""), "worker") << j.dump();
      EXPECT_LE(j["frame"].get<uint64_t>(), uint64_t(kFrames)) << j.dump();
    }
    EXPECT_NE(j.value("text", ""), "after the writer");
    if (kind == "probe") {
      // The game thread's own lines keep their order and their frames.
      EXPECT_EQ(j["n"].get<int>(), next_probe++);
      EXPECT_FALSE(j.contains("thread"));
      EXPECT_GE(j["frame"].get<uint64_t>(), last_game_frame);
      last_game_frame = j["frame"].get<uint64_t>();
      ++probes;
    }
  }
  EXPECT_EQ(worker_lines, kLogLines);
  EXPECT_EQ(probes, kFrames * kEventsPerFrame);
}

TEST_F(TraceWriterTest, TimeScaleChangesAndWatchedPositionsAreWrittenOncePerChange) {
  engine::World world;
  engine::Object* car = world.createObject("Car");
  {
    engine::TraceWriter trace(world, file_);
    trace.watchPosition(*car, "Car");
    world.frame(0.02f);
    trace.endFrame();                         // position once at start
    world.frame(0.02f);
    trace.endFrame();                         // nothing moved: nothing
    world.time().timeScale = 0.0f;
    car->setPosition({1.0f, 2.0f, 3.0f});
    world.frame(0.02f);
    trace.endFrame();                         // scale 1 -> 0, position
    world.frame(0.02f);
    trace.endFrame();                         // nothing
    world.time().timeScale = 1.0f;
    world.frame(0.02f);
    trace.endFrame();                         // scale 0 -> 1
    world.destroy(car);
    world.frame(0.02f);
    trace.endFrame();                         // gone, once
    world.frame(0.02f);
    trace.endFrame();
  }
  std::vector<std::string> seen;
  for (const json& j : readLines()) {
    const std::string kind = j["kind"];
    if (kind == "timescale")
      seen.push_back("timescale " + std::to_string(int(j["from"].get<float>())) + "->" +
                     std::to_string(int(j["to"].get<float>())));
    if (kind == "position")
      seen.push_back(j.value("gone", false) ? "gone"
                                            : "position " + std::to_string(int(j["x"].get<float>())) +
                                                  "," + std::to_string(int(j["z"].get<float>())));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"position 0,0", "timescale 1->0", "position 1,3",
                                            "timescale 0->1", "gone"}));
}

}  // namespace
