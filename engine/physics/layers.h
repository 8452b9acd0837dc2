#pragma once
// The project's physics layers: 32 of them, each with an index (an object's
// layer()) and a name, a layer mask type for scene data, and the process-wide
// table of layer pairs that do not collide.
//
// Named layers of this project:
//   0 Default            1 TransparentFX      2 Ignore Raycast   4 Water   5 UI
//   9 Terrain           10 Walls             12 Vehicle Mesh Collider (collision
//                                            copies of drivable vehicles)
//  14 Weapon (weapons lying on the ground, picked up by the character)
// Layers 8 and 17 are used by the city's police cars (a pair switched off at
// run time); the other indices are free for scene data.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/core/object.h"  // before field_codec.h, which uses it
#include "engine/core/field_codec.h"

namespace engine {

inline constexpr int kLayerCount = 32;

inline constexpr int kLayerDefault = 0;
inline constexpr int kLayerIgnoreRaycast = 2;
inline constexpr int kLayerTerrain = 9;
inline constexpr int kLayerWalls = 10;
inline constexpr int kLayerVehicleMeshCollider = 12;
inline constexpr int kLayerWeapon = 14;

// A set of layers, one bit per layer index.
struct LayerMask {
  uint32_t value = 0;

  constexpr LayerMask() = default;
  constexpr explicit LayerMask(uint32_t bits) : value(bits) {}
  constexpr bool contains(int layer) const {
    return layer >= 0 && layer < kLayerCount && (value >> layer) & 1u;
  }
  constexpr bool operator==(const LayerMask&) const = default;
  constexpr LayerMask operator|(LayerMask o) const { return LayerMask(value | o.value); }
  constexpr LayerMask operator~() const { return LayerMask(~value); }

  static constexpr LayerMask all() { return LayerMask(0xffffffffu); }
  static constexpr LayerMask none() { return LayerMask(0u); }
  static constexpr LayerMask layer(int index) {
    return index >= 0 && index < kLayerCount ? LayerMask(1u << index) : LayerMask();
  }
  // Every layer but "Ignore Raycast": what a ray sees unless told otherwise.
  static constexpr LayerMask defaultRaycast() { return LayerMask(~(1u << kLayerIgnoreRaycast)); }

  // Index of a named layer, or -1.
  static int nameToLayer(std::string_view name);
  // Name of a layer, or "" when it has none.
  static const std::string& layerToName(int layer);
  // Mask of the named layers; unknown names are skipped with a warning.
  static LayerMask getMask(std::initializer_list<std::string_view> names);
};

// Names of the layers (project settings). Indices without a name may still be
// used by number.
class LayerTable {
 public:
  static const std::string& name(int layer);
  static int find(std::string_view name);
  // Names a layer (for example from a project settings file); false when the
  // index is out of range or the name is taken by another layer.
  static bool setName(int layer, std::string name);
};

// Which layer pairs collide. The table is process-wide: a pair switched off
// stays off for the rest of the process (scene loads do not reset it), and
// queries are not affected by it (they use their own layer mask).
class LayerCollision {
 public:
  static void ignore(int a, int b, bool ignore = true);
  static bool ignored(int a, int b);
  // Layers that `layer` collides with.
  static uint32_t mask(int layer);
  // Bumped on every change, so the physics worlds can refresh their pairs.
  static uint64_t version();
  // Everything collides again (tests only).
  static void resetForTests();
};

// Scene data: a number (the bit mask), or a list of layer names and indices:
//   "WhatIsGround": ["Default", "Terrain", 12]
template <>
struct FieldCodec<LayerMask> {
  static const char* typeName() { return "layer mask"; }
  static bool read(FieldReader in, LayerMask& v, LoadContext& ctx);
  static void write(const LayerMask& v, FieldWriter out) { out.integer(v.value); }
};

}  // namespace engine
