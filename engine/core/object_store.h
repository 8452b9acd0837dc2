#pragma once
// The objects of one world and their indices: by name, by tag, by behaviour
// type, and the root list. Every index entry knows its slot, so adding and
// removing an object costs O(1) whatever the world holds (a city unloads in
// time linear in its objects). Finding sees active objects only.
//
// Owned by World; objects and behaviours call it through their world. It runs
// no callbacks: World decides when objects are linked, started and freed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/slot_list.h"

namespace engine {

// The behaviours of one concrete type. One per type seen, never freed before
// the store, so a behaviour can keep a pointer to its own.
struct TypeBucket {
  struct Slot {
    uint32_t& operator()(Behaviour* b) const { return b->type_slot_; }
  };
  TypeBucket(std::type_index t, uint32_t n) : type(t), number(n) {}
  std::type_index type;
  uint32_t number;  // order of first sight
  SlotList<Behaviour, Slot> items;
};

class ObjectStore {
 public:
  ObjectStore();
  ~ObjectStore();
  ObjectStore(const ObjectStore&) = delete;
  ObjectStore& operator=(const ObjectStore&) = delete;

  // --- ownership ------------------------------------------------------------
  // Takes the object and indexes its name and tag (not yet a root: link it).
  Object* add(std::unique_ptr<Object> object);
  bool contains(const Object* object) const { return objects_.count(object) > 0; }
  // Drops the object from every index (the root list too) and frees it. Its
  // behaviours must have been unindexed (unindexType) by then or go with it.
  void erase(Object* object);
  size_t size() const { return objects_.size(); }
  // Frees everything without callbacks (the world's end).
  void clear();

  // --- roots ----------------------------------------------------------------
  void addRoot(Object* o) { roots_.add(o); }
  void removeRoot(Object* o) { roots_.remove(o); }
  // Every root in the order they became roots, hidden ones included.
  std::vector<Object*> allRoots() const { return roots_.compacted(); }
  // What listings show: the roots not hidden from listings.
  std::vector<Object*> listedRoots() const;

  // --- names and tags ---------------------------------------------------------
  void indexName(Object* o);
  void unindexName(Object* o);
  void indexTag(Object* o);
  void unindexTag(Object* o);

  Object* find(std::string_view name) const;
  std::vector<Object*> findAll(std::string_view name) const;
  Object* findWithTag(std::string_view tag) const;
  std::vector<Object*> findObjectsWithTag(std::string_view tag) const;
  // "Parent/Child/Leaf": the first active object named Leaf whose parent is
  // named Child whose parent is named Parent (Parent itself may sit anywhere);
  // a leading '/' ties Parent to the roots. A bare name is find(name).
  Object* findPath(std::string_view path) const;

  // --- behaviour types ----------------------------------------------------------
  // Indexed under the behaviour's own (most derived) type.
  void indexType(Behaviour* b, std::type_index type);
  void unindexType(Behaviour* b);
  // Calls fn(b) for every behaviour that is a T or derives from it (tested by
  // `is`), in the order their types were first seen, until fn returns false.
  template <class Fn>
  void forEachOfType(std::type_index query, bool (*is)(Behaviour*), Fn&& fn) const;

 private:
  struct RootSlot {
    uint32_t& operator()(Object* o) const { return o->root_slot_; }
  };
  struct NameSlot {
    uint32_t& operator()(Object* o) const { return o->name_slot_; }
  };
  struct TagSlot {
    uint32_t& operator()(Object* o) const { return o->tag_slot_; }
  };
  struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  template <class Slot>
  using KeyIndex =
      std::unordered_map<std::string, SlotList<Object, Slot>, StringHash, std::equal_to<>>;

  // Which buckets hold a given queried type: 0 not known yet, 1 yes, 2 no.
  // Learnt from the first behaviour seen in each bucket.
  const std::vector<uint8_t>& matchesFor(std::type_index query, bool (*is)(Behaviour*)) const;

  std::unordered_map<const Object*, std::unique_ptr<Object>> objects_;
  SlotList<Object, RootSlot> roots_;
  KeyIndex<NameSlot> by_name_;
  KeyIndex<TagSlot> by_tag_;
  std::vector<std::unique_ptr<TypeBucket>> buckets_;
  std::unordered_map<std::type_index, TypeBucket*> bucket_of_type_;
  mutable std::unordered_map<std::type_index, std::vector<uint8_t>> type_matches_;
};

template <class Fn>
void ObjectStore::forEachOfType(std::type_index query, bool (*is)(Behaviour*), Fn&& fn) const {
  const std::vector<uint8_t>& matches = matchesFor(query, is);
  for (size_t i = 0; i < buckets_.size(); ++i) {
    if (matches[i] != 1) continue;
    for (Behaviour* b : buckets_[i]->items.items())
      if (b && !fn(b)) return;
  }
}

}  // namespace engine
