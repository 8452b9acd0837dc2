/*
 * Keeps the process-wide layer names and the table of colliding layer pairs, and reads layer masks
 * from scene data. Name lookups, LayerMask::getMask() and the mask reader all go through
 * LayerTable::find(), so a renamed layer affects later lookups but not masks already built.
 * Changes to the collision table raise a version number that users can compare with the one they
 * last saw. Nothing here takes a lock.
 */
#include "engine/physics/layers.h"

#include <nlohmann/json.hpp>

#include <array>

#include "engine/core/log.h"

namespace engine {

namespace {

// Built on first use, so it is ready even when called from another file's static initialiser.
std::array<std::string, kLayerCount>& names() {
  static std::array<std::string, kLayerCount> table = [] {
    std::array<std::string, kLayerCount> t;
    t[0] = "Default";
    t[1] = "TransparentFX";
    t[2] = "Ignore Raycast";
    t[4] = "Water";
    t[5] = "UI";
    t[kLayerTerrain] = "Terrain";
    t[kLayerWalls] = "Walls";
    t[kLayerVehicleMeshCollider] = "Vehicle Mesh Collider";
    t[kLayerWeapon] = "Weapon";
    return t;
  }();
  return table;
}

// Row i holds the layers that layer i collides with; kept symmetric.
struct CollisionMatrix {
  std::array<uint32_t, kLayerCount> rows;
  uint64_t version = 0;
  CollisionMatrix() { rows.fill(0xffffffffu); }
};

CollisionMatrix& matrix() {
  static CollisionMatrix m;
  return m;
}

bool inRange(int layer) { return layer >= 0 && layer < kLayerCount; }

}  // namespace

const std::string& LayerTable::name(int layer) {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string kNone;
  return inRange(layer) ? names()[layer] : kNone;
}

int LayerTable::find(std::string_view name) {
  // Unnamed layers hold an empty string, so an empty query would otherwise match the first of
  // them.
  if (name.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i)
    if (names()[i] == name) return i;
  return -1;
}

bool LayerTable::setName(int layer, std::string name) {
  if (!inRange(layer)) return false;
  const int other = find(name);
  // Giving a layer its own name again is allowed. An empty name also passes, since find() returns
  // -1 for it, and clears the entry.
  if (other >= 0 && other != layer) return false;
  names()[layer] = std::move(name);
  return true;
}

int LayerMask::nameToLayer(std::string_view name) { return LayerTable::find(name); }

const std::string& LayerMask::layerToName(int layer) { return LayerTable::name(layer); }

LayerMask LayerMask::getMask(std::initializer_list<std::string_view> list) {
  LayerMask m;
  for (std::string_view n : list) {
    const int i = LayerTable::find(n);
    if (i < 0) {
      Log::warning("LayerMask: no layer named '" + std::string(n) + "' in the layer table");
      continue;
    }
    // "Default" and "Water" give 1 | 16 = 17.
    m.value |= 1u << i;
  }
  return m;
}

void LayerCollision::ignore(int a, int b, bool ignore) {
  if (!inRange(a) || !inRange(b)) {
    Log::error("Physics: ignoreLayerCollision(" + std::to_string(a) + ", " + std::to_string(b) +
               "): layers are 0 to 31");
    return;
  }
  CollisionMatrix& m = matrix();
  const uint32_t before_a = m.rows[a];
  const uint32_t before_b = m.rows[b];
  if (ignore) {
    // Both rows change to keep the table symmetric: for the pair 8 and 17, row 8 loses bit 17 and
    // row 17 loses bit 8.
    m.rows[a] &= ~(1u << b);
    m.rows[b] &= ~(1u << a);
  } else {
    m.rows[a] |= 1u << b;
    m.rows[b] |= 1u << a;
  }
  // Repeating a setting leaves the version alone, so it causes no needless refresh.
  if (m.rows[a] != before_a || m.rows[b] != before_b) ++m.version;
}

bool LayerCollision::ignored(int a, int b) {
  // A bad index counts as not ignored here, while mask() answers 0 for it.
  if (!inRange(a) || !inRange(b)) return false;
  return !((matrix().rows[a] >> b) & 1u);
}

uint32_t LayerCollision::mask(int layer) {
  return inRange(layer) ? matrix().rows[layer] : 0u;
}

uint64_t LayerCollision::version() { return matrix().version; }

void LayerCollision::resetForTests() {
  matrix().rows.fill(0xffffffffu);
  ++matrix().version;
}

bool FieldCodec<LayerMask>::read(FieldReader in, LayerMask& v, LoadContext& ctx) {
  const nlohmann::json& j = in.json();
  if (j.is_number_integer()) {
    const int64_t x = in.asInteger();  // saturates past int64, so the check refuses it
    // The range covers both signed and unsigned spellings of 32 bits: -5 becomes 0xfffffffb, every
    // layer but 2.
    if (x < INT32_MIN || x > int64_t(UINT32_MAX))
      return ctx.fail("layer mask out of range");
    v.value = uint32_t(x);  // -1 (every layer) is accepted as well
    return true;
  }
  if (!j.is_array())
    return ctx.fail(std::string("expected a layer mask (a number or a list of layer names), got ") +
                    jsonTypeName(j));
  LayerMask m;
  for (const auto& e : j) {
    if (e.is_number_integer()) {
      const int64_t i = FieldReader(e).asInteger();
      // Checked before the shift, because shifting by 32 or more, or by a negative count, is
      // undefined.
      if (i < 0 || i >= kLayerCount) return ctx.fail("layer index out of range 0..31");
      m.value |= 1u << i;
    } else if (e.is_string()) {
      const int i = LayerTable::find(e.get<std::string>());
      if (i < 0) return ctx.fail("no layer named '" + e.get<std::string>() + "' in the layer table");
      m.value |= 1u << i;
    } else {
      return ctx.fail(std::string("expected a layer name or index, got ") + jsonTypeName(e));
    }
  }
  // Assigned only once the whole list has been read, so a bad entry leaves `v` as it was. An empty
  // list gives an empty mask.
  v = m;
  return true;
}

}  // namespace engine
