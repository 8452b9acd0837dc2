#pragma once
// Articulated low-poly people: one object per body part, each with its own
// MeshRenderer, pivoted at its joint so animation turns parts by their local
// rotation. Part names (the animation module and ragdolls look them up):
//
//   <root> (feet on its origin, facing +z)
//     Hips
//       Spine
//         Head
//         UpperArm_L  LowerArm_L  Hand_L     (left is -x)
//         UpperArm_R  LowerArm_R  Hand_R
//       UpperLeg_L  LowerLeg_L  Foot_L
//       UpperLeg_R  LowerLeg_R  Foot_R
//
// Parts share the "person_*" meshes, so a crowd draws in a handful of calls.
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class World;
class Object;

struct PersonLook {
  Color skin{0.87f, 0.69f, 0.55f};
  Color hair{0.15f, 0.10f, 0.07f};
  Color shirt{0.2f, 0.45f, 0.75f};
  Color trousers{0.18f, 0.2f, 0.28f};
  Color shoes{0.1f, 0.09f, 0.09f};
  float height = 1.8f;  // m
  float build = 1.0f;   // width factor
};

// A varied but deterministic look for crowd member `index`.
PersonLook personLookFor(uint32_t index);
// The names of every part, parents before children.
const std::vector<std::string>& personPartNames();

Object* buildPerson(World& world, const PersonLook& look, Object* parent = nullptr,
                    std::string root_name = "Person");
void buildPersonParts(World& world, Object& root, const PersonLook& look);

}  // namespace engine
