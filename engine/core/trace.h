#pragma once
// Receiver of the events the --trace option writes, one JSON line each.
#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace engine {

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  // kind: "scene", "log", "message", "spawn", "remove", "watch", "script"...
  virtual void event(std::string_view kind, const nlohmann::json& data) = 0;
};

}  // namespace engine
