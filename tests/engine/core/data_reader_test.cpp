// The reader every loader uses: file size cap, nesting limit, numbers in
// range, and errors that name file, object path and field.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

#include "engine/core/data_reader.h"
#include "engine/core/file_system.h"

namespace {

using engine::FieldReader;
using engine::LoadContext;
using engine::Presence;
using engine::Range;
using json = nlohmann::json;

// A count of zero or less gives an empty string.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Files in memory; `claimed` sizes stand in for what stat() would say.
class MemoryFiles final : public engine::FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::map<std::string, uint64_t> claimed;
  int reads = 0;

  std::optional<std::string> readFile(const std::filesystem::path& p) override {
    // Counted before the lookup, so an attempt on a missing file shows up too; the none.json case
    // expects 1.
    ++reads;
    auto it = files.find(p.string());
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  std::optional<uint64_t> fileSize(const std::filesystem::path& p) override {
    auto it = claimed.find(p.string());
    // A file without a claimed size reports none even when it exists, which forces the reader to
    // check the length after reading.
    if (it == claimed.end()) return std::nullopt;
    return it->second;
  }
  bool exists(const std::filesystem::path& p) override { return files.count(p.string()) > 0; }
  // The remaining overrides only satisfy the interface: they store nothing, and writing, renaming
  // and removing report failure.
  bool createDirectories(const std::filesystem::path&) override { return true; }
  bool writeFileDurably(const std::filesystem::path&, std::string_view, std::string*) override { return false; }
  bool rename(const std::filesystem::path&, const std::filesystem::path&, std::string*) override { return false; }
  bool syncDirectory(const std::filesystem::path&, std::string*) override { return true; }
  bool remove(const std::filesystem::path&) override { return false; }
};

TEST(DataReaderTest, FilesPastTheirCapAreRefusedBeforeParsing) {
  MemoryFiles fs;
  fs.files["small.json"] = "[1]";
  // 100 spaces and the 3 characters of [1] make the 103 bytes named in the expected error, past
  // the cap of 64.
  fs.files["big.json"] = std::string(100, ' ') + "[1]";  // size unknown until read
  fs.files["huge.json"] = "[1]";
  fs.claimed["huge.json"] = uint64_t(1) << 40;  // stat says 1 TiB: never read
  struct Case {
    const char* file;
    bool ok;
    const char* error;
    // Tells the two refusals apart: 0 when the reported size is enough to refuse the file, 1 when
    // its content had to be fetched first.
    int reads;
  };
  for (const Case& c : {Case{"small.json", true, "", 1}, Case{"big.json", false, "file too large (103 bytes", 1},
                        Case{"huge.json", false, "file too large (1099511627776 bytes", 0},
                        Case{"none.json", false, "none.json: cannot read", 1}}) {
    SCOPED_TRACE(c.file);
    // The file system is shared by the cases, so the counter starts again for each.
    fs.reads = 0;
    std::string error;
    json doc;
    EXPECT_EQ(engine::readJsonFile(fs, c.file, doc, error, {}, 64), c.ok);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(fs.reads, c.reads);
  }
}

TEST(DataReaderTest, ParsingNamesWhereInTheDocumentItStopped) {
  // Nesting of exactly this depth parses and one level more fails. An expected message below
  // spells the limit out as 128, so changing the constant means changing that text as well.
  const int limit = engine::kMaxJsonDepth;
  struct Case {
    std::string text;
    bool comments;
    std::string error;  // empty: parses
  };
  // 1e999 and the 400 nines both exceed the largest double, about 1.8e308, one written with an
  // exponent and one as plain digits. The 100000 open objects must end in an error rather than
  // exhaust the stack, and their path is shortened in the middle. In the cut-off array the error
  // points at /a/1, the element expected after the comma.
  const Case cases[] = {
      {R"({"a": [1, 2.5, "x"]})", false, ""},
      {R"({"a": {"b": [0, 1e999]}})", false, "f.json: at /a/b/1: number out of range"},
      {R"({"a": )" + repeat("9", 400) + "}", false, "at /a: number out of range"},
      {repeat("[", limit) + repeat("]", limit), false, ""},
      {repeat("[", limit + 1) + repeat("]", limit + 1), false, "nested too deep (more than 128"},
      {repeat("{\"k\":", 100000), false, "/k/k/k/k/k/k/.../k/k/k: nested too deep"},
      {"{\"a\": 1 // note\n}", false, "not valid JSON"},
      {"{\"a\": 1 // note\n}", true, ""},
      {R"({"a": [1,)", false, "at /a/1: not valid JSON"},
      {"{\"a\": \"\xff\"}", false, "at /a: not valid JSON"},  // not UTF-8
      {"", false, "not valid JSON"},
  };
  for (const Case& c : cases) {
    // One text is 500000 characters long, so only its start goes into the trace.
    SCOPED_TRACE(c.text.substr(0, 40));
    json out;
    std::string error;
    engine::JsonOptions options;
    options.comments = c.comments;
    // The expected outcome follows from the error column. The text with a comment appears twice,
    // refused by default and accepted once the option is set.
    EXPECT_EQ(engine::parseJsonText(c.text, "f.json", out, error, options), c.error.empty());
    if (!c.error.empty()) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

TEST(DataReaderTest, FieldsAreCheckedByKindRangeAndPresence) {
  // Each value is valid JSON and goes wrong only against the type or range asked for: 1e39 fits a
  // double but not a float, whose limit is about 3.4e38, and -2.5 must be refused as an int rather
  // than cut to -2.
  const json road = json::parse(R"({"width": 3.5, "lanes": 12, "name": 5, "speed": 1e39, "limit": -2.5})");
  struct Case {
    // The lambdas write to the locals below through references, so the values can be checked after
    // the loop.
    std::function<bool(LoadContext&)> read;
    std::string error;  // empty: reads
  };
  float width = 0, speed = 0;
  // missing starts at 7 so that a reader that zeroes absent fields would be noticed.
  int lanes = 0, limit = 0, missing = 7;
  std::string name;
  const Case cases[] = {
      {[&](LoadContext& c) { return engine::readField(road, "width", width, c, {0.5, 20}); }, ""},
      {[&](LoadContext& c) { return engine::readField(road, "lanes", lanes, c, {1, 8}); },
       "roads.json: object 'roads/3', field 'lanes': expected 1..8, got 12"},
      {[&](LoadContext& c) { return engine::readField(road, "name", name, c); },
       "field 'name': expected a string, got an integer"},
      {[&](LoadContext& c) { return engine::readField(road, "speed", speed, c); },
       "field 'speed': number out of float range"},
      {[&](LoadContext& c) { return engine::readField(road, "limit", limit, c); },
       "field 'limit': expected an int, got a number with a fraction"},
      {[&](LoadContext& c) { return engine::readField(road, "gone", missing, c); }, ""},
      {[&](LoadContext& c) {
         // The same absent key passed as optional in the case before; only the presence argument
         // turns it into an error.
         return engine::readField(road, "gone", missing, c, {}, Presence::Required);
       },
       "field 'gone': missing"},
      {[&](LoadContext& c) { return engine::readField(road["width"], "x", width, c); },
       "expected an object, got a number"},
  };
  for (const Case& k : cases) {
    // A new context for each case, so an error from one cannot satisfy the check of the next.
    LoadContext ctx;
    ctx.file = "roads.json";
    ctx.object_path = "roads/3";
    EXPECT_EQ(k.read(ctx), k.error.empty()) << ctx.error;
    if (!k.error.empty()) {
      EXPECT_NE(ctx.error.find(k.error), std::string::npos) << ctx.error;
    }
    EXPECT_TRUE(ctx.field.empty());  // restored after each read
  }
  EXPECT_FLOAT_EQ(width, 3.5f);
  EXPECT_EQ(lanes, 0);    // refused values leave the default
  EXPECT_EQ(missing, 7);  // absent optional ones too
}

TEST(DataReaderTest, NumbersInTextMustBeWholeAndFinite) {
  struct Case {
    const char* text;
    std::optional<double> number;
    // Kept apart from number because some texts are valid only as a double, such as 2.5 and 1e3.
    std::optional<int64_t> integer;
  };
  // The whole text must be used, so a space on either side or a trailing letter refuses it. The
  // two rows around INT64_MAX expect the same double, 2 to the power 63, since a double cannot
  // tell them apart. Integer parsing therefore cannot go through a double: it must accept the
  // first and refuse the second.
  const Case cases[] = {
      {"2.5", 2.5, std::nullopt},   {"-3", -3, -3},
      {"+7", 7, 7},                 {"1e3", 1000, std::nullopt},
      {"1e999", std::nullopt, std::nullopt},
      {"-1e400", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt},
      {"-inf", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {" 5", std::nullopt, std::nullopt},
      {"5 ", std::nullopt, std::nullopt},
      {"1.5x", std::nullopt, std::nullopt},
      {"9223372036854775807", 9223372036854775807.0, INT64_MAX},
      {"9223372036854775808", 9223372036854775808.0, std::nullopt},
      {"18446744073709551615", 18446744073709551615.0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double d = -1;
    int64_t i = -1;
    EXPECT_EQ(engine::parseNumberText(c.text, d), c.number.has_value());
    if (c.number) {
      EXPECT_DOUBLE_EQ(d, *c.number);
    }
    EXPECT_EQ(engine::parseIntegerText(c.text, i), c.integer.has_value());
    if (c.integer) {
      EXPECT_EQ(i, *c.integer);
    }
  }
  double d = 0;
  // 11 is well formed, so only the upper bound of 10 can refuse it; the integer call below checks
  // the same bound.
  EXPECT_FALSE(engine::parseNumberText("11", d, Range{0, 10}));
  int64_t i = 0;
  EXPECT_FALSE(engine::parseIntegerText("11", i, 0, 10));
}

}  // namespace
