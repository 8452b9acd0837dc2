#pragma once
// Shared colours of the procedural content, so every model agrees on what
// glass, tyres and chrome look like.
#include "engine/core/math.h"

namespace engine::palette {

inline constexpr Color kGlass{0.17f, 0.23f, 0.31f};
inline constexpr Color kTyre{0.07f, 0.07f, 0.08f};
inline constexpr Color kRim{0.42f, 0.44f, 0.47f};
inline constexpr Color kChrome{0.80f, 0.82f, 0.86f};
inline constexpr Color kBlackTrim{0.09f, 0.09f, 0.10f};
inline constexpr Color kGrille{0.13f, 0.13f, 0.14f};
inline constexpr Color kHeadlight{1.00f, 0.96f, 0.82f};
inline constexpr Color kTaillight{0.95f, 0.08f, 0.06f};
inline constexpr Color kIndicator{1.00f, 0.55f, 0.05f};
inline constexpr Color kDarkMetal{0.18f, 0.19f, 0.21f};
inline constexpr Color kLampPost{0.22f, 0.24f, 0.26f};
inline constexpr Color kLampLight{1.00f, 0.88f, 0.62f};
inline constexpr Color kBark{0.36f, 0.24f, 0.15f};
inline constexpr Color kLeaves{0.30f, 0.55f, 0.22f};
inline constexpr Color kRotor{0.12f, 0.12f, 0.13f};
inline constexpr Color kSeat{0.10f, 0.08f, 0.08f};

}  // namespace engine::palette
