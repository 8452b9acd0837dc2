/*
 * Generates a clip from each gait's settings, then moves the finished action clips in after them.
 */
#include "engine/anim/clips/clip_set.h"

namespace engine::anim::clips {

std::vector<Clip> buildClipSet() {
  std::vector<Clip> out;
  for (const GaitSettings& g : gaitSettings()) out.push_back(makeGait(g));
  for (Clip& c : actionClips()) out.push_back(std::move(c));
  return out;
}

}  // namespace engine::anim::clips
