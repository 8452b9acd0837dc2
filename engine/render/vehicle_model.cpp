/*
 * Builds what a vehicle or person component describes below or on its own object, from fields that
 * scene data can set. Creation runs build() once, and later changes to the fields show only after
 * another build(), which replaces what the last one made. A vehicle becomes child objects found
 * again by name, while a person becomes a body shape and a look applied to one skinned renderer.
 */
#include "engine/render/vehicle_model.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/content/looks.h"
#include "engine/render/content/skinned_people.h"
#include "engine/render/content/vehicles.h"
#include "engine/render/particle_system.h"
#include "engine/render/skinned_mesh_renderer.h"

namespace engine {

ENGINE_REGISTER(VehicleModel) {
  t.field("model", &VehicleModel::model);
  t.field("paint", &VehicleModel::paint);
  t.field("headlights", &VehicleModel::headlights);
  t.field("brakelights", &VehicleModel::brakelights);
}

ENGINE_REGISTER(PersonModel) {
  t.field("look", &PersonModel::look);
  t.field("variant", &PersonModel::variant);
  t.field("skin", &PersonModel::skin);
  t.field("shirt", &PersonModel::shirt);
  t.field("trousers", &PersonModel::trousers);
  t.field("shoes", &PersonModel::shoes);
  t.field("height", &PersonModel::height);
}

namespace {
// Parts made by an earlier build go before a new one.
void removeParts(World& world, Object& root, const std::vector<std::string>& names) {
  // A name with no matching child is skipped, so one list can serve models that have different
  // parts.
  for (const std::string& n : names)
    if (Object* o = root.findChild(n)) world.destroy(o);
}
}  // namespace

bool VehicleModel::build() {
  // Set before the check, so after an unknown model spec() is null although the parts of an
  // earlier build are still there.
  spec_ = findVehicle(model);
  if (!spec_) {
    Log::error("VehicleModel on '" + object().path() + "': unknown model \"" + model + "\"");
    return false;
  }
  World& w = world();
  // Runs only once the model is known. A part whose name is missing from this list would stay
  // beside its replacement.
  removeParts(w, object(), {"Body", "Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR", "Wheel_F", "Wheel_R",
                            "Headlight_L", "Headlight_R", "Headlight", "Brakelight_L", "Brakelight_R",
                            "Brakelight", "Rotor_Main", "Rotor_Tail", "Beacon"});
  buildVehicleParts(w, object(), *spec_, paint.a > 0 ? std::optional<Color>(paint) : std::nullopt);
  // The flares exist only after the parts are built. The prefix test covers "Headlight" as well as
  // "Headlight_L" and "Headlight_R".
  for (Object* child : object().children()) {
    if (auto* f = child->getComponent<LensFlare>()) {
      if (child->name().starts_with("Headlight")) f->brightness = headlights;
      if (child->name().starts_with("Brakelight")) f->brightness = brakelights;
    }
  }
  return true;
}

void VehicleModel::onCreate() { build(); }

bool PersonModel::build() {
  const LooksCatalogue& looks = personLooks(world());
  PersonLookData l;
  bool ok = true;
  // A named look wins over variant, and variant over the single colours. An unknown name leaves l
  // at its defaults and the build goes on, with only the result telling of the failure.
  if (!look.empty()) {
    if (const PersonLookData* named = looks.look(look)) {
      l = *named;
    } else {
      std::string known;
      for (const auto& [name, _] : looks.looks) known += (known.empty() ? "" : ", ") + name;
      Log::error("PersonModel on '" + object().path() + "', field 'look': unknown look \"" + look + "\" (looks: " +
                 known + ")");
      ok = false;
    }
  } else if (variant >= 0) {
    l = looks.crowdLook(uint32_t(variant));
  } else {
    l.skin = skin;
    l.shirt = shirt;
    l.trousers = trousers;
    l.shoes = shoes;
  }
  auto it = looks.bodies.find(l.body);
  BodyShape shape = it != looks.bodies.end() ? it->second : BodyShape{};
  // Differences up to 5 mm keep the body's own height: for a 1.75 m body, 1.753 changes nothing,
  // 1.8 is used and 2.5 becomes 2.2. Zero, negative and non-finite values are ignored.
  if (height > 0.0f && std::isfinite(height) && std::abs(height - shape.height) > 0.005f)
    shape.height = std::clamp(height, 1.2f, 2.2f);
  body_ = humanoidBody(shape);
  // An existing renderer is reused, so building again does not add a second one.
  if (!renderer_) renderer_ = object().getComponent<SkinnedMeshRenderer>();
  if (!renderer_) renderer_ = object().addComponent<SkinnedMeshRenderer>();
  applyLook(*renderer_, *body_, l);
  return ok;
}

void PersonModel::onCreate() { build(); }

}  // namespace engine
