#pragma once
// The window platform: an SDL2 window with a GL 3.3 core context (GLES 3.0
// on Android or on request), landscape, resizable, with a fullscreen toggle
// (F11 or applyResolution) and a frame-rate target. pumpEvents() turns SDL
// events into world.input():
//   keys            engine::Key (F11 also toggles fullscreen)
//   mouse           position and buttons; the left button held is pointer
//                   kMousePointer (Began / Moved / Ended); with
//                   mouse_as_finger, a touch instead (see the option)
//   touches         pointers 0, 1, 2... in the order fingers came down; SDL
//                   makes no mouse events from them (hint set)
//   accelerometer   SDL sensor API, in g, in the landscape axes of Input
//   gamepads        SDL_GameController, hot-plugged; sticks and triggers to
//                   the gamepad axes (stick up is +1), d-pad to the arrow
//                   keys, A to Enter, B and Start to Escape
// Focus loss, minimising and going to the background pause the world
// (world.applicationPause(true)) and release every held input; coming back
// resumes it.
//
// Positions are drawable pixels (what the renderer and the interface use),
// origin top left.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/math.h"
#include "engine/platform/frame_pacer.h"
#include "engine/platform/platform.h"

struct SDL_Window;
typedef void* SDL_GLContext;
typedef struct _SDL_GameController SDL_GameController;
typedef struct _SDL_Sensor SDL_Sensor;
struct SDL_Cursor;
union SDL_Event;

namespace engine {

// The landscape rotation of a phone, from portrait: right edge up (SDL's
// LANDSCAPE) or left edge up (LANDSCAPE_FLIPPED).
enum class LandscapeRotation : uint8_t { Unknown, RightEdgeUp, LeftEdgeUp };

// Gravity in g from the accelerometer's portrait axes (x right, y up, z out
// of a phone held upright) to Input's landscape axes. `display` is what the
// display reports; when it says nothing (Unknown) the rotation is read from
// the edge gravity pulls down (the portrait x axis is the vertical one in
// landscape) and kept in `guess` until gravity clearly pulls the other way,
// so a phone near flat does not swap its steering from frame to frame.
Vec3 landscapeGravity(Vec3 portrait, LandscapeRotation display, LandscapeRotation& guess);

struct SdlPlatformOptions {
  std::string title = "Street Heat";
  Resolution window{1344, 756};  // initial window size (points)
  bool fullscreen = false;       // start in (desktop) fullscreen
  bool lock_fullscreen = false;  // the command line chose: applyResolution keeps `fullscreen`
  bool hidden = false;           // no visible window: off-screen runs and tests
  bool vsync = true;
  int frame_rate = 60;           // frames per second present() waits for; 0: no wait
  bool gles = false;             // GLES 3.0 context (always on Android)
  // --mobile: the mouse stands in for one finger. The left button down, its
  // moves and its release are touch pointer events (a pointer id as fingers
  // get); no mouse position, buttons or wheel reach the game, so nothing
  // hovers and nothing needs a right click, as on a phone.
  bool mouse_as_finger = false;
};

class SdlPlatform : public Platform {
 public:
  explicit SdlPlatform(SdlPlatformOptions options = {});
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  // False when the window or the GL context could not be made (see error()).
  bool ok() const { return context_ != nullptr; }
  const std::string& error() const { return error_; }

  // --- Platform --------------------------------------------------------------
  bool headless() const override { return false; }
  bool pumpEvents(World& world) override;
  void present() override;
  Resolution windowSize() const override { return drawableSize(); }
  Resolution displaySize() const override;
  Resolution renderResolution() const override { return render_resolution_; }
  // Sets the resolution the 3D view renders at (scaled to the window) and the
  // fullscreen state (unless the command line locked it).
  void applyResolution(Resolution resolution, bool fullscreen) override;
  void setFrameRateTarget(int frames_per_second) override { options_.frame_rate = frames_per_second; }
  double now() const override;
  void capturePointer(bool captured) override;

  // --- window -----------------------------------------------------------------
  Resolution drawableSize() const;
  // Desktop fullscreen on the window's display, or back to the window's
  // earlier place and size.
  void setFullscreen(bool fullscreen);
  bool fullscreen() const { return fullscreen_; }
  int frameRateTarget() const { return options_.frame_rate; }
  const SdlPlatformOptions& options() const { return options_; }
  SDL_Window* window() const { return window_; }
  bool gles() const { return gles_; }

  // Destroys and recreates the GL context, as Android may do behind our
  // back, and calls the context-lost handler. Also the test of the rebuild
  // path.
  bool recreateContext();

  // English name of the user's first preferred language ("Portuguese").
  static std::string systemLanguage();

  // Maps one SDL event into the world (pumpEvents calls it; tests feed
  // synthetic events through it). False on a quit request.
  bool handleEvent(World& world, const SDL_Event& event);

 private:
  bool createContext();
  void setPaused(World& world, bool paused);
  int pointerIdForFinger(int64_t finger);
  Vec2 toDrawable(float window_x, float window_y) const;
  void openGamepad(int device_index);
  void coverDisplay();
  void restoreWindowed();
  void useFingertipCursor();

  SdlPlatformOptions options_;
  std::string error_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool gles_ = false;
  bool pointer_captured_ = false;
  bool fullscreen_ = false;
  // Where leaving fullscreen puts the window back (points; SDL_WINDOWPOS_*
  // values allowed).
  int windowed_x_ = 0, windowed_y_ = 0;
  Resolution windowed_size_{1344, 756};
  Resolution render_resolution_{0, 0};
  std::unordered_map<int, SDL_GameController*> gamepads_;  // by joystick instance id
  SDL_Sensor* accelerometer_ = nullptr;
  LandscapeRotation rotation_guess_ = LandscapeRotation::Unknown;
  SDL_Cursor* finger_cursor_ = nullptr;  // --mobile
  std::unordered_map<int64_t, int> finger_ids_;
  std::array<bool, 3> mouse_buttons_{};
  bool paused_ = false;
  std::atomic<bool> background_requested_{false};
  FramePacer pacer_;
  uint64_t perf_start_ = 0;
};

}  // namespace engine
