#include "engine/app/app.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>
#include <memory>

#include "engine/app/failure_screen.h"
#include "engine/app/modules.h"
#include "engine/app/script.h"
#include "engine/app/trace_writer.h"
#include "engine/core/asset_archive.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/headless_platform.h"
#include "engine/platform/sdl_platform.h"
#include "engine/ui/font.h"

namespace engine {

std::filesystem::path defaultPrefsDir(const GameInfo& game) {
  char* path = SDL_GetPrefPath(game.org.c_str(), game.name.c_str());
  std::filesystem::path p = path ? path : ".";
  SDL_free(path);
  return p;
}

namespace {

std::unique_ptr<Platform> makePlatform(const AppConfig& cfg, std::string& error) {
  if (cfg.headless) return std::make_unique<HeadlessPlatform>(cfg.display);
  SdlPlatformOptions options;
  options.fullscreen = cfg.fullscreen.value_or(false);
  options.lock_fullscreen = cfg.fullscreen.has_value();
  if (cfg.resolution) options.window = *cfg.resolution;
  options.gles = cfg.gles;
  options.mouse_as_finger = cfg.mobile;
  if (cfg.frame_rate) options.frame_rate = *cfg.frame_rate;
  auto sdl = std::make_unique<SdlPlatform>(options);
  if (!sdl->ok()) {
    error = sdl->error();
    return nullptr;
  }
  return sdl;
}

// True when the window SDL opened can be seen: a video driver that draws
// nowhere ("offscreen", "dummy") stands in when there is no display, and a
// run would play the menus into nothing. Asked for by name in
// SDL_VIDEODRIVER, it is meant, and allowed.
bool hasVisibleDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return false;
  const std::string name = driver;
  if (name != "offscreen" && name != "dummy") return true;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked && name == asked;
}

}  // namespace

int runApp(int argc, char** argv, const GameInfo& game,
           const std::function<void(World&, const AppConfig&)>& setup) {
  int exit_code = 0;
  auto parsed = parseCommandLine(argc, argv, game, exit_code);
  if (!parsed) return exit_code;
  const AppConfig cfg = *parsed;

  std::optional<Script> script;
  if (!cfg.script.empty()) {
    std::string error;
    script = Script::load(cfg.script, error);
    if (!script) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
  }

  std::string error;
  std::unique_ptr<Platform> platform = makePlatform(cfg, error);
  if (!platform) {
    std::fprintf(stderr, "Cannot open the game window: %s\n", error.c_str());
    return 1;
  }
  if (!cfg.headless && !hasVisibleDisplay()) {
    std::fprintf(stderr, "No display to show the game window on: run with --headless to play without one\n");
    return 2;
  }

  WorldOptions options;
  options.assets_dir = cfg.assets_dir;
  // An archive instead of a folder: its files appear below its own path, as
  // a phone's APK serves them; everything else still reaches the disk.
  std::unique_ptr<ArchiveFileSystem> archive;
  if (std::filesystem::is_regular_file(cfg.assets_dir)) {
    archive = ArchiveFileSystem::open(cfg.assets_dir, cfg.assets_dir, FileSystem::real(), error);
    if (!archive) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    options.file_system = archive.get();
  }
  const auto prefs_dir = cfg.prefs_dir.empty() ? defaultPrefsDir(game) : cfg.prefs_dir;
  std::error_code ec;
  std::filesystem::create_directories(prefs_dir, ec);
  options.prefs_file = prefs_dir / "prefs.json";
  options.seed = cfg.seed;
  // Fixed frame steps with a window are meant to repeat as headless runs do.
  options.deterministic_loads = cfg.headless || cfg.fixed_frame_time;
  World world(options);
  // The interface fonts come with the assets when they carry them (a phone
  // has no system fonts to fall back on), from a folder or an archive alike.
  FileSystem& asset_files = options.file_system ? *options.file_system : FileSystem::real();
  ui::Fonts::useFiles(asset_files, cfg.assets_dir / ui::Fonts::kAssetRegular,
                      cfg.assets_dir / ui::Fonts::kAssetBold);

  Application& app = world.app();
  app.setDisplay(cfg.headless ? cfg.display : platform->displaySize());
  app.setSystemLanguage(cfg.language.empty() ? SdlPlatform::systemLanguage() : cfg.language);
  app.setMobile(cfg.mobile);
  Platform* plat = platform.get();
  TraceWriter* trace_ptr = nullptr;
  app.on_resolution_change = [plat, &cfg, &trace_ptr](Resolution r, bool fullscreen) {
    // --resolution / --fullscreen / --windowed override the game for this run.
    const Resolution applied = cfg.resolution.value_or(r);
    const bool full = cfg.fullscreen.value_or(fullscreen);
    plat->applyResolution(applied, full);
    if (trace_ptr)
      trace_ptr->event("resolution", {{"width", applied.width}, {"height", applied.height},
                                      {"fullscreen", full}});
  };

  std::unique_ptr<TraceWriter> trace;
  if (!cfg.trace.empty()) {
    trace = std::make_unique<TraceWriter>(world, cfg.trace);
    if (!trace->ok()) {
      std::fprintf(stderr, "Cannot write the trace file %s\n", cfg.trace.string().c_str());
      return 2;
    }
    world.setTrace(trace.get());
    trace_ptr = trace.get();
  }

  app.on_pointer_capture = [plat](bool captured) { plat->capturePointer(captured); };
  app.on_target_frame_rate = [plat, &cfg](int fps) {
    // --fps (or STREETHEAT_FPS) decides for the whole run.
    if (fps > 0 && !cfg.frame_rate) plat->setFrameRateTarget(fps);
  };
  installModules(world, *plat);
  if (setup) setup(world, cfg);

  if (!world.loadSceneNow(cfg.first_scene)) {
    std::fprintf(stderr, "The first scene '%s' could not be loaded (see the log above)\n",
                 cfg.first_scene.c_str());
    world.setTrace(nullptr);
    return 1;
  }

  ScriptHost host{app.screenshot, trace.get()};
  int64_t frames = 0;
  double last = plat->now();
  bool failed = false;
  bool failure_shown = false;
  for (;;) {
    world.input().beginFrame();
    if (!plat->pumpEvents(world)) break;
    Script::State state = Script::State::Running;
    if (script) {
      host.screenshot = app.screenshot;
      state = script->beforeFrame(world, host);
      if (state == Script::State::Failed) {
        Log::error(script->failure());
        std::fprintf(stderr, "%s\n", script->failure().c_str());
        failed = true;
        break;
      }
    }
    const double now = plat->now();
    const float dt = cfg.headless || cfg.fixed_frame_time ? cfg.frame_time : float(now - last);
    last = now;
    // Frames go on while the app counts as in the background: the pause
    // callbacks have run and the sound is muted, and what covers the game
    // (a full-screen advertisement) needs its interface time to pass.
    world.frame(dt);
    if (trace) trace->endFrame();
    plat->present();
    ++frames;
    if (!world.sceneLoadFailure().empty() && !failure_shown) {
      // The scene the game asked for cannot be opened: the flow cannot go
      // on (the player would wait on the old screen forever). A player is
      // told so and closes the game; automated runs stop at once.
      Log::error("The game cannot go on: " + world.sceneLoadFailure());
      failed = true;
      const bool player_watching = !cfg.headless && !script;
      if (!player_watching || !showFailureScreen(world)) break;
      failure_shown = true;
    }
    if (app.quitRequested()) break;
    if (cfg.frames && frames >= *cfg.frames) break;
    if (cfg.seconds && world.time().unscaledTime + 1e-9 >= *cfg.seconds) break;
    if (script && state == Script::State::Done && !cfg.frames && !cfg.seconds) break;
  }

  if (!cfg.screenshot.empty()) {
    std::string shot_error;
    if (!app.screenshot) {
      std::fprintf(stderr, "--screenshot needs the window (this run has no renderer)\n");
      failed = true;
    } else if (!app.screenshot(cfg.screenshot, &shot_error)) {
      std::fprintf(stderr, "Screenshot failed: %s\n", shot_error.c_str());
      failed = true;
    }
  }
  world.shutdown();
  plat->setContextLostHandler({});
  world.setTrace(nullptr);
  trace_ptr = nullptr;
  return failed ? 1 : 0;
}

}  // namespace engine
