/*
 * Turns the looks file into a checked catalogue of bodies, named looks and crowd palettes, and
 * draws crowd members from it. personLooks() loads the text once per file path and hands it to
 * readLooks(), which walks the JSON with one Reader that carries the current object path, field
 * and error. Bodies are read first, because looks and the crowd refer to them by name. The result
 * is built in a local catalogue and moved out after the last check, so a bad file leaves the
 * caller's catalogue as it was.
 */
#include "engine/render/content/looks.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/core/data_reader.h"
#include "engine/core/file_system.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/content/library.h"

namespace engine {
namespace {

using json = nlohmann::json;

struct NamedPart {
  const char* name;
  PersonPart part;
};
// The names a file may use for parts. The error text in Reader::part() repeats this list by hand,
// as hairStyle() does for the hair names, so a new entry has to be added there too.
constexpr NamedPart kParts[] = {{"short", PersonPart::HairShort}, {"long", PersonPart::HairLong},
                                {"bun", PersonPart::HairBun},     {"cap", PersonPart::Cap},
                                {"belt", PersonPart::Belt},       {"badge", PersonPart::Badge},
                                {"beard", PersonPart::Beard}};
// The three hair parts exclude one another, so this mask (1 | 2 | 4 = 7) clears the old style
// before a new one is set.
constexpr uint32_t kHairBits =
    partBit(PersonPart::HairShort) | partBit(PersonPart::HairLong) | partBit(PersonPart::HairBun);

// Reads one JSON document through the shared checked parser
// (engine/core/data_reader.h): depth limit, numbers beyond double range.
bool parse(std::string_view text, const std::string& file, json& out, std::string& error) {
  return parseJsonText(text, file, out, error);
}

// Checked access to JSON values with one shared error context. An absent key counts as success and
// leaves the target alone, which is how the defaults in the structs survive. The reading methods
// set the field name before they check, and it stays set, so a later fail() in the caller still
// names the right field.
class Reader {
 public:
  Reader(const std::string& file) { ctx_.file = file; }
  LoadContext& ctx() { return ctx_; }

  void at(std::string path, std::string field = {}) {
    ctx_.object_path = std::move(path);
    ctx_.field = std::move(field);
  }
  // Rejects keys outside the given list, so a misspelt key is reported with the names that would
  // have been accepted instead of silently leaving a default in place.
  bool object(const json& v, std::initializer_list<const char*> keys) {
    if (!v.is_object()) return ctx_.fail(std::string("expected an object, got ") + FieldReader(v).kindName());
    for (const auto& [k, _] : v.items()) {
      bool known = false;
      std::string list;
      for (const char* key : keys) {
        known |= k == key;
        list += list.empty() ? "" : ", ";
        list += key;
      }
      if (!known) {
        ctx_.field = k;
        return ctx_.fail("unknown key (expected one of: " + list + ")");
      }
    }
    return true;
  }
  // Both limits are allowed values. The target is written before the range check, so after a
  // failure its value must be thrown away.
  bool number(const json& obj, const char* key, float& v, float lo, float hi) {
    if (!obj.contains(key)) return true;
    ctx_.field = key;
    if (!readFiniteFloat(obj[key], v, ctx_)) return false;
    if (v < lo || v > hi)
      return ctx_.fail(std::to_string(v) + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
    return true;
  }
  bool color(const json& obj, const char* key, Color& v) {
    if (!obj.contains(key)) return true;
    ctx_.field = key;
    return FieldCodec<Color>::read(obj[key], v, ctx_);
  }
  bool colors(const json& obj, const char* key, std::vector<Color>& out) {
    if (!obj.contains(key)) return true;
    ctx_.field = key;
    const json& list = obj[key];
    if (!list.is_array() || list.empty()) return ctx_.fail("expected a list of colours");
    // The file's list replaces what was there and does not add to it.
    out.clear();
    for (const json& e : list) {
      Color c;
      if (!FieldCodec<Color>::read(e, c, ctx_)) return false;
      out.push_back(c);
    }
    return true;
  }
  bool string(const json& obj, const char* key, std::string& v) {
    if (!obj.contains(key)) return true;
    ctx_.field = key;
    if (!obj[key].is_string()) return ctx_.fail(std::string("expected a name, got ") + FieldReader(obj[key]).kindName());
    v = obj[key].get<std::string>();
    return true;
  }
  // Adds one part to the bits already set; "none" adds nothing and is not an error.
  bool part(const std::string& name, uint32_t& bits) {
    if (name == "none") return true;
    for (const NamedPart& p : kParts)
      if (name == p.name) return bits |= partBit(p.part), true;
    return ctx_.fail("unknown part \"" + name + "\" (expected one of: none, short, long, bun, cap, belt, badge, beard)");
  }
  // Replaces the hair and keeps the other parts. With long hair and a belt the bits are 2 + 16 =
  // 18; the style "bun" clears the 2 and sets 4, giving 20. The names are checked here first,
  // because part() would also accept "cap" or "belt".
  bool hairStyle(const std::string& name, uint32_t& bits) {
    if (name != "none" && name != "short" && name != "long" && name != "bun")
      return ctx_.fail("unknown hair style \"" + name + "\" (expected one of: short, long, bun, none)");
    bits &= ~kHairBits;
    return part(name, bits);
  }

 private:
  LoadContext ctx_;
};

// The chain stops at the first failure, so the error describes the first problem found. Dimensions
// left out keep the defaults of BodyShape.
bool readBody(Reader& r, const std::string& name, const json& v, BodyShape& b) {
  r.at("bodies/" + name);
  return r.object(v, {"height", "build", "hips", "belly", "chest"}) && r.number(v, "height", b.height, 1.2f, 2.2f) &&
         r.number(v, "build", b.build, 0.75f, 1.4f) && r.number(v, "hips", b.hips, 0.8f, 1.3f) &&
         r.number(v, "belly", b.belly, 0.0f, 1.0f) && r.number(v, "chest", b.chest, 0.0f, 1.0f);
}

// Fills a look that starts with the default values. The catalogue must already hold the bodies,
// since the look's body is checked against them.
bool readLook(Reader& r, const std::string& name, const json& v, const LooksCatalogue& cat, PersonLookData& l) {
  r.at("looks/" + name);
  if (!r.object(v, {"body", "skin", "hair", "hair_style", "shirt", "trousers", "shoes", "accent", "sleeves", "parts",
                    "texture"}))
    return false;
  if (!v.contains("body")) {
    r.ctx().field = "body";
    return r.ctx().fail("missing (every look names its body)");
  }
  if (!r.string(v, "body", l.body)) return false;
  if (!cat.bodies.count(l.body)) {
    std::string known;
    for (const auto& [b, _] : cat.bodies) known += (known.empty() ? "" : ", ") + b;
    return r.ctx().fail("unknown body \"" + l.body + "\" (bodies: " + known + ")");
  }
  if (!r.color(v, "skin", l.skin) || !r.color(v, "hair", l.hair) || !r.color(v, "shirt", l.shirt) ||
      !r.color(v, "trousers", l.trousers) || !r.color(v, "shoes", l.shoes) || !r.color(v, "accent", l.accent))
    return false;
  if (v.contains("parts")) {
    r.ctx().field = "parts";
    const json& parts = v["parts"];
    if (!parts.is_array()) return r.ctx().fail("expected a list of part names");
    // A given list replaces the default parts, including the default short hair: "parts": ["cap"]
    // without a hair style gives a cap and no hair.
    l.parts = 0;
    for (const json& p : parts) {
      if (!p.is_string()) return r.ctx().fail("expected part names");
      if (!r.part(p.get<std::string>(), l.parts)) return false;
    }
  }
  // Read after the parts, so a hair style named here wins over one in the list. An empty string
  // counts as not given, as it does for sleeves and texture below.
  std::string style;
  if (!r.string(v, "hair_style", style)) return false;
  if (!style.empty() && !r.hairStyle(style, l.parts)) return false;
  std::string sleeves;
  if (!r.string(v, "sleeves", sleeves)) return false;
  if (!sleeves.empty()) {
    if (sleeves != "long" && sleeves != "short")
      return r.ctx().fail("unknown sleeves \"" + sleeves + "\" (expected long or short)");
    l.long_sleeves = sleeves == "long";
  }
  if (!r.string(v, "texture", l.texture)) return false;
  if (!l.texture.empty() && !ContentLibrary::instance().hasTexture(l.texture))
    return r.ctx().fail("unknown texture \"" + l.texture + "\"");
  return true;
}

// Reads the palettes; those left out stay empty, and crowdLook() then uses its fallback values.
// Body names are checked against the bodies already in the catalogue.
bool readCrowd(Reader& r, const json& v, LooksCatalogue& cat) {
  r.at("crowd");
  auto& c = cat.crowd;
  if (!r.object(v, {"bodies", "skins", "hair", "hair_styles", "shirts", "trousers", "shoes", "long_sleeves"}) ||
      !r.colors(v, "skins", c.skins) || !r.colors(v, "hair", c.hair) || !r.colors(v, "shirts", c.shirts) ||
      !r.colors(v, "trousers", c.trousers) || !r.colors(v, "shoes", c.shoes) ||
      !r.number(v, "long_sleeves", c.long_sleeves, 0.0f, 1.0f))
    return false;
  if (v.contains("bodies")) {
    r.ctx().field = "bodies";
    const json& list = v["bodies"];
    if (!list.is_array() || list.empty()) return r.ctx().fail("expected a list of body names");
    c.bodies.clear();
    for (const json& b : list) {
      if (!b.is_string()) return r.ctx().fail("expected body names");
      if (!cat.bodies.count(b.get<std::string>())) return r.ctx().fail("unknown body \"" + b.get<std::string>() + "\"");
      c.bodies.push_back(b.get<std::string>());
    }
  }
  if (v.contains("hair_styles")) {
    r.ctx().field = "hair_styles";
    const json& list = v["hair_styles"];
    if (!list.is_array() || list.empty()) return r.ctx().fail("expected a list of hair styles");
    c.hair_styles.clear();
    for (const json& s : list) {
      if (!s.is_string()) return r.ctx().fail("expected hair style names");
      // Starting from zero stores hair bits alone, so "none" becomes an entry of 0 that can be
      // drawn like the other styles.
      uint32_t bits = 0;
      if (!r.hairStyle(s.get<std::string>(), bits)) return false;
      c.hair_styles.push_back(bits);
    }
  }
  return true;
}

// Wraps the number round the list, so 7 in a list of 4 takes entry 3. It returns a reference to
// the list entry or to the fallback, so the caller must copy it before a temporary fallback dies
// at the end of the statement.
template <class T>
const T& pick(const std::vector<T>& list, uint32_t n, const T& fallback) {
  return list.empty() ? fallback : list[n % list.size()];
}

}  // namespace

// The order has to match SkinRegion. The last region takes the shirt's colour with long sleeves
// and the skin's with short ones.
std::array<Color, kSkinRegionCount> PersonLookData::regionColors() const {
  return {skin, hair, shirt, trousers, shoes, accent, long_sleeves ? shirt : skin};
}

// The pointer refers into the map and holds until that look is removed or the catalogue goes away.
const PersonLookData* LooksCatalogue::look(std::string_view name) const {
  auto it = looks.find(name);
  return it == looks.end() ? nullptr : &it->second;
}

PersonLookData LooksCatalogue::crowdLook(uint32_t index) const {
  // The multiplication spreads neighbouring indices apart and the xorshift steps then yield one
  // number per trait. Index 0 starts at 12345 and first draws 3337434234, which takes entry 2 of
  // four bodies. Adding or reordering draws changes the traits that follow for the whole crowd.
  uint32_t h = index * 2654435761u + 12345u;
  auto next = [&] {
    h ^= h << 13;
    h ^= h >> 17;
    h ^= h << 5;
    return h;
  };
  PersonLookData l;
  l.body = pick(crowd.bodies, next(), std::string("average"));
  l.skin = pick(crowd.skins, next(), l.skin);
  l.hair = pick(crowd.hair, next(), l.hair);
  l.shirt = pick(crowd.shirts, next(), l.shirt);
  l.trousers = pick(crowd.trousers, next(), l.trousers);
  l.shoes = pick(crowd.shoes, next(), l.shoes);
  l.parts = pick(crowd.hair_styles, next(), partBit(PersonPart::HairShort));
  // The draw lies between 0 and 0.999, so a share of 0 gives nobody long sleeves and a share of 1
  // gives them to everybody.
  l.long_sleeves = float(next() % 1000) / 1000.0f < crowd.long_sleeves;
  // A catalogue need not contain "average", so an unknown body is swapped for the first one by
  // name.
  if (!bodies.count(l.body)) l.body = bodies.empty() ? "average" : bodies.begin()->first;
  return l;
}

LooksCatalogue LooksCatalogue::builtIn() {
  LooksCatalogue c;
  c.bodies["average"] = BodyShape{};
  c.looks["player"] = PersonLookData{};
  c.crowd.bodies = {"average"};
  c.crowd.skins = {{0.95f, 0.78f, 0.64f}, {0.87f, 0.66f, 0.5f}, {0.68f, 0.47f, 0.33f}, {0.45f, 0.3f, 0.2f}};
  c.crowd.shirts = {{0.85f, 0.2f, 0.2f}, {0.2f, 0.45f, 0.8f}, {0.95f, 0.95f, 0.92f}, {0.2f, 0.6f, 0.35f}};
  c.crowd.trousers = {{0.16f, 0.2f, 0.32f}, {0.12f, 0.12f, 0.13f}, {0.5f, 0.42f, 0.3f}};
  c.crowd.hair_styles = {partBit(PersonPart::HairShort), partBit(PersonPart::HairLong)};
  return c;
}

bool readLooks(std::string_view text, const std::string& file, LooksCatalogue& out, std::string& error) {
  json doc;
  if (!parse(text, file, doc, error)) return false;
  Reader r(file);
  LooksCatalogue cat;
  // The first failure ends the read, with the message copied out of the reader's context.
  if (!r.object(doc, {"bodies", "looks", "crowd"})) return error = r.ctx().error, false;
  if (!doc.contains("bodies") || !doc["bodies"].is_object() || doc["bodies"].empty()) {
    r.at("", "bodies");
    r.ctx().fail("expected an object of at least one body");
    return error = r.ctx().error, false;
  }
  for (const auto& [name, v] : doc["bodies"].items()) {
    BodyShape b;
    if (!readBody(r, name, v, b)) return error = r.ctx().error, false;
    cat.bodies[name] = b;
  }
  if (doc.contains("looks")) {
    r.at("", "looks");
    if (!doc["looks"].is_object()) return r.ctx().fail("expected an object of looks"), error = r.ctx().error, false;
    for (const auto& [name, v] : doc["looks"].items()) {
      PersonLookData l;
      if (!readLook(r, name, v, cat, l)) return error = r.ctx().error, false;
      cat.looks[name] = l;
    }
  }
  if (doc.contains("crowd") && !readCrowd(r, doc["crowd"], cat)) return error = r.ctx().error, false;
  // Without a crowd body list the crowd wears the first body by name. The map has an entry here,
  // because an empty "bodies" object was refused above.
  if (cat.crowd.bodies.empty()) cat.crowd.bodies = {cat.bodies.begin()->first};
  out = std::move(cat);
  return true;
}

// The lock is held through the read, so threads asking for the same path at once cause one read.
// Entries are not replaced or removed afterwards, and they sit behind unique_ptr, so the returned
// reference stays good as more folders are added.
const LooksCatalogue& personLooks(const World& world) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<LooksCatalogue>> by_folder;
  const std::filesystem::path file = world.options().assets_dir / "people" / "looks.json";
  std::lock_guard lock(mutex);
  auto& slot = by_folder[file.string()];
  if (slot) return *slot;
  // The slot gets the built-in looks before the file is tried, and readLooks() overwrites them on
  // success alone. A failed read is therefore remembered as well: the error is logged once and the
  // file is not tried again.
  slot = std::make_unique<LooksCatalogue>(LooksCatalogue::builtIn());
  FileSystem& fs = world.options().file_system ? *world.options().file_system : FileSystem::real();
  std::string error;
  const auto text = readDataFile(fs, file, error);  // size-capped
  if (!text) {
    Log::error(error + "; people take the built-in looks");
  } else if (!readLooks(*text, file.string(), *slot, error)) {
    Log::error(error + "; people take the built-in looks");
  }
  return *slot;
}

}  // namespace engine
