#pragma once
// A skeleton: bones in an array, parents before children, each with its rest
// pose relative to its parent (metres, rotations as quaternions). Humanoid
// rigs also name which bone plays which role (hips, left foot...), so clips
// and IK written for "a person" find their bones on every rig built that way,
// whatever the bones are called.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

namespace engine::anim {

inline constexpr int kNoBone = -1;

// Humanoid roles. Left is the character's own left (-x, the rig faces +z).
enum class HumanBone : uint8_t {
  Hips,
  Spine,
  Chest,
  UpperChest,
  Neck,
  Head,
  LeftShoulder,
  LeftUpperArm,
  LeftLowerArm,
  LeftHand,
  RightShoulder,
  RightUpperArm,
  RightLowerArm,
  RightHand,
  LeftUpperLeg,
  LeftLowerLeg,
  LeftFoot,
  LeftToes,
  RightUpperLeg,
  RightLowerLeg,
  RightFoot,
  RightToes,
  Count
};
inline constexpr int kHumanBoneCount = static_cast<int>(HumanBone::Count);

// "LeftUpperArm" for HumanBone::LeftUpperArm: the names clips and scene data use.
const char* humanBoneName(HumanBone role);
std::optional<HumanBone> humanBoneFromName(std::string_view name);

struct Bone {
  std::string name;
  int parent = kNoBone;                // index of the parent bone, kNoBone for a root
  Vec3 rest_translation{0.0f};         // m, in the parent's space
  Quat rest_rotation{1, 0, 0, 0};      // in the parent's space
};

class Skeleton {
 public:
  // Appends a bone and returns its index. The parent must already be there
  // (parents before children is what lets every pass walk the array once);
  // a parent out of range makes the bone a root. A name already used is kept
  // but find() returns the first bone of that name.
  int addBone(std::string name, int parent, const Vec3& rest_translation = Vec3(0.0f),
              const Quat& rest_rotation = Quat(1, 0, 0, 0));
  // Gives `role` to bone `index` (an index out of range clears the role).
  void setRole(HumanBone role, int index);
  // Gives every role whose name (or one of the usual aliases, see skeleton.cpp)
  // is a bone name to that bone; returns how many roles were found.
  int assignRolesByName();

  int boneCount() const { return static_cast<int>(bones_.size()); }
  const Bone& bone(int index) const { return bones_[static_cast<size_t>(index)]; }
  const std::vector<Bone>& bones() const { return bones_; }
  int parent(int index) const { return bones_[static_cast<size_t>(index)].parent; }

  // kNoBone when absent.
  int find(std::string_view name) const;
  int find(HumanBone role) const { return roles_[static_cast<size_t>(role)]; }
  // The bone of `role`, or for the roles a simple rig may leave out (chest,
  // upper chest, neck, shoulders, toes) the nearest role it has in their
  // place: UpperChest -> Chest -> Spine, Neck -> Head, LeftShoulder ->
  // LeftUpperArm, LeftToes -> LeftFoot. kNoBone when there is none.
  int findNearest(HumanBone role) const;
  // A role name ("LeftFoot") first, then a bone name: how clips and masks
  // name their bones.
  int findByRoleOrName(std::string_view name) const;
  std::optional<HumanBone> roleOf(int index) const;

  // True when `index` is `ancestor` or lies below it.
  bool isInSubtree(int index, int ancestor) const;

 private:
  std::vector<Bone> bones_;
  std::unordered_map<std::string, int> by_name_;
  std::array<int, kHumanBoneCount> roles_ = makeNoRoles();
  static std::array<int, kHumanBoneCount> makeNoRoles() {
    std::array<int, kHumanBoneCount> r{};
    r.fill(kNoBone);
    return r;
  }
};

}  // namespace engine::anim
