#pragma once
// The analytics service. The game only switches it on (initialize); what it
// records it collects by itself: the session's start and end, every scene
// shown, and going to and coming back from the background. Events are JSON
// lines in a file of the saved-preferences folder (analytics.file), written
// behind the game on the service's own thread by atomic replace, the oldest
// lines dropped beyond analytics.max_lines:
//
//   {"event":"session_start","session":"5f3c...","platform":"Linux","t":0.2}
//   {"event":"screen_view","scene":"MainMenu","session":"5f3c...","t":3.0}
//   {"event":"app_background","session":"5f3c...","t":41.5}
//   {"event":"session_end","session":"5f3c...","t":95.1,"duration":94.9}
//
// `t` is seconds since the process started (unscaled game time). Before
// initialize() nothing is recorded; with `enabled` false nothing at all.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/system.h"
#include "engine/services/services_config.h"

namespace engine {
class World;
class FileSystem;
}  // namespace engine

namespace engine::services {

class ServiceWorker;

class AnalyticsService : public System {
 public:
  // `file` empty: events are kept in memory only (tests, worlds without a
  // preferences folder).
  AnalyticsService(World& world, AnalyticsSettings settings, std::filesystem::path file,
                   FileSystem& fs);
  ~AnalyticsService() override;  // records the session's end and writes it

  void initialize();
  bool initialized() const { return initialized_; }
  const std::string& sessionId() const { return session_; }
  // Events of this session, oldest first (game thread).
  const std::vector<nlohmann::json>& events() const { return events_; }
  const std::filesystem::path& file() const { return file_; }
  // Waits until everything recorded so far is in the file (tests).
  void flushNow();

  void sceneLoaded(World& world) override;
  void applicationPause(World& world, bool paused) override;

 private:
  void record(nlohmann::json event);

  World& world_;
  AnalyticsSettings settings_;
  std::filesystem::path file_;
  FileSystem& fs_;
  bool initialized_ = false;
  bool ended_ = false;
  double started_at_ = 0.0;
  std::string session_;
  std::vector<nlohmann::json> events_;
  std::string last_scene_;

  struct Writer;  // the file side, on the worker thread
  std::shared_ptr<Writer> writer_;
  std::unique_ptr<ServiceWorker> worker_;
};

}  // namespace engine::services
