#pragma once
// A uniform grid over the ground plane (x, z) holding every Bullet object of
// the world by its bounds, for ray casts. A city is flat and wide: walking a
// ray cell by cell and stopping once the nearest hit lies before the next
// cell costs a few cells, where a bounding-volume tree of thousands of
// buildings costs dozens of nodes per ray. Objects far larger than a cell
// (the ground) are kept in a short list tested by every ray.
#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine::detail {

class QueryGrid {
 public:
  static constexpr float kCell = 16.0f;     // units
  static constexpr int kBigCells = 64;      // objects covering more cells go to the big list

  // The object's bounds are read from its shape and transform now; the
  // object's user index holds its entry.
  void add(btCollisionObject* o);
  void remove(btCollisionObject* o);
  // After the object moved or changed shape.
  void update(btCollisionObject* o);

  // Calls test(object) once for every object whose bounds the segment from..to
  // crosses, nearest cells first, until the fraction test() last returned is
  // before the far side of the current cell. test returns the best hit
  // fraction found so far (1 when none).
  template <class Test>
  void ray(const btVector3& from, const btVector3& to, Test&& test);

  size_t size() const { return entries_.size() - free_.size(); }

 private:
  struct Entry {
    btCollisionObject* object = nullptr;
    btVector3 lo, hi;
    int x0 = 0, z0 = 0, x1 = -1, z1 = -1;  // cell range; empty for big ones
    bool big = false;
    uint32_t stamp = 0;
  };
  static uint64_t key(int x, int z) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(z); }
  static int cellOf(float v);
  void link(int id);
  void unlink(int id);
  bool crosses(const Entry& e, const btVector3& from, const btVector3& inv, float limit) const;

  std::vector<Entry> entries_;
  std::vector<int> free_;
  std::vector<int> big_;
  std::unordered_map<uint64_t, std::vector<int>> cells_;
  uint32_t stamp_ = 0;
};

template <class Test>
void QueryGrid::ray(const btVector3& from, const btVector3& to, Test&& test) {
  const btVector3 d = to - from;
  btVector3 inv;
  for (int i = 0; i < 3; ++i) inv[i] = d[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / d[i];
  if (++stamp_ == 0) {
    for (Entry& e : entries_) e.stamp = 0;
    stamp_ = 1;
  }
  float best = 1.0f;
  for (int id : big_) {
    Entry& e = entries_[id];
    if (crosses(e, from, inv, best)) best = test(e.object);
  }
  int cx = cellOf(from.x()), cz = cellOf(from.z());
  const int end_x = cellOf(to.x()), end_z = cellOf(to.z());
  const int step_x = d.x() > 0 ? 1 : -1, step_z = d.z() > 0 ? 1 : -1;
  float next_x = d.x() == 0 ? 2.0f : ((cx + (step_x > 0)) * kCell - from.x()) * inv.x();
  float next_z = d.z() == 0 ? 2.0f : ((cz + (step_z > 0)) * kCell - from.z()) * inv.z();
  const float delta_x = d.x() == 0 ? 2.0f : kCell * std::abs(inv.x());
  const float delta_z = d.z() == 0 ? 2.0f : kCell * std::abs(inv.z());
  for (int guard = 0; guard < 100000; ++guard) {
    auto it = cells_.find(key(cx, cz));
    if (it != cells_.end())
      for (int id : it->second) {
        Entry& e = entries_[id];
        if (e.stamp == stamp_) continue;
        e.stamp = stamp_;
        if (crosses(e, from, inv, best)) best = test(e.object);
      }
    const float exit = std::min(next_x, next_z);
    if (best <= exit || exit > 1.0f || (cx == end_x && cz == end_z)) break;
    if (next_x < next_z) {
      cx += step_x;
      next_x += delta_x;
    } else {
      cz += step_z;
      next_z += delta_z;
    }
  }
}

}  // namespace engine::detail
