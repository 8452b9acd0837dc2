#pragma once
// Handles to objects and behaviours that know when their target is gone: an
// index into a process-wide slot table plus a generation. get() returns null
// for a destroyed target. Raw pointers are for the duration of one call only.
#include <cstdint>
#include <vector>

namespace engine {

class HandleTable {
 public:
  struct Id {
    uint32_t index = 0;  // 0 is "none"
    uint32_t generation = 0;
    bool operator==(const Id&) const = default;
  };
  static Id acquire(void* target);
  static void release(Id id);
  static void* resolve(Id id) {
    auto& s = slots();
    if (id.index == 0 || id.index >= s.size()) return nullptr;
    const Slot& slot = s[id.index];
    return slot.generation == id.generation ? slot.target : nullptr;
  }

 private:
  struct Slot {
    void* target = nullptr;
    uint32_t generation = 1;
  };
  static std::vector<Slot>& slots();
  static std::vector<uint32_t>& freeList();
};

// Things that can be the target of a Handle carry their id.
class Handled {
 public:
  Handled() : id_(HandleTable::acquire(this)) {}
  virtual ~Handled() { HandleTable::release(id_); }
  Handled(const Handled&) = delete;
  Handled& operator=(const Handled&) = delete;
  HandleTable::Id handleId() const { return id_; }

 private:
  HandleTable::Id id_;
};

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* target) : id_(target ? static_cast<const Handled*>(target)->handleId() : HandleTable::Id{}) {}
  T* get() const { return static_cast<T*>(static_cast<Handled*>(HandleTable::resolve(id_))); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool empty() const { return id_.index == 0; }
  void reset() { id_ = {}; }
  bool operator==(const Handle& o) const { return id_ == o.id_; }
  bool operator==(const T* p) const { return get() == p; }
  HandleTable::Id id() const { return id_; }

 private:
  HandleTable::Id id_{};
};

}  // namespace engine
