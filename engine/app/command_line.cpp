#include "engine/app/app_config.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <regex>

namespace engine {
namespace {

std::optional<Resolution> parseSize(const std::string& text) {
  static const std::regex kSize(R"((\d{2,5})x(\d{2,5}))");
  std::smatch m;
  if (!std::regex_match(text, m, kSize)) return std::nullopt;
  return Resolution{std::stoi(m[1]), std::stoi(m[2])};
}

}  // namespace

std::optional<AppConfig> parseCommandLine(int argc, char** argv, const GameInfo& game,
                                          int& exit_code) {
  AppConfig cfg;
  cfg.first_scene = game.first_scene;
  cfg.assets_dir = game.default_assets;
  if (const char* env = std::getenv("STREETHEAT_PREFS_DIR"); env && *env) cfg.prefs_dir = env;
  if (const char* env = std::getenv("STREETHEAT_ASSETS"); env && *env) cfg.assets_dir = env;

  CLI::App cli(game.name + " " + game.version, "streetheat");
  bool version = false, fullscreen = false, windowed = false;
  int64_t frames = -1;
  double seconds = -1;
  std::string resolution, display;
  cli.add_flag("--version", version, "Print the version and exit");
  cli.add_flag("--headless", cfg.headless, "No window or sound device; fixed frame time, as fast as possible");
  cli.add_option("--seed", cfg.seed, "Seed of the random source (runs repeat for a seed)");
  cli.add_option("--frames", frames, "Stop after N frames")->check(CLI::NonNegativeNumber);
  cli.add_option("--seconds", seconds, "Stop after S seconds")->check(CLI::NonNegativeNumber);
  cli.add_option("--script", cfg.script, "Drive the run with an automation script")->check(CLI::ExistingFile);
  cli.add_option("--trace", cfg.trace, "Write one JSON line per event to FILE");
  cli.add_option("--screenshot", cfg.screenshot, "Save a screenshot (PNG) when the run ends");
  cli.add_option("--prefs-dir", cfg.prefs_dir, "Folder of the saved preferences (also STREETHEAT_PREFS_DIR)");
  cli.add_option("--assets", cfg.assets_dir, "Folder of scenes and templates")->check(CLI::ExistingDirectory);
  cli.add_flag("--fullscreen", fullscreen, "Full screen for this run");
  cli.add_flag("--windowed", windowed, "Windowed for this run");
  cli.add_option("--resolution", resolution, "Render resolution WxH for this run");
  cli.add_option("--display", display, "Display size WxH a headless run pretends (default 1920x1080)");
  cli.add_option("--language", cfg.language, "System language to pretend (e.g. Portuguese)");
  cli.add_option("--scene", cfg.first_scene, "Start in this scene instead of the boot scene");
  double frame_time = -1;
  cli.add_option("--frame-time", frame_time,
                 "Seconds per frame, fixed, also with a window (repeatable captures); "
                 "headless runs use 1/60 unless given")
      ->check(CLI::Range(0.001, 1.0));
  std::string ads_config;
  cli.add_option("--ads-config", ads_config,
                 "Settings of the advertising, analytics and app platform services "
                 "(also STREETHEAT_ADS_CONFIG)")
      ->check(CLI::ExistingFile);

  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    exit_code = cli.exit(e);
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    exit_code = cli.exit(e) == 0 ? 0 : 2;
    return std::nullopt;
  }
  // The services read their settings when the world is made, after parsing.
  if (!ads_config.empty()) ::setenv("STREETHEAT_ADS_CONFIG", ads_config.c_str(), 1);
  if (version) {
    std::printf("%s %s\n", game.name.c_str(), game.version.c_str());
    exit_code = 0;
    return std::nullopt;
  }
  auto refuse = [&](const std::string& why) {
    std::fprintf(stderr, "%s\nRun with --help for the options.\n", why.c_str());
    exit_code = 2;
    return std::nullopt;
  };
  if (fullscreen && windowed) return refuse("--fullscreen and --windowed exclude each other");
  if (fullscreen) cfg.fullscreen = true;
  if (windowed) cfg.fullscreen = false;
  if (!resolution.empty()) {
    cfg.resolution = parseSize(resolution);
    if (!cfg.resolution) return refuse("--resolution: expected WxH such as 1344x756, got '" + resolution + "'");
  }
  if (!display.empty()) {
    auto d = parseSize(display);
    if (!d) return refuse("--display: expected WxH such as 1920x1080, got '" + display + "'");
    cfg.display = *d;
  }
  if (frame_time > 0) {
    cfg.frame_time = float(frame_time);
    cfg.fixed_frame_time = true;
  }
  if (frames >= 0) cfg.frames = frames;
  if (seconds >= 0) cfg.seconds = seconds;
  return cfg;
}

}  // namespace engine
