#include "engine/render/vehicle_model.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/content/people.h"
#include "engine/render/content/vehicles.h"
#include "engine/render/particle_system.h"

namespace engine {

ENGINE_REGISTER(VehicleModel) {
  t.field("model", &VehicleModel::model);
  t.field("paint", &VehicleModel::paint);
  t.field("headlights", &VehicleModel::headlights);
  t.field("brakelights", &VehicleModel::brakelights);
}

ENGINE_REGISTER(PersonModel) {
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
  for (const std::string& n : names)
    if (Object* o = root.findChild(n)) world.destroy(o);
}
}  // namespace

bool VehicleModel::build() {
  spec_ = findVehicle(model);
  if (!spec_) {
    Log::error("VehicleModel on '" + object().path() + "': unknown model \"" + model + "\"");
    return false;
  }
  World& w = world();
  removeParts(w, object(), {"Body", "Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR", "Wheel_F", "Wheel_R",
                            "Headlight_L", "Headlight_R", "Headlight", "Brakelight_L", "Brakelight_R",
                            "Brakelight", "Rotor_Main", "Rotor_Tail", "Beacon"});
  buildVehicleParts(w, object(), *spec_, paint.a > 0 ? std::optional<Color>(paint) : std::nullopt);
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
  PersonLook look;
  if (variant >= 0) {
    look = personLookFor(uint32_t(variant));
  } else {
    look.skin = skin;
    look.shirt = shirt;
    look.trousers = trousers;
    look.shoes = shoes;
    look.height = height;
  }
  removeParts(world(), object(), {"Hips"});
  buildPersonParts(world(), object(), look);
  return true;
}

void PersonModel::onCreate() { build(); }

}  // namespace engine
