#pragma once
// The engine systems of one world (physics, rendering, audio, interface...),
// in the order they were added, which is the order their hooks run in
// (engine/core/system.h). Found by their exact type.
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/system.h"

namespace engine {

class SystemSet {
 public:
  template <class T>
  T* get() const {
    auto it = by_type_.find(std::type_index(typeid(T)));
    return it == by_type_.end() ? nullptr : static_cast<T*>(it->second);
  }
  template <class T, class... Args>
  T& add(Args&&... args) {
    auto sys = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *sys;
    by_type_[std::type_index(typeid(T))] = sys.get();
    systems_.push_back(std::move(sys));
    return ref;
  }
  const std::vector<std::unique_ptr<System>>& all() const { return systems_; }
  void clear() {
    by_type_.clear();
    systems_.clear();
  }

 private:
  std::vector<std::unique_ptr<System>> systems_;
  std::unordered_map<std::type_index, System*> by_type_;
};

}  // namespace engine
