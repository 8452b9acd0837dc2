/*
 * Turns what happens in a run into lines of JSON in the trace file. Callers, the log sink and
 * endFrame() all feed event(), which stamps the data with frame and time and passes finished text
 * to writeLine(), where the mutex is taken. endFrame() finds changes by comparing the world with
 * the values it last wrote, so it has to run once after each frame. The two published stamps are
 * what other threads read in place of the world's clock.
 */
#include "engine/app/trace_writer.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {

TraceWriter::TraceWriter(World& world, const std::filesystem::path& file)
    : world_(world), game_thread_(std::this_thread::get_id()), out_(file, std::ios::trunc) {
  ok_ = bool(out_);
  last_time_scale_ = world_.time().timeScale;
  // Published before the sink is added below: a worker may log from that moment on, and would
  // otherwise be stamped with frame 0 and time 0.
  published_frame_ = int64_t(world_.time().frameCount);
  published_time_ = world_.time().unscaledTime;
  // Runs on the thread that logged (engine/core/log.h); event() takes care.
  log_sink_ = Log::addSink([this](const LogLine& line) {
    event("log", {{"level", logLevelName(line.level)}, {"text", line.text}});
  });
}

TraceWriter::~TraceWriter() { Log::removeSink(log_sink_); }

void TraceWriter::event(std::string_view kind, const nlohmann::json& data) {
  nlohmann::json line;
  if (std::this_thread::get_id() == game_thread_) {
    const Time& t = world_.time();
    published_frame_.store(int64_t(t.frameCount), std::memory_order_relaxed);
    published_time_.store(t.unscaledTime, std::memory_order_relaxed);
    line = {{"frame", t.frameCount}, {"time", t.unscaledTime}, {"kind", std::string(kind)}};
  } else {
    line = {{"frame", published_frame_.load(std::memory_order_relaxed)},
            {"time", published_time_.load(std::memory_order_relaxed)},
            {"kind", std::string(kind)},
            {"thread", "worker"}};
  }
  // Keys in the data are copied over the stamp, so an event with its own "time" or "kind" replaces
  // the one set above. Data that is not an object adds nothing.
  if (data.is_object())
    for (auto it = data.begin(); it != data.end(); ++it) line[it.key()] = it.value();
  writeLine(line.dump());
}

void TraceWriter::writeLine(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (!ok_) return;
  // One write of the whole line, then flushed: a crash loses no whole line
  // and a reader never sees half of one from us.
  out_.write(text.data(), std::streamsize(text.size()));
  out_.put('\n');
  out_.flush();
  // After a failed write, later lines are dropped without another try.
  if (!out_) ok_ = false;
}

// The empty last value matches no JSON text (even an empty string dumps as two quotes), so the
// next endFrame() writes the field's starting value.
void TraceWriter::watch(std::string field) { watched_.push_back({std::move(field), ""}); }

void TraceWriter::watchPosition(Object& object, std::string label, float min_move) {
  positions_.push_back({Handle<Object>(&object), std::move(label), min_move});
}

void TraceWriter::endFrame() {
  const Time& t = world_.time();
  published_frame_.store(int64_t(t.frameCount), std::memory_order_relaxed);
  published_time_.store(t.unscaledTime, std::memory_order_relaxed);

  // Time scale: compared with the last frame, so every change shows once
  // (pause panels, slow motion), whoever made it.
  if (t.timeScale != last_time_scale_) {
    event("timescale", {{"from", last_time_scale_}, {"to", t.timeScale}});
    last_time_scale_ = t.timeScale;
  }

  for (auto& w : watched_) {
    // Looked up by name each frame; a field the registry does not know is traced as null.
    const StaticField* f = Registry::instance().findStatic(w.field);
    const std::string now = f ? f->get().dump() : "null";
    if (now == w.last) continue;
    w.last = now;
    event("watch", {{"field", w.field}, {"value", nlohmann::json::parse(now)}});
  }

  for (auto& p : positions_) {
    Object* o = p.object.get();
    if (!o) {
      // The gone flag limits this to one line per object.
      if (!p.gone) event("position", {{"object", p.label}, {"gone", true}});
      p.gone = true;
      continue;
    }
    const Vec3 at = o->position();
    const float moved = std::sqrt((at.x - p.last[0]) * (at.x - p.last[0]) +
                                  (at.y - p.last[1]) * (at.y - p.last[1]) +
                                  (at.z - p.last[2]) * (at.z - p.last[2]));
    // Distance is measured from the last written position, not from the last frame, so slow drift
    // still shows: at 0.0004 m a frame and a min_move of 0.001, the third frame (0.0012) writes a
    // line.
    if (p.seen && moved <= p.min_move) continue;
    p.seen = true;
    p.last[0] = at.x, p.last[1] = at.y, p.last[2] = at.z;
    event("position", {{"object", p.label}, {"x", at.x}, {"y", at.y}, {"z", at.z}});
  }
}

}  // namespace engine
