// Field codecs through FieldReader / FieldWriter: what a field reads from
// scene data it writes back the same (scripts and the trace rely on it), bad
// values are refused with the field named, and the reader never reads past
// what is there.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/registry.h"

using json = nlohmann::json;

namespace {

// Carries a member of each field type these tests exercise. The cases build a fresh one each time,
// so a value left by an earlier read can't make a later case pass.
class Sample : public engine::Behaviour {
 public:
  bool flag = false;
  int count = 0;
  float speed = 0.0f;
  double precise = 0.0;
  std::string word;
  engine::Vec2 size{0.0f};
  engine::Vec3 offset{0.0f};
  engine::Vec4 rect{0.0f};
  engine::Color tint;
  std::vector<int> steps;
  std::vector<std::vector<float>> grid;
  std::vector<std::string> names;
  engine::ObjectRef target;
  engine::TemplateRef prefab;
};

// The quoted names are what the case tables use, since field() looks members up by these strings;
// renaming one here means renaming it in the cases and in the expected error texts.
ENGINE_REGISTER(Sample) {
  t.field("flag", &Sample::flag);
  t.field("count", &Sample::count);
  t.field("speed", &Sample::speed);
  t.field("precise", &Sample::precise);
  t.field("word", &Sample::word);
  t.field("size", &Sample::size);
  t.field("offset", &Sample::offset);
  t.field("rect", &Sample::rect);
  t.field("tint", &Sample::tint);
  t.field("steps", &Sample::steps);
  t.field("grid", &Sample::grid);
  t.field("names", &Sample::names);
  t.field("target", &Sample::target);
  t.field("prefab", &Sample::prefab);
}

// An unknown name records a test failure, then returns a shared empty FieldInfo so that the
// reference stays valid. EXPECT is used because the ASSERT macros can't be used in a function that
// returns a value. Callers check f.read before going on, which skips the empty entry instead of
// calling through it.
const engine::FieldInfo& field(const char* name) {
  const engine::FieldInfo* f = engine::Registry::instance().find("Sample")->field(name);
  EXPECT_NE(f, nullptr) << name;
  static const engine::FieldInfo kNone{};
  return f ? *f : kNone;
}

TEST(FieldCodec, WhatIsReadIsWrittenBackTheSame) {
  struct Case {
    const char* field;
    json value;
  };
  // Each value is already in the form the writer produces, so one JSON serves as both input and
  // expected output. The fractions, such as 2.5 and 0.125, are exact in binary, so passing through
  // a float doesn't change them. Empty lists are spelled json::array() to keep them lists.
  for (const Case& c : {Case{"flag", true}, Case{"count", -12}, Case{"speed", 2.5},
                        Case{"precise", 0.125}, Case{"word", "hello"}, Case{"size", {1.0, 2.0}},
                        Case{"offset", {1.0, -2.0, 3.5}}, Case{"rect", {0.0, 0.25, 0.5, 1.0}},
                        Case{"tint", {0.5, 0.25, 1.0, 1.0}}, Case{"steps", {3, 1, 2}},
                        Case{"steps", json::array()}, Case{"grid", {{1.0, 2.0}, json::array(), json::array({3.0})}},
                        Case{"names", {"a", "b"}}, Case{"target", nullptr},
                        Case{"prefab", nullptr}}) {
    const engine::FieldInfo& f = field(c.field);
    if (!f.read) continue;
    Sample s;
    engine::LoadContext ctx;
    ASSERT_TRUE(f.read(s, c.value, ctx)) << c.field << ": " << ctx.error;
    EXPECT_EQ(f.write(s), c.value) << c.field;
  }
}

TEST(FieldCodec, OtherFormsReadToTheSameValue) {
  struct Case {
    const char* field;
    json given, written;
  };
  // Here the input differs from what is written back. In "#ff0080" the last pair is 0x80 = 128,
  // hence blue 128/255, and a colour without alpha gets 1.0, in hex or as three numbers. JSON
  // equality compares integers and floats by value, so 4.0 against 4 checks the number and not how
  // it is stored, while true is never equal to 1.
  for (const Case& c : {Case{"flag", 1, true}, Case{"count", 4.0, 4}, Case{"speed", 3, 3.0},
                        Case{"tint", "#ff0080", {1.0, 0.0, 128 / 255.0f, 1.0}},
                        Case{"tint", {1.0, 0.5, 0.0}, {1.0, 0.5, 0.0, 1.0}}}) {
    const engine::FieldInfo& f = field(c.field);
    if (!f.read) continue;
    Sample s;
    engine::LoadContext ctx;
    ASSERT_TRUE(f.read(s, c.given, ctx)) << c.field << ": " << ctx.error;
    EXPECT_EQ(f.write(s), c.written) << c.field;
  }
}

TEST(FieldCodec, BadValuesAreRefusedNamingTheFieldAndWhatWasExpected) {
  struct Case {
    const char* field;
    json value;
    const char* error;
  };
  // 5000000000 is a valid JSON integer but lies above the 32-bit maximum of 2147483647, so it gets
  // the range message and not the type one. For lists the name grows an index per level:
  // 'grid[1][1]' is the true in the second row.
  for (const Case& c :
       {Case{"flag", 2, "field 'flag': expected a bool, got an integer"},
        Case{"count", 1.5, "field 'count': expected an int, got a number"},
        Case{"count", 5000000000, "field 'count': integer out of range"},
        Case{"speed", "fast", "field 'speed': expected a number, got a string"},
        Case{"word", json::object(), "field 'word': expected a string, got an object"},
        Case{"offset", {1, 2}, "field 'offset': expected an array of 3 numbers"},
        Case{"offset", {1, "y", 3}, "field 'offset': expected numbers in the vector"},
        Case{"tint", "#12", "expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"#12\""},
        Case{"steps", {1, "two"}, "field 'steps[1]': expected an int, got a string"},
        Case{"grid", {json::array({1.0}), {2.0, true}}, "field 'grid[1][1]': expected a number, got a bool"},
        Case{"names", "a", "field 'names': expected a list, got a string"},
        Case{"target", 3, "field 'target': expected an object path or null, got an integer"}}) {
    const engine::FieldInfo& f = field(c.field);
    if (!f.read) continue;
    Sample s;
    engine::LoadContext ctx;
    // File and field are filled in before the read because the expected message is made up of them
    // as well as the fault itself.
    ctx.file = "scene.json";
    ctx.field = c.field;
    EXPECT_FALSE(f.read(s, c.value, ctx)) << c.field << " = " << c.value.dump();
    EXPECT_NE(ctx.error.find(c.error), std::string::npos) << ctx.error;
    // With a start position of 0, rfind can match only at the very beginning, so this demands that
    // the line opens with the file name.
    EXPECT_EQ(ctx.error.rfind("scene.json: ", 0), 0u) << ctx.error;
  }
}

TEST(FieldCodec, ReaderGivesNullForWhatIsNotThereAndWriterBuildsNestedValues) {
  const json doc = {{"list", {1, 2}}, {"name", "x"}};
  const engine::FieldReader in(doc);
  EXPECT_TRUE(in.has("list"));
  EXPECT_FALSE(in.has("missing"));
  // A missing key, an index past the end, an index into a string and a key into a list all give a
  // null reader, so lookups can be chained without a check at each step.
  EXPECT_TRUE(in["missing"].isNull());
  EXPECT_TRUE(in["list"][5].isNull());
  EXPECT_TRUE(in["name"][0].isNull());
  EXPECT_TRUE(in["list"]["key"].isNull());
  EXPECT_EQ(in["list"][1].asInteger(), 2);
  EXPECT_EQ(in["list"].size(), 2u);
  EXPECT_STREQ(in["name"].kindName(), "a string");

  json out;
  engine::FieldWriter w(out);
  // The writer fills out in place, so out has to outlive it. member() and append() each return a
  // writer for the new slot, which is why list can go on adding to "args" over several statements.
  w.member("method").string("Go");
  engine::FieldWriter list = w.member("args");
  list.append().integer(1);
  list.append().list();
  list.append().member("k").boolean(true);
  w.member("none").null();
  EXPECT_EQ(out, json({{"method", "Go"}, {"args", {1, json::array(), {{"k", true}}}}, {"none", nullptr}}));
}

}  // namespace
