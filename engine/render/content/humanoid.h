#pragma once
// The humanoid rig of every person in the game and the skinned bodies made
// for it.
//
// Skeleton (anim::Skeleton, every humanoid role given; bone names are the
// role names): feet on the origin, facing +z, left is -x. The rest pose is
// standing with the arms hanging at the sides, palms in, and every bone's
// rest rotation is the identity, so a clip key rotating a bone about +x
// swings a hanging limb backwards (-x: forwards; about +z: towards +x),
// whatever the body's size.
//
//   Hips
//     Spine  Chest  UpperChest
//       Neck  Head
//       LeftShoulder  LeftUpperArm  LeftLowerArm  LeftHand     (and Right...)
//     LeftUpperLeg  LeftLowerLeg  LeftFoot  LeftToes           (and Right...)
//
// Bodies are low-poly lofts with smooth weights across the shoulders,
// elbows, wrists, hips and knees; hands, shoes and the head are rigid on
// their bones. Every colour is a region (skin, hair, shirt...) that the
// look fills per person, and the hair styles, the cap and the belt are
// optional parts the look switches on, so one mesh per body serves a crowd.
#include <cstdint>
#include <string>

#include "engine/anim/skeleton.h"
#include "engine/render/skinned_mesh.h"

namespace engine {

struct BodyShape {
  float height = 1.8f;    // m, soles to the top of the head (1.2..2.2)
  float build = 1.0f;     // width of shoulders, waist and limbs (0.75..1.4)
  float hips = 1.0f;      // hip width against the shoulders' (0.8..1.3; wider: a female figure)
  float belly = 0.0f;     // 0..1: a rounder waist
  float chest = 0.0f;     // 0..1: a bust
};

// Optional parts (bit k-1 of a look's part mask shows part k).
enum class PersonPart : uint8_t {
  HairShort = 1,
  HairLong = 2,
  HairBun = 3,
  Cap = 4,        // peaked cap (accent colour), police
  Belt = 5,       // belt with a buckle (accent colour)
  Badge = 6,      // a small badge on the chest (fixed gold)
  Beard = 7,      // hair colour
};
inline constexpr uint32_t partBit(PersonPart p) { return 1u << (uint32_t(p) - 1); }

anim::Skeleton buildHumanoidSkeleton(const BodyShape& shape);
// A body for `skeleton` (one that buildHumanoidSkeleton(shape) made).
SkinnedMesh buildHumanoidMesh(const anim::Skeleton& skeleton, const BodyShape& shape, std::string name);

}  // namespace engine
