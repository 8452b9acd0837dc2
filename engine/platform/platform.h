#pragma once
// engine/platform: the seam between the engine and the machine. A window with
// a GL context, input events, the display, the life cycle (background,
// foreground, quit) and the loss of the GL context; or nothing at all
// (headless). The main loop asks it for events each frame and hands it the
// finished frame; the modules above (render, ui) ask it for sizes.
//
// Implementations: SdlPlatform (sdl_platform.h) and HeadlessPlatform
// (headless_platform.h). Nothing above this layer needs to know which one
// it has.
#include <functional>
#include <utility>

#include "engine/core/application.h"

namespace engine {

class World;

class Platform {
 public:
  virtual ~Platform() = default;
  // No window, no GL context, no sound device.
  virtual bool headless() const = 0;
  // Feeds this frame's input into world.input() and handles window, focus and
  // background events (calling world.applicationPause). False once the user
  // closed the window or the OS asked us to quit.
  virtual bool pumpEvents(World& world) = 0;
  // Shows the finished frame (swap buffers); may wait for the frame-rate target.
  virtual void present() {}
  // Window (drawable) size in pixels: what the renderer and the interface
  // draw into and what pointer positions are given in.
  virtual Resolution windowSize() const = 0;
  // The display the window is on (a phone's screen, a desktop's monitor).
  virtual Resolution displaySize() const { return windowSize(); }
  // The size the 3D view renders at before it is scaled to the window;
  // {0, 0}: the window's own.
  virtual Resolution renderResolution() const { return {0, 0}; }
  // Applies a resolution request of the game (render size, fullscreen).
  virtual void applyResolution(Resolution resolution, bool fullscreen) {}
  // Frames per second present() waits for; 0: no wait.
  virtual void setFrameRateTarget(int frames_per_second) {}
  // Seconds since start from a monotonic clock.
  virtual double now() const = 0;
  // Mouse look: hides the pointer and reports only its movement (desktop);
  // the mouse then presses nothing on the interface.
  virtual void capturePointer(bool captured) {}

  // Called on the game thread when the GL context had to be made anew (the
  // GL objects of the old one are gone). One handler: the app sets it once
  // and it tells every module that holds GL objects.
  void setContextLostHandler(std::function<void()> handler) { context_lost_ = std::move(handler); }
  bool hasContextLostHandler() const { return bool(context_lost_); }

 protected:
  void notifyContextLost() {
    if (context_lost_) context_lost_();
  }

 private:
  std::function<void()> context_lost_;
};

}  // namespace engine
