#pragma once
// Writes a clip in the clip file form the animation library reads
// (engine/anim/anim_library.h): rotations as quaternions [x, y, z, w]
// relative to the rest rotation, positions in metres, one track a line so a
// change to one bone reads as a change to one line.
#include <string>

#include "engine/anim/clip.h"

namespace engine::anim::clips {

std::string clipToJson(const Clip& clip);

}  // namespace engine::anim::clips
