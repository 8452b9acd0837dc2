#pragma once
// What the renderer keeps for skinned meshes between preparing a frame and
// drawing it: the frame's palette rows, each camera's view and shadow-caster
// passes, and the GL side.
#include <vector>

#include "engine/render/gl/skinned_draw.h"
#include "engine/render/skinned_queue.h"

namespace engine {

struct SkinnedPasses {
  SkinnedFrame frame;
  std::vector<PreparedSkinned> views;    // by camera, in drawing order
  std::vector<PreparedSkinned> casters;  // empty for a view without shadows
  gl::SkinnedDraw draw;
};

}  // namespace engine
