#pragma once
// What scripts and tests drive when they press an interface element by its
// object name. engine/ui's buttons (and any other pointer-driven element)
// implement it; the pointer events they get from real touches go through the
// same methods.
namespace engine {

class Pressable {
 public:
  virtual ~Pressable() = default;
  virtual void pointerEnter() = 0;  // a finger or the mouse slid onto it
  virtual void pointerExit() = 0;
  virtual void pointerDown() = 0;
  virtual void pointerUp() = 0;     // released over the element: a click
  virtual bool interactable() const { return true; }
};

}  // namespace engine
