#pragma once
// An ordered list of pointers where every item knows its own position (its
// slot), so removing one costs O(1): the slot is cleared and the hole closed
// later, all holes in one pass once they are half the list. Order of the
// remaining items is kept (finding the first of a name stays the first made).
//
// SlotOf is a functor `uint32_t& operator()(T*) const` giving where the item
// keeps its slot in this list. Items live in one list of a kind at a time.
// Never add or remove while walking items() (callers walk a copy).
#include <cstdint>
#include <vector>

namespace engine {

template <class T, class SlotOf>
class SlotList {
 public:
  void add(T* item) {
    SlotOf{}(item) = uint32_t(items_.size());
    items_.push_back(item);
    ++live_;
  }

  // False when the item was not in this list.
  bool remove(T* item) {
    const uint32_t slot = SlotOf{}(item);
    if (slot >= items_.size() || items_[slot] != item) return false;
    items_[slot] = nullptr;
    --live_;
    if (live_ == 0)
      items_.clear();
    else if (items_.size() >= kCompactAbove && live_ * 2 < items_.size())
      compact();
    return true;
  }

  bool contains(const T* item) const {
    const uint32_t slot = SlotOf{}(const_cast<T*>(item));
    return slot < items_.size() && items_[slot] == item;
  }

  // With holes (nullptr) where items were removed.
  const std::vector<T*>& items() const { return items_; }
  size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }

  // The live items in order, without holes.
  std::vector<T*> compacted() const {
    std::vector<T*> out;
    out.reserve(live_);
    for (T* t : items_)
      if (t) out.push_back(t);
    return out;
  }

  void clear() {
    items_.clear();
    live_ = 0;
  }

 private:
  // Short lists keep their few holes: walking them costs less than moving.
  static constexpr size_t kCompactAbove = 16;

  void compact() {
    size_t w = 0;
    for (size_t r = 0; r < items_.size(); ++r) {
      T* t = items_[r];
      if (!t) continue;
      SlotOf{}(t) = uint32_t(w);
      items_[w++] = t;
    }
    items_.resize(w);
  }

  std::vector<T*> items_;
  uint32_t live_ = 0;
};

}  // namespace engine
