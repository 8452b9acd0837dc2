#pragma once
// The seam between the main loop and the machine: a window with a GL context
// and SDL events, or nothing at all (headless). The main loop asks it for
// events each frame and hands it the finished frame.
#include <filesystem>
#include <string>

#include "engine/core/application.h"

namespace engine {

class World;

class Platform {
 public:
  virtual ~Platform() = default;
  virtual bool headless() const = 0;
  // Feeds this frame's input into world.input() and handles window, focus and
  // background events (calling world.applicationPause). False once the user
  // closed the window or the OS asked us to quit.
  virtual bool pumpEvents(World& world) = 0;
  // Shows the finished frame (swap buffers); may wait for the frame-rate target.
  virtual void present() {}
  // Window (drawable) size in pixels.
  virtual Resolution windowSize() const = 0;
  // The display the window is on (a phone's screen, a desktop's monitor).
  virtual Resolution displaySize() const { return windowSize(); }
  // Applies a resolution request of the game (render size, fullscreen).
  virtual void applyResolution(Resolution resolution, bool fullscreen) {}
  // Seconds since start from a monotonic clock.
  virtual double now() const = 0;
};

}  // namespace engine
