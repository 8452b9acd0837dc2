/*
 * Turns argv and a few STREETHEAT_ environment variables into the AppConfig that runApp works
 * from, or into an exit code when the run must not start. The game's defaults go in first, then
 * the environment, then CLI11 writes the options over them, partly straight into the config and
 * partly into local strings. Those strings are checked after the parse, and the first bad one ends
 * the run with code 2. Settings with no field in the config, such as --msaa, travel on through the
 * process environment instead.
 */
#include "engine/app/app_config.h"

#include "engine/core/data_reader.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>

namespace engine {
namespace {

std::optional<Resolution> parseSize(const std::string& text) {
  // The pattern must match the whole word, so "1344x756" gives 1344 and 756 while "1344X756" or
  // "1344x756p" gives nothing. At most five digits a side keeps std::stoi far from overflow.
  static const std::regex kSize(R"((\d{2,5})x(\d{2,5}))");
  std::smatch m;
  if (!std::regex_match(text, m, kSize)) return std::nullopt;
  return Resolution{std::stoi(m[1]), std::stoi(m[2])};
}

// The whole word as a finite decimal number, or nothing ("nan", "inf",
// "1e400", "5s" are not numbers here).
std::optional<double> finiteNumber(const std::string& text) {
  double v = 0;
  if (!parseNumberText(text, v)) return std::nullopt;
  return v;
}

// The whole word as a whole number of digits only, up to `max`.
std::optional<uint64_t> wholeNumber(const std::string& text, uint64_t max) {
  uint64_t v = 0;
  const char* end = text.data() + text.size();
  if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  // from_chars stops at the first character that is no digit, so "12x" leaves ptr short of end and
  // is refused. A number too big for 64 bits comes back as an error in ec; --seed depends on that,
  // since v > max cannot hold when max is UINT64_MAX.
  if (ec != std::errc() || ptr != end || v > max) return std::nullopt;
  return v;
}

// Longest run a --frames or --seconds asks for: a week (at 60 frames a second).
constexpr uint64_t kMaxFrames = 36'288'000;
// 7 days of 86,400 s make 604,800 s, and 60 frames for each second make 36,288,000. The help texts
// and refusals below spell out both limits, so they have to change together.
constexpr double kMaxSeconds = 604'800;

}  // namespace

std::optional<AppConfig> parseCommandLine(int argc, char** argv, const GameInfo& game,
                                          int& exit_code) {
  AppConfig cfg;
  cfg.first_scene = game.first_scene;
  cfg.assets_dir = game.default_assets;
  // An empty variable counts as unset and leaves the default. This has to come before the parse,
  // which overwrites the same fields when --prefs-dir or --assets is given.
  if (const char* env = std::getenv("STREETHEAT_PREFS_DIR"); env && *env) cfg.prefs_dir = env;
  if (const char* env = std::getenv("STREETHEAT_ASSETS"); env && *env) cfg.assets_dir = env;

  CLI::App cli(game.name + " " + game.version, "streetheat");
  bool version = false, fullscreen = false, windowed = false;
  // Numbers are read as words and checked below, so a bad one gets its range
  // in a short line.
  std::string frames, seconds, seed, frame_time;
  std::string resolution, display;
  cli.add_flag("--version", version, "Print the version and exit");
  cli.add_flag("--headless", cfg.headless, "No window or sound device; fixed frame time, as fast as possible");
  cli.add_option("--seed", seed, "Seed of the random source, 0 to 2^64-1 (runs repeat for a seed)");
  cli.add_option("--frames", frames, "Stop after N frames (0 to 36288000, a week at 60 a second)");
  cli.add_option("--seconds", seconds, "Stop after S seconds (0 to 604800, a week)");
  cli.add_option("--script", cfg.script, "Drive the run with an automation script")->check(CLI::ExistingFile);
  cli.add_option("--trace", cfg.trace, "Write one JSON line per event to FILE");
  cli.add_option("--screenshot", cfg.screenshot, "Save a screenshot (PNG) when the run ends");
  cli.add_option("--prefs-dir", cfg.prefs_dir, "Folder of the saved preferences (also STREETHEAT_PREFS_DIR)");
  cli.add_option("--assets", cfg.assets_dir,
                 "Folder of scenes and templates, or an asset archive (tools/pack_assets)")
      ->check(CLI::ExistingPath);
  cli.add_flag("--fullscreen", fullscreen, "Full screen for this run");
  cli.add_flag("--windowed", windowed, "Windowed for this run");
  cli.add_option("--resolution", resolution, "Render resolution WxH for this run");
  cli.add_option("--display", display, "Display size WxH a headless run pretends (default 1920x1080)");
  cli.add_option("--language", cfg.language, "System language to pretend (e.g. Portuguese)");
  cli.add_option("--scene", cfg.first_scene, "Start in this scene instead of the boot scene");
  cli.add_option("--frame-time", frame_time,
                 "Seconds per frame, 0.001 to 1, fixed, also with a window (repeatable captures); "
                 "headless runs use 1/60 unless given");
  std::string ads_config;
  cli.add_option("--ads-config", ads_config,
                 "Settings of the advertising, analytics and app platform services "
                 "(also STREETHEAT_ADS_CONFIG)")
      ->check(CLI::ExistingFile);
  std::string msaa;
  cli.add_option("--msaa", msaa, "Multisampling of the 3D view: 0 (off), 2 or 4 (default; also STREETHEAT_MSAA)")
      ->check(CLI::IsMember({"0", "2", "4"}));

  cli.add_flag("--gles", cfg.gles, "Render through an OpenGL ES 3.0 context, as on a phone");
  cli.add_flag("--mobile", cfg.mobile,
               "Play as on a phone: on-screen touch controls, the mouse acts as one finger");
  std::string fps;
  cli.add_option("--fps", fps,
                 "Frame-rate cap: 60 (default), 30 (saves battery), or 0 (none; also STREETHEAT_FPS)")
      ->check(CLI::IsMember({"0", "30", "60"}));

  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    exit_code = cli.exit(e);
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    // CLI11 has its own codes for different errors; whatever is not 0 becomes 2, the same code
    // refuse() sets below.
    exit_code = cli.exit(e) == 0 ? 0 : 2;
    return std::nullopt;
  }
  // The services read their settings when the world is made, after parsing.
  if (!ads_config.empty()) ::setenv("STREETHEAT_ADS_CONFIG", ads_config.c_str(), 1);
  // The last argument lets the option replace a value already in the environment; without the
  // option the variable stays as it was.
  if (!msaa.empty()) ::setenv("STREETHEAT_MSAA", msaa.c_str(), 1);
  // Tested after the parse but before the value checks: an unknown option beside --version still
  // fails, while "--version --frames abc" prints the version.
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
  if (fps.empty())
    if (const char* env = std::getenv("STREETHEAT_FPS"); env && *env) fps = env;
  if (!fps.empty()) {
    // The IsMember check covers the option alone, so a value from the environment is tested here,
    // and stoi below meets nothing but these three words.
    if (fps != "0" && fps != "30" && fps != "60")
      return refuse("STREETHEAT_FPS: expected 0, 30 or 60, got '" + fps + "'");
    cfg.frame_rate = std::stoi(fps);
  }
  if (fullscreen && windowed) return refuse("--fullscreen and --windowed exclude each other");
  // With neither flag the optional stays empty, and runApp then follows the fullscreen setting the
  // game asks for.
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
  if (!seed.empty()) {
    const auto v = wholeNumber(seed, UINT64_MAX);
    if (!v) return refuse("--seed: expected a whole number from 0 to 18446744073709551615, got '" + seed + "'");
    cfg.seed = *v;
  }
  if (!frames.empty()) {
    const auto v = wholeNumber(frames, kMaxFrames);
    if (!v) return refuse("--frames: expected a whole number from 0 to 36288000, got '" + frames + "'");
    // The cast cannot overflow, as kMaxFrames is far below the int64_t limit. A limit of 0 still
    // runs one frame, because runApp compares after the frame is done.
    cfg.frames = int64_t(*v);
  }
  if (!seconds.empty()) {
    const auto v = finiteNumber(seconds);
    if (!v || *v < 0 || *v > kMaxSeconds)
      return refuse("--seconds: expected a number of seconds from 0 to 604800, got '" + seconds + "'");
    cfg.seconds = *v;
  }
  if (!frame_time.empty()) {
    const auto v = finiteNumber(frame_time);
    if (!v || *v < 0.001 || *v > 1.0)
      return refuse("--frame-time: expected seconds from 0.001 to 1, got '" + frame_time + "'");
    cfg.frame_time = float(*v);
    // Makes runApp step by frame_time instead of the clock even with a window, and ask for
    // deterministic loads.
    cfg.fixed_frame_time = true;
  }
  return cfg;
}

}  // namespace engine
