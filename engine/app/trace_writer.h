#pragma once
// --trace: one JSON line per event (scene loads, log lines, messages, spawns,
// removals, sounds, time-scale changes, watched fields and positions), each
// with the frame number and the unscaled game time.
//
// Threads: the writer is made, fed by event(), watched and ended on the game
// thread. Log lines reach it through a log sink, and log sinks run on the
// thread that wrote the line (see engine/core/log.h), which may be a worker.
// Every line is formatted first and then written whole under one mutex, so
// lines from two threads never interleave. A line logged off the game thread
// is stamped with the frame and time the game thread last published (it may
// not read the world's clock) and carries "thread": "worker".
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/trace.h"

namespace engine {

class Object;
class World;

class TraceWriter : public TraceSink {
 public:
  TraceWriter(World& world, const std::filesystem::path& file);
  // Removes the log sink first: once that returns no worker is inside it.
  ~TraceWriter() override;
  bool ok() const { return ok_; }
  // Any thread. On the game thread the line is stamped from the world's clock.
  void event(std::string_view kind, const nlohmann::json& data) override;

  // --- game thread only -------------------------------------------------------
  // Shared-state fields ("Class.field") written every frame they change.
  void watch(std::string field);
  // An object's world position, written every frame it moves by more than
  // `min_move` metres (and once when watching starts). `label` names it in
  // the trace (the path the script gave).
  void watchPosition(Object& object, std::string label, float min_move = 0.001f);
  // After each frame: watched values, the time scale when it changed.
  void endFrame();

 private:
  void writeLine(const std::string& line);

  World& world_;
  const std::thread::id game_thread_;
  std::mutex mutex_;  // guards out_ and ok_ writes
  std::ofstream out_;
  bool ok_ = false;
  // Stamps for lines from other threads, published by the game thread.
  std::atomic<int64_t> published_frame_{0};
  std::atomic<double> published_time_{0.0};
  int log_sink_ = 0;

  struct Watched {
    std::string field;
    std::string last;
  };
  std::vector<Watched> watched_;
  struct WatchedPosition {
    Handle<Object> object;
    std::string label;
    float min_move = 0.001f;
    bool seen = false;
    bool gone = false;
    float last[3] = {0, 0, 0};
  };
  std::vector<WatchedPosition> positions_;
  float last_time_scale_ = 1.0f;
};

}  // namespace engine
