#include "engine/app/trace_writer.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {

TraceWriter::TraceWriter(World& world, const std::filesystem::path& file)
    : world_(world), out_(file, std::ios::trunc) {
  // Log lines can come from other threads: the log serialises its sinks.
  log_sink_ = Log::addSink([this](const LogLine& line) {
    event("log", {{"level", logLevelName(line.level)}, {"text", line.text}});
  });
}

TraceWriter::~TraceWriter() { Log::removeSink(log_sink_); }

void TraceWriter::event(std::string_view kind, const nlohmann::json& data) {
  if (!out_) return;
  nlohmann::json line = {{"frame", world_.time().frameCount},
                         {"time", world_.time().unscaledTime},
                         {"kind", std::string(kind)}};
  if (data.is_object())
    for (auto it = data.begin(); it != data.end(); ++it) line[it.key()] = it.value();
  out_ << line.dump() << '\n';
  out_.flush();
}

void TraceWriter::watch(std::string field) { watched_.push_back({std::move(field), ""}); }

void TraceWriter::endFrame() {
  for (auto& w : watched_) {
    const StaticField* f = Registry::instance().findStatic(w.field);
    const std::string now = f ? f->get().dump() : "null";
    if (now == w.last) continue;
    w.last = now;
    event("watch", {{"field", w.field}, {"value", nlohmann::json::parse(now)}});
  }
}

}  // namespace engine
