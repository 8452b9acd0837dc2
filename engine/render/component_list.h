#pragma once
// Process-wide lists of enabled render components, kept by the components
// themselves (onEnable / onDisable) so the renderer walks only what is live,
// with O(1) removal. Entries carry their world; a process has one world in
// the game, tests may make several one after another.
#include <cstdint>
#include <vector>

namespace engine {

template <class T>
class ComponentList {
 public:
  static std::vector<T*>& items() {
    static std::vector<T*> list;
    return list;
  }
  static void add(T* item, uint32_t& slot) {
    if (slot != kNone) return;
    slot = uint32_t(items().size());
    items().push_back(item);
  }
  static void remove(T* item, uint32_t& slot) {
    auto& list = items();
    if (slot == kNone || slot >= list.size() || list[slot] != item) return;
    T* last = list.back();
    list[slot] = last;
    last->list_slot_ = slot;
    list.pop_back();
    slot = kNone;
  }
  static constexpr uint32_t kNone = UINT32_MAX;
};

}  // namespace engine
