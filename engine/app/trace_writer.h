#pragma once
// --trace: one JSON line per event (scene loads, log lines, messages, spawns,
// removals, watched fields), each with the frame number and game time.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/trace.h"

namespace engine {

class World;

class TraceWriter : public TraceSink {
 public:
  TraceWriter(World& world, const std::filesystem::path& file);
  ~TraceWriter() override;
  bool ok() const { return bool(out_); }
  void event(std::string_view kind, const nlohmann::json& data) override;
  // Shared-state fields ("Class.field") written every frame they change.
  void watch(std::string field);
  void endFrame();

 private:
  World& world_;
  std::ofstream out_;
  int log_sink_ = 0;
  struct Watched {
    std::string field;
    std::string last;
  };
  std::vector<Watched> watched_;
};

}  // namespace engine
