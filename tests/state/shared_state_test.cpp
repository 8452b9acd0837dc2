// The game's shared state: every field registered beside its class, by its
// "Class.field" name, and state::resetSharedState() restoring each default.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "damage/life_bar.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "frontend/controller.h"
#include "frontend/locker_vehicles_rewarded_video.h"
#include "frontend/sound_player.h"
#include "player/weapon_selector.h"
#include "police/police_level.h"
#include "state/shared_state.h"
#include "vehicles/buttons_controller.h"

using json = nlohmann::json;

namespace {

const auto& statics() { return engine::Registry::instance().statics(); }

// A value of the same type as `v` but different from it; null when the field
// cannot be set by name (object references).
json another(const json& v) {
  if (v.is_boolean()) return !v.get<bool>();
  // Integers are handled before is_number(), which is true for them as well: in the other order 1
  // would turn into 1.5, and an integer field refuses a fraction.
  if (v.is_number_integer()) return v.get<int64_t>() + 7;
  if (v.is_number()) return v.get<double>() + 0.5;
  if (v.is_string()) return v.get<std::string>() + "_changed";
  return nullptr;
}

TEST(SharedState, DefaultsAreTheOnesDeclaredBesideEachClass) {
  // Registration ran before main; a name taken twice would have said so.
  EXPECT_FALSE(engine::Log::contains(engine::LogLevel::Error, "registered twice"));
  state::resetSharedState();
  struct Case {
    const char* name;
    json value;
  };
  // json compares numbers by value across integer and floating types, so 100.0 matches whichever
  // of the two the field reports. The null row is an object reference, which has no value to
  // compare when unset.
  for (const Case& c : {Case{"Controller.time_selected", 1}, Case{"Controller.sensibility", 1.0},
                        Case{"Sound_Player.audio", "idle"}, Case{"LifeBar.life", 100.0},
                        Case{"Weapon_Selector.weapon_selected", -1},
                        Case{"Locker_Vehicles_RewardedVIdeo.locked", true},
                        Case{"Police_Level.police_level", 0},
                        Case{"Buttons_Controller.car_player_is_driving", nullptr}}) {
    const engine::StaticField* f = engine::Registry::instance().findStatic(c.name);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(f->get(), c.value) << c.name;
  }
}

TEST(SharedState, ResetRestoresEveryRegisteredFieldAfterChangingThemAll) {
  state::resetSharedState();
  // A floor rather than an exact count, so a new field can be registered without touching this
  // test while a lost group of them is still noticed.
  ASSERT_GE(statics().size(), 48u);
  std::map<std::string, json> defaults;
  // The snapshot is taken straight after a reset, so values left by an earlier test in the same
  // process cannot pass for defaults.
  for (const auto& [name, f] : statics()) defaults[name] = f.get();

  int changed = 0;
  for (const auto& [name, f] : statics()) {
    // The new value is built from the default, for example 1 becomes 8 and "idle" becomes
    // "idle_changed", so it differs from what the reset must bring back.
    const json v = another(defaults[name]);
    if (v.is_null()) continue;
    ASSERT_TRUE(f.set(v)) << name << " = " << v.dump();
    EXPECT_NE(f.get(), defaults[name]) << name;
    ++changed;
  }
  // And through the members themselves, as the behaviours write them.
  Controller::time_selected = 2;
  Sound_Player::audio = "cash";
  Police_Level::police_level = 5;
  // Skipped fields are not failures in the loop, so without this floor the test could pass having
  // changed almost nothing.
  EXPECT_GE(changed, 40);

  state::resetSharedState();
  for (const auto& [name, f] : statics()) EXPECT_EQ(f.get(), defaults[name]) << name;
  // Read through the members this time, which shows that the registry and the classes share one
  // storage.
  EXPECT_EQ(Controller::time_selected, 1);
  EXPECT_EQ(Sound_Player::audio, "idle");
  EXPECT_EQ(Police_Level::police_level, 0);
  EXPECT_FALSE(Buttons_Controller::driving_car);
}

TEST(SharedState, NamesAreClassDotFieldAndWrongTypesAreRefused) {
  state::resetSharedState();
  for (const auto& [name, f] : statics()) {
    EXPECT_EQ(name, f.name);
    const auto dot = name.find('.');
    // There must be text on both sides of the first dot: ".life" fails dot > 0 and "LifeBar."
    // fails dot + 1 < size.
    EXPECT_TRUE(dot != std::string::npos && dot > 0 && dot + 1 < name.size()) << name;
  }
  struct Case {
    const char* name;
    json value;
  };
  for (const Case& c : {Case{"Controller.time_selected", "night"}, Case{"LifeBar.life", "full"},
                        Case{"Sound_Player.audio", 1}, Case{"Buttons_Controller.driving_car", 3},
                        Case{"Police_Level.police_level", 2.5}}) {
    const engine::StaticField* f = engine::Registry::instance().findStatic(c.name);
    ASSERT_NE(f, nullptr) << c.name;
    // A refused set() must also leave the field alone. 2.5 offered to the integer police_level may
    // not be stored as 2, nor 3 offered to a boolean as true.
    const json before = f->get();
    EXPECT_FALSE(f->set(c.value)) << c.name << " = " << c.value.dump();
    EXPECT_EQ(f->get(), before) << c.name;
  }
}

}  // namespace
