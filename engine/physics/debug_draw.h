#pragma once
// Collider outlines as line segments, for the renderer to draw over the
// scene. Off by default; PhysicsWorld::setDebugDraw(true) turns it on.
#include "engine/core/math.h"

namespace engine {

struct DebugLine {
  Vec3 start{0.0f};
  Vec3 end{0.0f};
  Color color;
};

// Colours by what a collider is.
namespace debug_colors {
inline constexpr Color kStatic{0.6f, 0.6f, 0.6f};
inline constexpr Color kDynamic{0.2f, 0.9f, 0.2f};
inline constexpr Color kSleeping{0.1f, 0.4f, 0.1f};
inline constexpr Color kKinematic{0.3f, 0.5f, 1.0f};
inline constexpr Color kTrigger{1.0f, 0.85f, 0.1f};
inline constexpr Color kWheel{1.0f, 0.3f, 0.9f};
inline constexpr Color kContact{1.0f, 0.1f, 0.1f};
}  // namespace debug_colors

}  // namespace engine
