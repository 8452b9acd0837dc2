#include "engine/services/analytics_service.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <deque>
#include <future>
#include <mutex>
#include <random>
#include <sstream>

#include "engine/core/data_reader.h"
#include "engine/core/file_system.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/services/service_worker.h"

namespace engine::services {

using json = nlohmann::json;

// The file side. `pending` is filled on the game thread and taken on the
// worker; the rest belongs to the worker.
struct AnalyticsService::Writer {
  std::filesystem::path file;
  FileSystem* fs = nullptr;
  World* world = nullptr;  // only to post the warning to the game thread
  size_t max_lines = 5000;

  std::mutex mutex;
  std::vector<std::string> pending;
  bool flush_scheduled = false;

  bool loaded = false;
  std::deque<std::string> lines;
  bool warned = false;

  // Worker thread.
  void flush() {
    std::vector<std::string> batch;
    {
      std::lock_guard lock(mutex);
      batch.swap(pending);
      flush_scheduled = false;
    }
    if (file.empty() || batch.empty()) return;
    if (!loaded) {
      loaded = true;
      // Our own file, but on the player's disk: capped like any data file.
      std::string ignored;
      if (auto text = readDataFile(*fs, file, ignored)) {
        std::istringstream in(*text);
        for (std::string line; std::getline(in, line);)
          if (!line.empty()) lines.push_back(line);
      }
    }
    for (auto& l : batch) lines.push_back(std::move(l));
    while (lines.size() > max_lines) lines.pop_front();
    std::string bytes;
    for (const auto& l : lines) bytes += l + "\n";
    // Temp file, flushed, renamed over the old one: never a half-written file.
    const auto tmp = std::filesystem::path(file.string() + ".tmp");
    std::string error;
    const bool ok = fs->writeFileDurably(tmp, bytes, &error) && fs->rename(tmp, file, &error) &&
                    fs->syncDirectory(file.parent_path(), &error);
    if (!ok && !warned) {
      warned = true;  // once: a full disk should not flood the log
      // Posted to the game thread so the line carries the frame it is seen in.
      world->post([text = "Analytics: cannot write " + file.string() + ": " + error] {
        Log::warning(text);
      });
    }
  }
};

namespace {

std::string newSessionId() {
  std::random_device device;
  const uint64_t v = (uint64_t(device()) << 32) ^ uint64_t(device());
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace

AnalyticsService::AnalyticsService(World& world, AnalyticsSettings settings,
                                   std::filesystem::path file, FileSystem& fs)
    : world_(world), settings_(std::move(settings)), file_(std::move(file)), fs_(fs) {
  writer_ = std::make_shared<Writer>();
  writer_->file = file_;
  writer_->fs = &fs_;
  writer_->world = &world_;
  writer_->max_lines = size_t(std::max(1, settings_.max_lines));
  // The file is nobody's game state: real time, however the game runs.
  worker_ = std::make_unique<ServiceWorker>("analytics", ServiceClock::RealTime);
}

AnalyticsService::~AnalyticsService() {
  if (initialized_ && !ended_) {
    ended_ = true;
    const double t = world_.time().unscaledTime;
    record({{"event", "session_end"}, {"duration", t - started_at_}});
  }
  // The last lines reach the file before the process goes.
  std::shared_ptr<Writer> w = writer_;
  worker_->run([w] { w->flush(); });
  worker_->drainAndStop();
}

void AnalyticsService::initialize() {
  if (initialized_ || !settings_.enabled) return;
  initialized_ = true;
  session_ = newSessionId();
  started_at_ = world_.time().unscaledTime;
  record({{"event", "session_start"}, {"platform", world_.app().platform()}});
  if (!world_.sceneName().empty()) sceneLoaded(world_);
}

void AnalyticsService::sceneLoaded(World& world) {
  if (!initialized_) return;
  last_scene_ = world.sceneName();
  record({{"event", "screen_view"}, {"scene", last_scene_}});
}

void AnalyticsService::applicationPause(World& world, bool paused) {
  if (!initialized_) return;
  record({{"event", paused ? "app_background" : "app_foreground"}});
  if (paused) {
    // A phone may end the process while we are in the background.
    std::shared_ptr<Writer> w = writer_;
    worker_->run([w] { w->flush(); });
  }
}

void AnalyticsService::record(json event) {
  event["session"] = session_;
  event["t"] = world_.time().unscaledTime;
  std::string line = event.dump();
  events_.push_back(std::move(event));
  bool schedule = false;
  {
    std::lock_guard lock(writer_->mutex);
    writer_->pending.push_back(std::move(line));
    if (!writer_->flush_scheduled) writer_->flush_scheduled = schedule = true;
  }
  if (schedule) {
    std::shared_ptr<Writer> w = writer_;
    worker_->schedule(settings_.flush_seconds, [w] { w->flush(); });
  }
}

void AnalyticsService::flushNow() {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> f = done->get_future();
  std::shared_ptr<Writer> w = writer_;
  worker_->run([w, done] {
    w->flush();
    done->set_value();
  });
  f.wait();
}

}  // namespace engine::services
