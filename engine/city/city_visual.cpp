/*
 * Draws a city plan from plain scaled meshes, one child object under the root for each piece of
 * ground, water, quay, block, verge and building. buildCityVisual walks the plan's tables and
 * hands each piece to shape, which creates the object with its renderer, while small helpers turn
 * packed colours and building styles into renderer values. The plan is only read, and the night
 * flag changes nothing but the water colour. Each call adds new children, so a second call on the
 * same root doubles them.
 */
#include "engine/city/city_visual.h"

#include <string>

#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"

namespace engine::city {
namespace {

Object* shape(Object& parent, const char* name, const char* mesh, const Vec3& position, const Vec3& scale,
              const Color& color, const char* texture = "", float texture_scale = 0.0f) {
  Object* o = parent.world().createObject(name, &parent);
  o->setPosition(position);
  o->setLocalScale(scale);
  auto* r = o->addComponent<MeshRenderer>();
  r->setMesh(mesh);
  r->color = color;
  if (*texture) r->setTexture(texture);
  r->texture_scale = texture_scale;
  return o;
}

// Unpacks 0xRRGGBB into channels from 0 to 1: 0x7fae5a gives about 0.50, 0.68, 0.35.
Color hex(uint32_t rgb) {
  return {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f};
}

const char* facadeOf(BuildingStyle s) {
  switch (s) {
    case BuildingStyle::Office:
    case BuildingStyle::Tower: return "facade_office";
    case BuildingStyle::Brick:
    case BuildingStyle::Warehouse: return "facade_brick";
    case BuildingStyle::Apartment:
    case BuildingStyle::Shop: break;
  }
  return "facade_apartment";
}

}  // namespace

void buildCityVisual(Object& root, const CityPlan& plan, bool night) {
  const float kh = plan.kerb_height;
  const Rect b = plan.bounds();
  shape(root, "Ground", "plane", {0, 0, 0}, {b.width(), 1, b.depth()}, hex(0x8a8f96), "asphalt", 6);
  for (const Waterfront& w : plan.waterfronts) {
    shape(root, "Water", "plane", w.water.centre(w.water_level + 0.2f), {w.water.width(), 1, w.water.depth()},
          night ? hex(0x1b2a3a) : hex(0x3f7fa8));
    shape(root, "Quay", "box", w.promenade.centre(kh * 0.5f), {w.promenade.width(), kh, w.promenade.depth()},
          hex(0xc9c2b4), "concrete", 4);
  }
  for (const Block& bl : plan.blocks) {
    if (bl.kind == BlockKind::Waterfront) continue;
    const bool green = bl.kind == BlockKind::Park;
    // The centre sits at half the kerb height, so a box of that height runs from the road level up
    // to the kerb top.
    shape(root, "Block", "box", bl.area.centre(kh * 0.5f), {bl.area.width(), kh, bl.area.depth()},
          green ? hex(0x7fae5a) : hex(0xd0d0d0), green ? "grass" : "sidewalk", 3);
  }
  for (const Rect& v : plan.verges)
    shape(root, "Verge", "box", v.centre(kh * 0.5f), {v.width(), kh, v.depth()}, hex(0x7fae5a), "grass", 3);
  static const uint32_t kColours[] = {0xd6d0c4, 0x9aa6b5, 0xa9b4c2, 0xc8b89a, 0xb7a48f, 0xe0d8c8};
  for (const Lot& l : plan.lots) {
    shape(root, "Building", "building", l.footprint.centre(0), {l.footprint.width(), l.height, l.footprint.depth()},
          hex(kColours[l.variant % 6]), facadeOf(l.style), 12);
  }
}

}  // namespace engine::city
