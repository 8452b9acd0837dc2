#pragma once
// The weapon pivot's list of hand positions: one transform per hand position
// number (a pistol sits on 0, a rifle on 1...), each with the local position
// and rotation it had when the holder was created. A shot kicks the entry
// back (recoil), and every frame the weapon brings it home to that stored
// local pose, so the kick never drifts.
//
// The entries are the objects listed in `positions`, in that order; with an
// empty list, this object's direct children in order (inactive ones too).
// The rest poses are taken once, on creation; storeRestPoses() takes them
// again (after scene data moved the entries on purpose).
//
// Scene data:
//   {"type": "WeaponPositionHolder", "positions": ["Pivot/Pistol", "Pivot/Rifle"]}
//   {"type": "WeaponPositionHolder"}                  the children, in order
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace engine {

class WeaponPositionHolder : public Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  std::vector<ObjectRef> positions;  // hand positions by number; empty = children

  struct RestPose {
    Vec3 local_position{0.0f};  // units, in the entry's parent
    Quat local_rotation{1, 0, 0, 0};
  };

  void onCreate() override { storeRestPoses(); }
  void storeRestPoses();

  // Number of hand positions, and the entry of a number: null when the
  // number is no index of the list or its object is gone.
  int count() const { return int(entries_.size()); }
  Object* entry(int number) const;
  // The stored rest pose of an entry; the identity pose for a bad number.
  RestPose restPose(int number) const;

  // Moves the entry `distance` units back along its own forward axis and
  // turns it by -`degrees` about its own vertical axis (a shot's kick).
  void kick(int number, float distance, float degrees);
  // Moves the entry towards its rest pose by `factor` of the way (clamped
  // to 0..1; 1 puts it there): 20 x frame time brings a kick home in about
  // a quarter of a second.
  void returnToRest(int number, float factor);

 private:
  struct Entry {
    ObjectRef object;
    RestPose rest;
  };
  std::vector<Entry> entries_;
};

}  // namespace engine
