/*
 * Exposes a light's settings to scene data and keeps enabled lights in a shared component list,
 * tracking each one's place through list_slot_.
 */
#include "engine/render/light.h"

#include "engine/core/registry.h"
#include "engine/render/component_list.h"

namespace engine {

ENGINE_REGISTER(Light) {
  t.field("kind", &Light::kind);
  t.field("color", &Light::color);
  t.field("intensity", &Light::intensity);
  t.field("range", &Light::range);
  t.field("spot_angle", &Light::spot_angle);
  t.field("shadows", &Light::shadows);
}

// Covers a light destroyed without being disabled first.
Light::~Light() { ComponentList<Light>::remove(this, list_slot_); }
void Light::onEnable() { ComponentList<Light>::add(this, list_slot_); }
void Light::onDisable() { ComponentList<Light>::remove(this, list_slot_); }

}  // namespace engine
