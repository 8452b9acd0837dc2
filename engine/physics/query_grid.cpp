/*
 * Sorts collision objects into square columns on the x/z plane, so that a lookup need only
 * consider objects near the cells it crosses. An object's slot number lives in its Bullet user
 * index, which is how remove and update find its entry again, so other code must leave that index
 * alone while the object is in the grid. An object covering more than kBigCells cells goes into
 * one shared list instead. link stores the cell range it filled and unlink walks that stored
 * range, so it must not change between the two calls.
 */
#include "engine/physics/internal/query_grid.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

int QueryGrid::cellOf(float v) {
  // Far-off or broken coordinates land in the outermost cells, never overflow.
  const float c = std::floor(v / kCell);
  // The negated test also catches NaN, for which every comparison is false; converting NaN or an
  // out-of-range float to int is undefined.
  if (!(c > -1e6f)) return -1000000;
  if (!(c < 1e6f)) return 1000000;
  return int(c);
}

void QueryGrid::add(btCollisionObject* o) {
  int id;
  if (!free_.empty()) {
    id = free_.back();
    free_.pop_back();
  } else {
    id = int(entries_.size());
    entries_.emplace_back();
  }
  entries_[id] = Entry{};
  entries_[id].object = o;
  o->setUserIndex(id);
  o->getCollisionShape()->getAabb(o->getWorldTransform(), entries_[id].lo, entries_[id].hi);
  link(id);
}

void QueryGrid::remove(btCollisionObject* o) {
  const int id = o->getUserIndex();
  // The entry must point back at this object, so a stale index cannot free a slot that has since
  // been reused.
  if (id < 0 || id >= int(entries_.size()) || entries_[id].object != o) return;
  unlink(id);
  entries_[id].object = nullptr;
  free_.push_back(id);
  o->setUserIndex(-1);
}

void QueryGrid::update(btCollisionObject* o) {
  const int id = o->getUserIndex();
  if (id < 0 || id >= int(entries_.size()) || entries_[id].object != o) return;
  Entry& e = entries_[id];
  o->getCollisionShape()->getAabb(o->getWorldTransform(), e.lo, e.hi);
  const int x0 = cellOf(e.lo.x()), z0 = cellOf(e.lo.z());
  const int x1 = cellOf(e.hi.x()), z1 = cellOf(e.hi.z());
  const bool big = int64_t(x1 - x0 + 1) * int64_t(z1 - z0 + 1) > kBigCells;
  // The bounds are already refreshed, so movement within the same cells needs no relinking, and a
  // big object stays in its list wherever it goes.
  if (big == e.big && (big || (x0 == e.x0 && z0 == e.z0 && x1 == e.x1 && z1 == e.z1))) return;
  unlink(id);
  link(id);
}

void QueryGrid::link(int id) {
  Entry& e = entries_[id];
  e.x0 = cellOf(e.lo.x());
  e.z0 = cellOf(e.lo.z());
  e.x1 = cellOf(e.hi.x());
  e.z1 = cellOf(e.hi.z());
  e.big = int64_t(e.x1 - e.x0 + 1) * int64_t(e.z1 - e.z0 + 1) > kBigCells;
  if (e.big) {
    big_.push_back(id);
    return;
  }
  for (int x = e.x0; x <= e.x1; ++x)
    for (int z = e.z0; z <= e.z1; ++z) cells_[key(x, z)].push_back(id);
}

void QueryGrid::unlink(int id) {
  Entry& e = entries_[id];
  if (e.big) {
    big_.erase(std::remove(big_.begin(), big_.end(), id), big_.end());
    e.big = false;
    return;
  }
  for (int x = e.x0; x <= e.x1; ++x)
    for (int z = e.z0; z <= e.z1; ++z) {
      auto it = cells_.find(key(x, z));
      if (it == cells_.end()) continue;
      auto& list = it->second;
      auto pos = std::find(list.begin(), list.end(), id);
      if (pos != list.end()) {
        *pos = list.back();
        list.pop_back();
      }
      if (list.empty()) cells_.erase(it);
    }
}

// Slab test with inv as the reciprocal direction. From 0 with inv 0.5, a slab from 2 to 4 spans 1
// to 2, so a limit of 0.8 rejects it.
bool QueryGrid::crosses(const Entry& e, const btVector3& from, const btVector3& inv,
                        float limit) const {
  float t0 = 0.0f, t1 = limit;
  for (int i = 0; i < 3; ++i) {
    float a = (e.lo[i] - from[i]) * inv[i];
    float b = (e.hi[i] - from[i]) * inv[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace engine::detail
