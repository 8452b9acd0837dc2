// The frame cap's schedule, on a made-up clock: frames start on a grid of
// 1/fps seconds whatever each frame cost, a stall restarts the grid, and no
// cap means no wait.
#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/frame_pacer.h"

namespace engine {
namespace {

// Runs frames that each take `work` seconds and sleeps what the pacer says;
// returns the start time of every frame.
std::vector<double> frameStarts(int fps, const std::vector<double>& work) {
  FramePacer pacer;
  pacer.setRate(fps);
  std::vector<double> starts;
  double t = 10.0;
  for (double w : work) {
    starts.push_back(t);
    t += w;
    t += pacer.waitAfterFrame(t);
  }
  return starts;
}

TEST(FramePacer, FramesStartOnTheGridOfTheCap) {
  struct Case {
    int fps;
    double work;  // seconds each frame takes before it is presented
  };
  for (const Case c : {Case{60, 0.002}, Case{60, 0.015}, Case{30, 0.004}, Case{30, 0.030}}) {
    const std::vector<double> starts = frameStarts(c.fps, std::vector<double>(20, c.work));
    // The grid starts when the first frame is presented.
    EXPECT_NEAR(starts[1] - starts[0], c.work + 1.0 / c.fps, 1e-9);
    for (size_t i = 2; i < starts.size(); ++i)
      EXPECT_NEAR(starts[i] - starts[1], double(i - 1) / c.fps, 1e-9) << c.fps << " fps, frame " << i;
  }
}

TEST(FramePacer, ASlowFrameIsMadeUpWithoutDriftAndAStallRestartsTheGrid) {
  // One frame of 25 ms at 60 fps: the next starts at once, and the one after
  // is back on the grid (1/60 steps from the grid's start).
  const std::vector<double> late = frameStarts(60, {0.001, 0.025, 0.001, 0.001});
  EXPECT_NEAR(late[2] - late[1], 0.025, 1e-9) << "no wait after the late frame";
  EXPECT_NEAR(late[3] - late[1], 2.0 / 60.0, 1e-9) << "back on the grid";
  // A stall of half a second (more than 4 periods): no burst of unpaced
  // frames to catch up; pacing goes on from the stall's end.
  const std::vector<double> stall = frameStarts(60, {0.001, 0.5, 0.001, 0.001});
  EXPECT_NEAR(stall[3] - stall[2], 1.0 / 60.0, 1e-9);
}

TEST(FramePacer, NoCapNeverWaitsAndTheRateCanChange) {
  FramePacer pacer;
  pacer.setRate(0);
  for (double t : {1.0, 1.001, 1.002}) EXPECT_EQ(pacer.waitAfterFrame(t), 0.0);
  pacer.setRate(30);
  EXPECT_NEAR(pacer.waitAfterFrame(2.0), 1.0 / 30.0, 1e-9);
  pacer.setRate(60);
  EXPECT_NEAR(pacer.waitAfterFrame(2.0 + 1.0 / 30.0), 1.0 / 60.0, 1e-9);
}

}  // namespace
}  // namespace engine
