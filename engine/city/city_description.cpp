/*
 * Turns JSON text into a CityDescription, accepting it whole or not at all. readCityDescription
 * parses the text, then readAll takes the fields one by one through Reader, whose helpers check
 * presence, kind and range, and stops at the first refusal. They share one LoadContext, which
 * carries the path of the field being read and the error text. The reading order matters, because
 * some limits come from values read earlier: the grid size bounds the cells, and the lane width
 * bounds the road widths.
 */
#include "engine/city/city_description.h"

#include <cmath>
#include <exception>

#include <nlohmann/json.hpp>

#include "engine/core/data_reader.h"

namespace engine::city {
namespace {

// The shared checked parser: depth limit (the reader below recurses),
// numbers beyond double range, position of the refusal in the document.
bool parse(std::string_view text, const std::string& file, nlohmann::json& out, std::string& error) {
  return parseJsonText(text, file, out, error);
}

// Field-by-field reading with the field's path kept in the context, so every
// refusal names it ("districts[2].max_height").
class Reader {
 public:
  // Keeps a reference, so the context must outlive the reader.
  Reader(LoadContext& ctx) : ctx_(ctx) {}  // NOLINT

  // Runs f with name added to the field path, then puts the old path back whether f passed or not.
  // Any refusal has to be raised inside f, while the path is still the long one. Nested calls
  // build it up: "districts", then "[2]" joined without a dot, then "max_height" with one, giving
  // "districts[2].max_height". The name must not be empty, since its first character is examined.
  template <class T, class F>
  bool scoped(const std::string& name, F&& f) {
    const std::string saved = ctx_.field;
    ctx_.field = saved.empty() ? name : saved + (name.front() == '[' ? "" : ".") + name;
    const bool ok = f();
    ctx_.field = saved;
    return ok;
  }

  // Reads a required number; both limits are allowed values. The result goes to a local first, so
  // v keeps its old value on every refusal.
  bool number(FieldReader obj, const char* key, float& v, float lo, float hi) {
    return scoped<float>(key, [&] {
      if (!obj.has(key)) return ctx_.fail("missing (a number from " + fmt(lo) + " to " + fmt(hi) + ")");
      float x = 0;
      if (!readFiniteFloat(obj[key], x, ctx_)) return false;
      if (x < lo || x > hi)
        return ctx_.fail("expected a number from " + fmt(lo) + " to " + fmt(hi) + ", got " + fmt(x));
      v = x;
      return true;
    });
  }

  bool integer(FieldReader obj, const char* key, int& v, int lo, int hi) {
    return scoped<int>(key, [&] {
      if (!obj.has(key))
        return ctx_.fail("missing (a whole number from " + std::to_string(lo) + " to " +
                         std::to_string(hi) + ")");
      int x = 0;
      if (!FieldCodec<int>::read(obj[key], x, ctx_)) return false;
      if (x < lo || x > hi)
        return ctx_.fail("expected a whole number from " + std::to_string(lo) + " to " +
                         std::to_string(hi) + ", got " + std::to_string(x));
      v = x;
      return true;
    });
  }

  // An absent key counts as success and leaves v alone, so the caller's default stands. A key that
  // is present must still hold a readable bool.
  bool optionalBool(FieldReader obj, const char* key, bool& v) {
    if (!obj.has(key)) return true;
    return scoped<bool>(key, [&] { return FieldCodec<bool>::read(obj[key], v, ctx_); });
  }

  bool string(FieldReader obj, const char* key, std::string& v) {
    return scoped<std::string>(key, [&] {
      if (!obj.has(key)) return ctx_.fail("missing (a string)");
      return FieldCodec<std::string>::read(obj[key], v, ctx_);
    });
  }

  // Matches a required string against a table of names and stores the paired value. The match is
  // exact, including case. The names are joined first because both messages list them, for example
  // "buildings, park, plaza".
  template <class E>
  bool choice(FieldReader obj, const char* key, E& v,
              std::initializer_list<std::pair<const char*, E>> names) {
    return scoped<E>(key, [&] {
      std::string all;
      for (const auto& [n, e] : names) all += (all.empty() ? "" : ", ") + std::string(n);
      if (!obj.has(key)) return ctx_.fail("missing (one of " + all + ")");
      std::string s;
      if (!FieldCodec<std::string>::read(obj[key], s, ctx_)) return false;
      for (const auto& [n, e] : names)
        if (s == n) return v = e, true;
      return ctx_.fail("expected one of " + all + ", got \"" + s + "\"");
    });
  }

  // A [column, row] pair inside the grid.
  bool cell(FieldReader obj, const char* key, int& column, int& row, int columns, int rows) {
    return scoped<int>(key, [&] {
      if (!obj.has(key)) return ctx_.fail("missing (a [column, row] pair)");
      const FieldReader c = obj[key];
      if (!c.isList() || c.size() != 2) return ctx_.fail("expected a [column, row] pair");
      int x = 0, z = 0;
      if (!FieldCodec<int>::read(c[size_t(0)], x, ctx_) || !FieldCodec<int>::read(c[size_t(1)], z, ctx_))
        return false;
      if (x < 0 || x >= columns || z < 0 || z >= rows)
        return ctx_.fail("cell [" + std::to_string(x) + ", " + std::to_string(z) +
                         "] is outside the grid of " + std::to_string(columns) + " x " +
                         std::to_string(rows) + " blocks");
      column = x;
      row = z;
      return true;
    });
  }

  // Calls each for the entries in document order and stops at the first that returns false. The
  // length is checked before any entry is read, and an entry that is not an object is refused
  // here, so the callback can go straight to its fields.
  template <class F>
  bool list(FieldReader obj, const char* key, size_t max, F&& each) {
    if (!obj.has(key)) return true;  // lists are optional: none is an empty list
    return scoped<int>(key, [&] {
      const FieldReader l = obj[key];
      if (!l.isList()) return ctx_.fail(std::string("expected a list, got ") + l.kindName());
      if (l.size() > max) return ctx_.fail("more than " + std::to_string(max) + " entries");
      for (size_t i = 0; i < l.size(); ++i) {
        const bool ok = scoped<int>("[" + std::to_string(i) + "]", [&] {
          if (!l[i].isObject()) return ctx_.fail(std::string("expected an object, got ") + l[i].kindName());
          return each(l[i]);
        });
        if (!ok) return false;
      }
      return true;
    });
  }

  LoadContext& ctx() { return ctx_; }

 private:
  // Six significant digits hide float rounding in the messages: the limit 2.8f, which is not
  // exactly 2.8, prints as "2.8".
  static std::string fmt(float x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(x));
    return buf;
  }
  LoadContext& ctx_;
};

constexpr std::initializer_list<std::pair<const char*, District>> kDistricts = {
    {"downtown", District::Downtown},       {"commercial", District::Commercial},
    {"residential", District::Residential}, {"industrial", District::Industrial},
    {"waterfront", District::Waterfront},
};
constexpr std::initializer_list<std::pair<const char*, BuildingStyle>> kStyles = {
    {"office", BuildingStyle::Office}, {"apartment", BuildingStyle::Apartment},
    {"brick", BuildingStyle::Brick},   {"shop", BuildingStyle::Shop},
    {"warehouse", BuildingStyle::Warehouse}, {"tower", BuildingStyle::Tower},
};
constexpr std::initializer_list<std::pair<const char*, BlockKind>> kKinds = {
    {"buildings", BlockKind::Buildings},
    {"park", BlockKind::Park},
    {"plaza", BlockKind::Plaza},
};

// Fills d in place and may leave it half filled on failure, so the caller passes a scratch object.
bool readAll(FieldReader doc, CityDescription& d, Reader& r) {
  LoadContext& ctx = r.ctx();
  if (!doc.isObject()) return ctx.fail(std::string("expected an object, got ") + doc.kindName());
  int seed = 1;
  if (!r.integer(doc, "seed", seed, 0, 2147483647)) return false;
  // The seed is read as an int, which is why its upper limit is the largest 32-bit signed value;
  // it is widened only here.
  d.seed = uint64_t(seed);
  if (!r.integer(doc, "columns", d.columns, 8, 24)) return false;
  if (!r.integer(doc, "rows", d.rows, 8, 24)) return false;
  if (!r.number(doc, "block_width", d.block_width, 40, 200)) return false;
  if (!r.number(doc, "block_depth", d.block_depth, 40, 200)) return false;
  // Must be read before the two road widths, whose lower limits are computed from it. At 3.5 m a
  // street needs at least 11.4 m and an avenue 19.4 m.
  if (!r.number(doc, "lane_width", d.lane_width, 2.8f, 4.5f)) return false;
  // A street holds a lane each way and a parking strip each side (2.2 m or more).
  if (!r.number(doc, "street_width", d.street_width, 2 * d.lane_width + 4.4f, 30)) return false;
  // An avenue holds two lanes each way, a median and the parking strips.
  if (!r.number(doc, "avenue_width", d.avenue_width, 4 * d.lane_width + 5.4f, 40)) return false;
  if (!r.integer(doc, "avenue_line", d.avenue_line, 1, d.columns - 1)) return false;
  if (!r.number(doc, "sidewalk_width", d.sidewalk_width, 2, 8)) return false;
  if (!r.number(doc, "kerb_height", d.kerb_height, 0.05f, 0.3f)) return false;
  if (!r.number(doc, "alley_width", d.alley_width, 3, 8)) return false;
  if (!r.number(doc, "alley_chance", d.alley_chance, 0, 1)) return false;
  if (!r.number(doc, "edge_margin", d.edge_margin, 10, 100)) return false;
  if (!r.number(doc, "promenade_depth", d.promenade_depth, 8, 40)) return false;
  if (!r.number(doc, "water_depth", d.water_depth, 20, 200)) return false;
  if (!r.cell(doc, "park", d.park_column, d.park_row, d.columns, d.rows)) return false;
  if (!r.cell(doc, "plaza", d.plaza_column, d.plaza_row, d.columns, d.rows)) return false;
  // The generator tests for the park first, so a plaza on the same block would not be built.
  if (d.park_column == d.plaza_column && d.park_row == d.plaza_row) {
    // Set by hand because no scoped call is open here. It need not be restored, as the load ends
    // with this refusal.
    ctx.field = "plaza";
    return ctx.fail("the plaza and the park are on the same block");
  }
  if (!r.integer(doc, "ramps", d.ramps, 0, 8)) return false;
  if (!r.number(doc, "parked_car_spacing", d.parked_car_spacing, 8, 200)) return false;
  if (!r.number(doc, "lamp_spacing", d.lamp_spacing, 10, 80)) return false;

  std::vector<DistrictArea> districts;
  const bool districts_ok = r.list(doc, "districts", 32, [&](FieldReader e) {
    DistrictArea a;
    if (!r.choice(e, "district", a.district, kDistricts)) return false;
    if (!r.cell(e, "from", a.min_column, a.min_row, d.columns, d.rows)) return false;
    if (!r.cell(e, "to", a.max_column, a.max_row, d.columns, d.rows)) return false;
    // Both corners belong to the area, so equal ones are valid and mean a single block; from [3,
    // 3] to [6, 6] covers 16 blocks.
    if (a.max_column < a.min_column || a.max_row < a.min_row) {
      return r.scoped<int>("to", [&] { return ctx.fail("lies south or west of 'from'"); });
    }
    if (!r.number(e, "min_height", a.min_height, 4, 200)) return false;
    // The area's own minimum is the lower limit, so the range can't be inverted: with min_height
    // 24, a max_height of 20 is refused, while 24 gives equal heights.
    if (!r.number(e, "max_height", a.max_height, a.min_height, 200)) return false;
    if (!r.number(e, "shop_chance", a.shop_chance, 0, 1)) return false;
    // Document order is kept and has meaning: where areas overlap, the generator uses the last one
    // that contains the block.
    districts.push_back(a);
    return true;
  });
  if (!districts_ok) return false;

  std::vector<Landmark> landmarks;
  const bool landmarks_ok = r.list(doc, "landmarks", 16, [&](FieldReader e) {
    Landmark l;
    if (!r.string(e, "name", l.name)) return false;
    if (!r.cell(e, "cell", l.column, l.row, d.columns, d.rows)) return false;
    if (!r.number(e, "height", l.height, 10, 300)) return false;
    if (!r.choice(e, "style", l.style, kStyles)) return false;
    landmarks.push_back(std::move(l));
    return true;
  });
  if (!landmarks_ok) return false;

  std::vector<BlockOverride> overrides;
  const bool overrides_ok = r.list(doc, "overrides", 64, [&](FieldReader e) {
    BlockOverride o;
    if (!r.cell(e, "cell", o.column, o.row, d.columns, d.rows)) return false;
    if (!r.choice(e, "kind", o.kind, kKinds)) return false;
    // False, whether given or left out, does not forbid an alley; the generator acts only on true
    // and otherwise leaves it to alley_chance.
    if (!r.optionalBool(e, "alley", o.alley)) return false;
    // When several overrides name the same block, the generator takes the kind from the first.
    overrides.push_back(o);
    return true;
  });
  if (!overrides_ok) return false;

  d.districts = std::move(districts);
  d.landmarks = std::move(landmarks);
  d.overrides = std::move(overrides);
  return true;
}

}  // namespace

bool readCityDescription(std::string_view json_text, const std::string& file, CityDescription& out,
                         std::string& error) {
  nlohmann::json doc;
  if (!parse(json_text, file, doc, error)) return false;
  LoadContext ctx;
  ctx.file = file;
  Reader reader(ctx);
  CityDescription d;
  if (!readAll(doc, d, reader)) {
    // The fallback covers a refusal that left no text in the context, so a false return from here
    // still names the file.
    error = ctx.error.empty() ? file + ": not a city description" : ctx.error;
    return false;
  }
  // Reached only after every field has passed, which is what keeps out unchanged on failure.
  out = std::move(d);
  return true;
}

}  // namespace engine::city
