#pragma once
// Frame pacing for the window: after each presented frame, how long to sleep
// so frames start on a steady grid of 1/fps seconds. The grid is absolute
// (the next start is the last one plus a period, not "now" plus a period), so
// short sleeps and timer rounding do not add up into a slower rate; after a
// stall of more than a few periods (a scene load, a debugger) the grid
// restarts at the present time instead of racing to catch up. The caller
// sleeps (SDL_Delay): nothing here spins.
namespace engine {

class FramePacer {
 public:
  // frames_per_second <= 0: no cap, every wait is 0.
  void setRate(int frames_per_second) { fps_ = frames_per_second; }
  int rate() const { return fps_; }

  // Seconds to sleep now, `now` in seconds of a steady clock, right after a
  // frame was presented.
  double waitAfterFrame(double now) {
    if (fps_ <= 0) {
      next_ = 0.0;
      return 0.0;
    }
    const double period = 1.0 / fps_;
    if (next_ <= 0.0 || now - next_ > period * kStallPeriods) next_ = now;  // first frame, or after a stall
    next_ += period;
    const double wait = next_ - now;
    return wait > 0.0 ? wait : 0.0;
  }

 private:
  static constexpr double kStallPeriods = 4.0;
  int fps_ = 60;
  double next_ = 0.0;  // when the next frame may start; 0: not yet known
};

}  // namespace engine
