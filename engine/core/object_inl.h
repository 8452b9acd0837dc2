/*
 * Attaches new components to an object and looks them up by type. Lookups test with dynamic_cast,
 * so asking for a base type also finds derived ones, and they pass over components pending
 * destruction. The hierarchy versions repeat the lookup down children_ or up parent_.
 */
#pragma once
// Template members of Object (included at the end of object.h).
#include "engine/core/behaviour.h"

namespace engine {

template <class T, class... Args>
T* Object::addComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Behaviour, T>, "components derive from Behaviour");
  auto b = std::make_unique<T>(std::forward<Args>(args)...);
  // Taken before the move, which leaves b null.
  T* raw = b.get();
  attach(std::move(b), std::type_index(typeid(T)), detail::phaseMask<T>());
  return raw;
}

template <class T>
T* Object::getComponent() const {
  for (const auto& c : components_)
    if (!c->destroy_pending_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Object::getComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (!c->destroy_pending_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
void Object::collectInChildren(std::vector<T*>& out, bool include_inactive) const {
  // An inactive object ends the descent here, so nothing below it is collected either.
  if (!include_inactive && !active_in_hierarchy_) return;
  for (const auto& c : components_)
    if (!c->destroy_pending_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  for (Object* child : children_) child->collectInChildren(out, include_inactive);
}

template <class T>
T* Object::getComponentInChildren(bool include_inactive) const {
  if (!include_inactive && !active_in_hierarchy_) return nullptr;
  // Depth first: the object's own components win, then each child's whole subtree is searched
  // before the next child.
  if (T* t = getComponent<T>()) return t;
  for (Object* child : children_)
    if (T* t = child->getComponentInChildren<T>(include_inactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Object::getComponentsInChildren(bool include_inactive) const {
  std::vector<T*> out;
  collectInChildren(out, include_inactive);
  return out;
}

template <class T>
T* Object::getComponentInParent() const {
  // Starts at the object itself and ignores active state on the way up.
  for (const Object* o = this; o; o = o->parent_)
    if (T* t = o->getComponent<T>()) return t;
  return nullptr;
}

}  // namespace engine
