/*
 * Rewrites the showroom caption only when the selected vehicle or the vehicle count differs from
 * the pair last shown. The name comes from the Portuguese list if that applies, else from the
 * content library in capitals, else from a numbered fallback such as "VEHICLE 4".
 */
#include "frontend/vehicle_name_label.h"

#include <cctype>
#include <string>

#include "engine/core/registry.h"
#include "engine/render/content/vehicles.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "frontend/translate.h"
#include "vehicles/player_vehicle_creator.h"

ENGINE_REGISTER(VehicleNameLabel) {
  t.field("name_text", &VehicleNameLabel::name_text);
  t.field("counter_text", &VehicleNameLabel::counter_text);
  t.field("names_portuguese", &VehicleNameLabel::names_portuguese);
}

namespace {

void setText(const engine::ObjectRef& ref, const std::string& text) {
  if (engine::Object* o = ref.get())
    if (auto* t = o->getComponent<engine::ui::Text>()) t->text = text;
}

// toupper is undefined for negative char values, hence the cast.
std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

void VehicleNameLabel::update() {
  const int v = Player_Vehicle_Creator::vehicle_selected;
  const int n = Player_Vehicle_Creator::number_of_vehicles;
  if (v == shown_vehicle_ && n == shown_count_) return;
  shown_vehicle_ = v;
  shown_count_ = n;
  // The showroom's templates follow the content library's showroom order.
  const engine::VehicleSpec* spec = engine::findVehicle("vehicle_" + std::to_string(v));
  const bool portuguese = world().app().systemLanguage() == Translate::kPortuguese;
  // Vehicle numbers start at 1 and the list at 0, so vehicle 3 reads entry 2. The v >= 1 test
  // comes first and keeps negative numbers out of the size_t cast.
  if (portuguese && v >= 1 && size_t(v) <= names_portuguese.size())
    setText(name_text, names_portuguese[size_t(v - 1)]);
  else
    setText(name_text, spec ? upper(spec->display_name) : (portuguese ? "VEÍCULO " : "VEHICLE ") + std::to_string(v));
  setText(counter_text, std::to_string(v) + " / " + std::to_string(n));
}
