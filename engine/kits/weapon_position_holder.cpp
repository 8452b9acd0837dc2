/*
 * Keeps a numbered list of objects with the local pose each had when the list was taken. Kicks
 * push an entry away from that pose, and repeated calls to returnToRest() blend it back, always
 * aiming at the stored pose.
 */
#include "engine/kits/weapon_position_holder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"

namespace engine {

ENGINE_REGISTER(WeaponPositionHolder) { t.field("positions", &WeaponPositionHolder::positions); }

void WeaponPositionHolder::storeRestPoses() {
  entries_.clear();
  auto add = [this](Object* o) {
    Entry e;
    e.object = o;
    // A null object still gets an entry, with the identity pose.
    if (o) e.rest = RestPose{o->localPosition(), o->localRotation()};
    entries_.push_back(e);
  };
  if (positions.empty()) {
    for (Object* child : object().children()) add(child);
  } else {
    // A dead reference keeps its number (the numbers after it stay right)
    // and is skipped by every call.
    for (const ObjectRef& ref : positions) add(ref.get());
  }
}

Object* WeaponPositionHolder::entry(int number) const {
  if (number < 0 || number >= count()) return nullptr;
  return entries_[size_t(number)].object.get();
}

WeaponPositionHolder::RestPose WeaponPositionHolder::restPose(int number) const {
  if (number < 0 || number >= count()) return {};
  return entries_[size_t(number)].rest;
}

void WeaponPositionHolder::kick(int number, float distance, float degrees) {
  Object* o = entry(number);
  if (!o || !std::isfinite(distance) || !std::isfinite(degrees)) return;
  // The step back comes before the turn, which would otherwise change the forward axis it follows.
  o->setPosition(o->position() - o->forward() * distance);
  o->setLocalRotation(o->localRotation() * glm::angleAxis(glm::radians(-degrees), kUp));
}

void WeaponPositionHolder::returnToRest(int number, float factor) {
  Object* o = entry(number);
  if (!o || !std::isfinite(factor)) return;
  // A factor of 0.25 leaves three quarters of the offset, so repeated calls close in on rest; 1
  // lands on it.
  const float f = std::clamp(factor, 0.0f, 1.0f);
  const RestPose& rest = entries_[size_t(number)].rest;
  o->setLocalPosition(glm::mix(o->localPosition(), rest.local_position, f));
  o->setLocalRotation(glm::slerp(o->localRotation(), rest.local_rotation, f));
}

}  // namespace engine
