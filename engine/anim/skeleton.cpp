/*
 * Keeps a skeleton's bones in a flat list and finds them by name or by humanoid role. Bones are
 * added first, parents before children; roles are then bound to their indices, one at a time or by
 * matching names. Lookups answer kNoBone when nothing fits, and some fall back to a neighbouring
 * role or to the plain name.
 */
#include "engine/anim/skeleton.h"

namespace engine::anim {
namespace {

constexpr const char* kRoleNames[kHumanBoneCount] = {
    "Hips",          "Spine",         "Chest",        "UpperChest",   "Neck",          "Head",
    "LeftShoulder",  "LeftUpperArm",  "LeftLowerArm", "LeftHand",     "RightShoulder", "RightUpperArm",
    "RightLowerArm", "RightHand",     "LeftUpperLeg", "LeftLowerLeg", "LeftFoot",      "LeftToes",
    "RightUpperLeg", "RightLowerLeg", "RightFoot",    "RightToes"};

// The articulated people name their parts "UpperArm_L"; rigs from elsewhere
// often say "L_UpperArm" or "upperarm.l". These are the spellings
// assignRolesByName() knows besides the role name itself.
std::vector<std::string> aliasesOf(HumanBone role) {
  // LeftUpperArm yields itself, then "UpperArm_L", "L_UpperArm" and "UpperArm.l". Roles without a
  // side yield only their own name.
  std::string name = kRoleNames[static_cast<int>(role)];
  std::vector<std::string> out{name};
  for (const char* side : {"Left", "Right"}) {
    const std::string s = side;
    if (name.rfind(s, 0) == 0) {
      const std::string rest = name.substr(s.size());
      const char letter = s[0];
      out.push_back(rest + "_" + letter);
      out.push_back(std::string(1, letter) + "_" + rest);
      out.push_back(rest + "." + static_cast<char>(letter + ('a' - 'A')));
    }
  }
  return out;
}

}  // namespace

const char* humanBoneName(HumanBone role) {
  const int i = static_cast<int>(role);
  return i >= 0 && i < kHumanBoneCount ? kRoleNames[i] : "?";
}

std::optional<HumanBone> humanBoneFromName(std::string_view name) {
  for (int i = 0; i < kHumanBoneCount; ++i)
    if (name == kRoleNames[i]) return static_cast<HumanBone>(i);
  return std::nullopt;
}

int Skeleton::addBone(std::string name, int parent, const Vec3& rest_translation, const Quat& rest_rotation) {
  const int index = boneCount();
  // A parent has to be in the list already; anything else makes the bone a root. This keeps
  // parents at lower indices than their children, which isInSubtree() relies on.
  if (parent < 0 || parent >= index) parent = kNoBone;
  // The first bone of a given name keeps it; a later duplicate is reachable only by index. This
  // must run before `name` is moved from below.
  by_name_.try_emplace(name, index);
  bones_.push_back(Bone{std::move(name), parent, rest_translation, glm::normalize(rest_rotation)});
  return index;
}

void Skeleton::setRole(HumanBone role, int index) {
  const auto r = static_cast<size_t>(role);
  if (r >= roles_.size()) return;
  // An index outside the list clears the role.
  roles_[r] = index >= 0 && index < boneCount() ? index : kNoBone;
}

int Skeleton::assignRolesByName() {
  int found = 0;
  for (int i = 0; i < kHumanBoneCount; ++i) {
    const auto role = static_cast<HumanBone>(i);
    // Spellings are tried in order and the first hit wins. A role with no match keeps whatever
    // binding it had and isn't counted.
    for (const std::string& alias : aliasesOf(role)) {
      const int bone = find(alias);
      if (bone != kNoBone) {
        setRole(role, bone);
        ++found;
        break;
      }
    }
  }
  return found;
}

int Skeleton::find(std::string_view name) const {
  const auto it = by_name_.find(std::string(name));
  return it == by_name_.end() ? kNoBone : it->second;
}

// The result may belong to a neighbouring role: asking for Neck on a rig without one gives the
// Head bone. Use find(role) where only the exact bone will do.
int Skeleton::findNearest(HumanBone role) const {
  using H = HumanBone;
  // At most three steps: UpperChest -> Chest -> Spine.
  for (int guard = 0; guard < 4; ++guard) {
    const int bone = find(role);
    if (bone != kNoBone) return bone;
    switch (role) {
      case H::UpperChest: role = H::Chest; break;
      case H::Chest: role = H::Spine; break;
      case H::Neck: role = H::Head; break;
      case H::LeftShoulder: role = H::LeftUpperArm; break;
      case H::RightShoulder: role = H::RightUpperArm; break;
      case H::LeftToes: role = H::LeftFoot; break;
      case H::RightToes: role = H::RightFoot; break;
      default: return kNoBone;
    }
  }
  return kNoBone;
}

// The role wins over the name: if the Head role is bound to another bone, "Head" returns that one
// even when some bone is literally called "Head".
int Skeleton::findByRoleOrName(std::string_view name) const {
  if (const auto role = humanBoneFromName(name)) {
    const int bone = find(*role);
    if (bone != kNoBone) return bone;
  }
  return find(name);
}

// A bone bound to several roles reports the first in enum order. The kNoBone test stops unbound
// roles from matching.
std::optional<HumanBone> Skeleton::roleOf(int index) const {
  for (int i = 0; i < kHumanBoneCount; ++i)
    if (roles_[static_cast<size_t>(i)] == index && index != kNoBone) return static_cast<HumanBone>(i);
  return std::nullopt;
}

// A bone counts as inside its own subtree. If bone 3 hangs from 0, asking about ancestor 2 steps
// from 3 to 0 and stops there, since 0 is below 2.
bool Skeleton::isInSubtree(int index, int ancestor) const {
  if (ancestor < 0) return false;
  // Parents come before children, so the walk up ends below `ancestor` early.
  while (index >= ancestor && index != kNoBone) {
    if (index == ancestor) return true;
    index = bones_[static_cast<size_t>(index)].parent;
  }
  return false;
}

}  // namespace engine::anim
