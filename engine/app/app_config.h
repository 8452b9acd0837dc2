#pragma once
// Everything the command line decides for one run.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/application.h"

namespace engine {

struct AppConfig {
  bool headless = false;
  uint64_t seed = 0x5eed;
  std::optional<int64_t> frames;     // stop after this many frames
  std::optional<double> seconds;     // stop after this much unscaled time
  std::filesystem::path script;      // automation script
  std::filesystem::path trace;       // JSON-lines trace
  std::filesystem::path screenshot;  // taken when the run ends
  std::filesystem::path prefs_dir;   // where the saved preferences live
  std::filesystem::path assets_dir;
  std::optional<bool> fullscreen;    // --fullscreen / --windowed, this run only
  std::optional<Resolution> resolution;
  Resolution display{1920, 1080};    // the display size a headless run pretends
  std::string language;              // system language override ("Portuguese")
  float frame_time = 1.0f / 60.0f;   // s per frame when headless or fixed
  bool fixed_frame_time = false;     // --frame-time: fixed steps with a window too
  std::string first_scene = "Boot";
  bool gles = false;                 // --gles: a GLES 3.0 context, as on a phone
  bool mobile = false;               // --mobile: touch controls; the mouse is one finger
  std::optional<int> frame_rate;     // --fps: frame-rate cap (0: none), over the game's
};

struct GameInfo {
  std::string name;        // "Street Heat"
  std::string org;         // for the per-user data folder
  std::string version;
  std::string first_scene;
  std::filesystem::path default_assets;
};

// Parses argv. Returns nullopt and sets `exit_code` when the run must stop
// now (--help, --version: 0; a bad option or value: 2, with a message).
std::optional<AppConfig> parseCommandLine(int argc, char** argv, const GameInfo& game,
                                          int& exit_code);

}  // namespace engine
