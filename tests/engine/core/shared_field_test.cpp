// Shared fields declared with ENGINE_SHARED: registered by "Class.field" name
// with their defaults, set by name only with a value of their type, reset by
// walking the registry, and a name registered twice is reported.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/shared_field.h"

using json = nlohmann::json;

namespace {

// Declares one shared field per value type. The arguments after the name build the default, as
// with the three numbers of offset; target has none and starts as an empty reference.
class Gauge : public engine::Behaviour {
 public:
  ENGINE_SHARED(Gauge, int, level, 3);
  ENGINE_SHARED(Gauge, float, ratio, 0.25f);
  ENGINE_SHARED(Gauge, bool, armed, true);
  ENGINE_SHARED(Gauge, std::string, mode, "idle");
  ENGINE_SHARED(Gauge, engine::ObjectRef, target);
  ENGINE_SHARED(Gauge, engine::Vec3, offset, 1.0f, 2.0f, 3.0f);
};

// A missing name fails the test here but still returns a usable reference, to an entry without
// functions. Callers must therefore test write_to or read before they call get() or set().
const engine::StaticField& shared(std::string_view name) {
  const engine::StaticField* f = engine::Registry::instance().findStatic(name);
  EXPECT_NE(f, nullptr) << name;
  static const engine::StaticField kNone{};
  return f ? *f : kNone;
}

TEST(SharedField, IsRegisteredByClassAndFieldNameWithItsType) {
  struct Case {
    const char* name;
    const char* type;
    json value;
  };
  // The empty reference reads back as null. 0.25 has an exact binary form, so the float compares
  // equal to the JSON double.
  for (const Case& c : {Case{"Gauge.level", "int", 3}, Case{"Gauge.ratio", "float", 0.25},
                        Case{"Gauge.armed", "bool", true}, Case{"Gauge.mode", "string", "idle"},
                        Case{"Gauge.target", "object reference", nullptr},
                        Case{"Gauge.offset", "vector3", {1.0, 2.0, 3.0}}}) {
    const engine::StaticField& f = shared(c.name);
    EXPECT_EQ(f.type_name, c.type) << c.name;
    if (f.write_to) {
      EXPECT_EQ(f.get(), c.value) << c.name;
    }
  }
}

TEST(SharedField, ResetPutsEveryChangedFieldBackToItsDefault) {
  Gauge::level = 9;
  Gauge::ratio = 4.0f;
  Gauge::armed = false;
  Gauge::mode = "racing";
  Gauge::offset = {0.0f, 0.0f, 0.0f};
  engine::Registry::instance().resetShared();
  EXPECT_EQ(Gauge::level, 3);
  EXPECT_EQ(Gauge::ratio, 0.25f);
  EXPECT_TRUE(Gauge::armed);
  EXPECT_EQ(Gauge::mode, "idle");
  EXPECT_EQ(Gauge::offset, engine::Vec3(1.0f, 2.0f, 3.0f));
}

TEST(SharedField, SetByNameTakesOnlyValuesOfItsTypeAndLeavesTheFieldAloneOtherwise) {
  engine::Registry::instance().resetShared();
  struct Case {
    const char* name;
    json value;
    bool accepted;
  };
  // The cases run in order on the same fields: level is 7 after the first, so refusing "seven"
  // must leave 7, not the default 3. A whole number is accepted for a float, but 1.5 is refused
  // for an int, and a bool does not pass as a number nor a number as a bool.
  for (const Case& c : {Case{"Gauge.level", 7, true}, Case{"Gauge.level", "seven", false},
                        Case{"Gauge.level", 1.5, false}, Case{"Gauge.ratio", 2, true},
                        Case{"Gauge.ratio", true, false}, Case{"Gauge.armed", false, true},
                        Case{"Gauge.armed", 2, false}, Case{"Gauge.mode", "racing", true},
                        Case{"Gauge.mode", 3, false}, Case{"Gauge.offset", {4, 5, 6}, true},
                        Case{"Gauge.offset", {4, 5}, false},
                        // A path cannot be resolved without a scene: refused, not dropped.
                        Case{"Gauge.target", "Player", false}, Case{"Gauge.target", nullptr, true}}) {
    const engine::StaticField& f = shared(c.name);
    if (!f.read) continue;
    const json before = f.get();
    EXPECT_EQ(f.set(c.value), c.accepted) << c.name << " = " << c.value.dump();
    // An accepted null is not compared; for the other accepted values, reading back must give what
    // was set.
    if (c.accepted && !c.value.is_null()) {
      EXPECT_EQ(f.get(), c.value) << c.name;
    } else if (!c.accepted) {
      EXPECT_EQ(f.get(), before) << c.name << " changed by a refused value";
    }
  }
  // Shared fields outlive the test, so the changed values must not reach the next one.
  engine::Registry::instance().resetShared();
}

TEST(SharedField, ANameRegisteredTwiceIsReportedAndTheFirstIsKept) {
  engine::Log::setEcho(false);
  engine::Log::clear();
  // Static, so that the lambdas below can use it without a capture.
  static int impostor = 42;
  // Puts level at 3, the value expected further down from the field registered first.
  engine::Registry::instance().resetShared();
  const bool added = engine::registerSharedField(engine::StaticField{
      "Gauge.level", "int", [](engine::FieldWriter out) { out.integer(impostor); },
      [](engine::FieldReader) { return true; },
      [] { impostor = 0; }});
  EXPECT_FALSE(added);
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error, "Shared field 'Gauge.level' registered twice"));
  EXPECT_EQ(shared("Gauge.level").get(), json(3));
  // Had the second entry been kept, this reset would call its function and set impostor to 0.
  engine::Registry::instance().resetShared();
  EXPECT_EQ(impostor, 42) << "the refused field joined the reset";
}

}  // namespace
