#pragma once
// How people look, as data (assets/people/looks.json): the bodies (shapes of
// the humanoid rig, one skinned mesh each), named looks (player, police
// officer, drivers...) and the palettes crowd members draw their looks from.
//
//   {"bodies": {"average": {"height": 1.8, "build": 1.0, "hips": 1.0, "belly": 0, "chest": 0}},
//    "looks": {"police_officer": {"body": "average", "skin": "#c89878", "hair": "#201810",
//                                 "hair_style": "short", "shirt": "#3a5a8c", "trousers": "#1c2434",
//                                 "shoes": "#141414", "accent": "#161a24", "sleeves": "long",
//                                 "parts": ["cap", "belt", "badge"], "texture": ""}},
//    "crowd": {"bodies": ["average"], "skins": ["#e8c4a8"], "hair": ["#2a1a10"],
//              "hair_styles": ["short", "long", "bun", "none"], "shirts": ["#c83030"],
//              "trousers": ["#283450"], "shoes": ["#1a1818"], "long_sleeves": 0.3}}
//
// Every key but "body" is optional in a look (defaults below); unknown keys,
// names and out-of-range numbers are errors that name the file, the object
// and the field. Hair styles: short, long, bun, none; parts: cap, belt,
// badge, beard (hair styles may also be listed there).
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/content/humanoid.h"
#include "engine/render/skinned_mesh.h"

namespace engine {

class World;

struct PersonLookData {
  std::string body = "average";
  Color skin{0.87f, 0.69f, 0.55f};
  Color hair{0.15f, 0.10f, 0.07f};
  Color shirt{0.2f, 0.45f, 0.75f};
  Color trousers{0.18f, 0.2f, 0.28f};
  Color shoes{0.1f, 0.09f, 0.09f};
  Color accent{0.1f, 0.1f, 0.12f};  // cap, belt
  bool long_sleeves = false;
  uint32_t parts = partBit(PersonPart::HairShort);  // PersonPart bits
  std::string texture;                              // on the shirt; "" = plain

  // The colours by SkinRegion, as SkinnedMeshRenderer::colors takes them.
  std::array<Color, kSkinRegionCount> regionColors() const;
};

struct LooksCatalogue {
  std::map<std::string, BodyShape, std::less<>> bodies;
  std::map<std::string, PersonLookData, std::less<>> looks;
  struct Crowd {
    std::vector<std::string> bodies;
    std::vector<Color> skins, hair, shirts, trousers, shoes;
    std::vector<uint32_t> hair_styles;  // part bits (0: none)
    float long_sleeves = 0.3f;          // share of the crowd in long sleeves
  } crowd;

  const PersonLookData* look(std::string_view name) const;
  // A varied but deterministic crowd look for member `index`.
  PersonLookData crowdLook(uint32_t index) const;

  // Built in: what the game falls back to when the file cannot be read.
  static LooksCatalogue builtIn();
};

// Reads a catalogue from JSON text; false with `error` (file, object path,
// field, what was expected) on the first problem. `out` is left unchanged then.
bool readLooks(std::string_view text, const std::string& file, LooksCatalogue& out, std::string& error);

// The catalogue of `world`'s assets (people/looks.json under its assets
// folder), read once per folder; the built-in one, with an error line, when
// the file is missing or wrong.
const LooksCatalogue& personLooks(const World& world);

}  // namespace engine
