#pragma once
// What the game may ask of the application: the screen, quitting, the system
// language, the platform, and whether it is in the background. The app layer
// (window or headless) implements the screen changes; the rest is state.
#include <filesystem>
#include <functional>
#include <string>

namespace engine {

struct Resolution {
  int width = 0;
  int height = 0;
  bool operator==(const Resolution&) const = default;
};

class Application {
 public:
  // --- screen -------------------------------------------------------------
  // The display (phone screen or desktop monitor/window) in pixels.
  Resolution display() const { return display_; }
  // The resolution the 3D view renders at; scaled to the window.
  Resolution resolution() const { return resolution_; }
  bool fullscreen() const { return fullscreen_; }
  void setResolution(int width, int height, bool fullscreen);
  int screenWidth() const { return display_.width; }
  int screenHeight() const { return display_.height; }

  // --- process ------------------------------------------------------------
  void quit() { quit_requested_ = true; }
  bool quitRequested() const { return quit_requested_; }
  // English name of the system language ("Portuguese", "English", ...).
  const std::string& systemLanguage() const { return language_; }
  const std::string& platform() const { return platform_; }  // "Android", "Linux"
  bool paused() const { return paused_; }
  // Played as on a phone: the touch controls show, the mouse (where there is
  // one) is a single finger. Always on Android; --mobile on the desktop.
  bool mobile() const { return mobile_ || platform_ == "Android"; }
  // Frames per second the window waits for; 0 keeps the platform's default.
  int targetFrameRate() const { return target_frame_rate_; }
  void setTargetFrameRate(int fps) {
    target_frame_rate_ = fps < 0 ? 0 : fps;
    if (on_target_frame_rate) on_target_frame_rate(target_frame_rate_);
  }

  // Mouse look on desktop: the pointer hidden and held by the window.
  bool pointerCaptured() const { return pointer_captured_; }
  void setPointerCaptured(bool captured) {
    if (captured == pointer_captured_) return;
    pointer_captured_ = captured;
    if (on_pointer_capture) on_pointer_capture(captured);
  }

  // --- set by the app layer -----------------------------------------------
  void setDisplay(Resolution r) { display_ = r; }
  void setSystemLanguage(std::string language) { language_ = std::move(language); }
  void setPlatform(std::string platform) { platform_ = std::move(platform); }
  void setPausedFlag(bool paused) { paused_ = paused; }
  void setMobile(bool mobile) { mobile_ = mobile; }
  // Called when the game changes the resolution (the window applies it).
  std::function<void(Resolution, bool fullscreen)> on_resolution_change;
  // Called when the game captures or frees the pointer (the window applies it).
  std::function<void(bool captured)> on_pointer_capture;
  // Called when the game changes the target frame rate (the window applies it).
  std::function<void(int fps)> on_target_frame_rate;
  // Set by the renderer when there is one: saves the last frame as a PNG.
  std::function<bool(const std::filesystem::path&, std::string* error)> screenshot;

 private:
  Resolution display_{1920, 1080};
  Resolution resolution_{1920, 1080};
  bool fullscreen_ = true;
  bool quit_requested_ = false;
  bool paused_ = false;
  bool mobile_ = false;
  bool pointer_captured_ = false;
  int target_frame_rate_ = 0;
  std::string language_ = "English";
  std::string platform_ = "Linux";
};

}  // namespace engine
