// People's looks as data: the game's catalogue reads, and every kind of bad
// data is refused with one line naming the file, the object and the field.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/world.h"
#include "engine/render/content/looks.h"
#include "engine/render/content/skinned_people.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/render/vehicle_model.h"

namespace engine {
namespace {

// A file that can't be opened gives an empty string. That isn't valid JSON, so the test fails at
// readLooks() instead of reading nothing unnoticed.
std::string gameLooksText() {
  std::ifstream in(std::string(STREETHEAT_ASSETS_DIR) + "/people/looks.json");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Looks, TheGameCatalogueReadsWithEveryKindOfCharacter) {
  LooksCatalogue c;
  std::string error;
  ASSERT_TRUE(readLooks(gameLooksText(), "looks.json", c, error)) << error;
  for (const char* name : {"player", "police_officer", "driver", "pedestrian"}) ASSERT_TRUE(c.look(name)) << name;
  const PersonLookData& police = *c.look("police_officer");
  // parts is a bit mask, one bit per PersonPart; the test asks for single bits, so further parts
  // on the officer don't matter.
  EXPECT_TRUE(police.parts & partBit(PersonPart::Cap));
  EXPECT_TRUE(police.parts & partBit(PersonPart::Badge));
  EXPECT_TRUE(police.long_sleeves);
  EXPECT_EQ(police.regionColors()[size_t(SkinRegion::Sleeve)], police.shirt) << "long sleeves take the shirt colour";
  // Here the sleeve region takes the skin colour, the other side of the long_sleeves choice.
  EXPECT_EQ(c.look("player")->regionColors()[size_t(SkinRegion::Sleeve)], c.look("player")->skin);
  EXPECT_FALSE(c.look("driver")->texture.empty()) << "drivers wear a patterned shirt";
  EXPECT_GE(c.bodies.size(), 4u);
  // The crowd varies but repeats for the same member.
  std::set<std::string> bodies;
  std::set<uint32_t> hair;
  for (uint32_t i = 0; i < 60; ++i) {
    const PersonLookData l = c.crowdLook(i);
    bodies.insert(l.body);
    // Stores the whole parts mask, so a difference in any part counts as variety here, not hair
    // alone.
    hair.insert(l.parts);
    // Asks for the same index twice: the look must follow from the index, not from how many calls
    // came before.
    EXPECT_EQ(c.crowdLook(i).shirt, l.shirt);
  }
  EXPECT_GE(bodies.size(), 4u);
  EXPECT_GE(hair.size(), 3u);
}

TEST(Looks, BadDataIsRefusedNamingFileObjectAndField) {
  struct Case {
    const char* json;
    std::vector<const char*> expect;
  };
  const char* body = R"("bodies": {"average": {"height": 1.8}})";
  // Wraps a fragment in a document whose bodies are valid, so each case holds just one mistake. An
  // empty rest gives the bodies alone; otherwise a comma joins the two.
  auto doc = [&](std::string rest) { return std::string("{") + body + (rest.empty() ? "" : ", " + rest) + "}"; };
  // Each row is a document and a piece of the message it must cause. Many pieces start inside the
  // quoted object path, so bodies/a', field 'height' checks object and field together.
  const std::string cases_text[][2] = {
      {"{", "not valid JSON"},
      {"[]", "expected an object"},
      {R"({"looks": {}})", "'bodies'"},
      {R"({"bodies": {"a": {"height": 3.5}}})", "bodies/a', field 'height': 3.5"},
      {R"({"bodies": {"a": {"height": "tall"}}})", "bodies/a', field 'height'"},
      {R"({"bodies": {"a": {"build": 1e999}}})", "at /bodies/a/build: number out of range"},
      {R"({"bodies": {"a": {"heigth": 1.7}}})", "field 'heigth': unknown key"},
      {doc(R"("looks": {"p": {"skin": "#fff"}})"), "looks/p', field 'body': missing"},
      {doc(R"("looks": {"p": {"body": "giant"}})"), "looks/p', field 'body': unknown body \"giant\" (bodies: average)"},
      {doc(R"("looks": {"p": {"body": "average", "shirt": "red"}})"), "looks/p', field 'shirt'"},
      {doc(R"("looks": {"p": {"body": "average", "shirt": [1, 0, "x"]}})"), "looks/p', field 'shirt'"},
      {doc(R"("looks": {"p": {"body": "average", "hair_style": "mohawk"}})"), "field 'hair_style': unknown hair style \"mohawk\""},
      {doc(R"("looks": {"p": {"body": "average", "parts": ["cape"]}})"), "field 'parts': unknown part \"cape\""},
      {doc(R"("looks": {"p": {"body": "average", "parts": "cap"}})"), "field 'parts': expected a list"},
      {doc(R"("looks": {"p": {"body": "average", "sleeves": "none"}})"), "field 'sleeves': unknown sleeves"},
      {doc(R"("looks": {"p": {"body": "average", "texture": "plaid_nope"}})"), "field 'texture': unknown texture"},
      {doc(R"("crowd": {"bodies": ["average", "thin"]})"), "object 'crowd', field 'bodies': unknown body \"thin\""},
      {doc(R"("crowd": {"skins": []})"), "crowd', field 'skins': expected a list of colours"},
      {doc(R"("crowd": {"long_sleeves": 2})"), "crowd', field 'long_sleeves'"},
      {doc(R"("crowd": {"hats": ["x"]})"), "crowd', field 'hats': unknown key"},
      {std::string(200, '[') + std::string(200, ']'), "nested too deep"},
  };
  for (const auto& c : cases_text) {
    // Starts from the built-in catalogue, not an empty one, so a reader that cleared or partly
    // filled its output before failing would show in the count.
    LooksCatalogue out = LooksCatalogue::builtIn();
    const size_t looks_before = out.looks.size();
    std::string error;
    EXPECT_FALSE(readLooks(c[0], "people/looks.json", out, error)) << c[0];
    EXPECT_NE(error.find(c[1]), std::string::npos) << "got: " << error;
    // rfind with position 0 can only match at the very start, so this is a prefix test.
    EXPECT_EQ(error.rfind("people/looks.json: ", 0), 0u) << "the file comes first: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    EXPECT_EQ(out.looks.size(), looks_before) << "a refused file changes nothing";
  }
}

TEST(Looks, PersonModelWearsANamedLookAndReportsAnUnknownOne) {
  WorldOptions o;
  o.assets_dir = STREETHEAT_ASSETS_DIR;
  World world(o);
  const LooksCatalogue& looks = personLooks(world);
  auto* police = world.createObject("Officer")->addComponent<PersonModel>();
  police->look = "police_officer";
  // build() is called directly, so the result can be checked without running a frame.
  EXPECT_TRUE(police->build());
  ASSERT_TRUE(police->renderer());
  EXPECT_EQ(police->renderer()->parts, looks.look("police_officer")->parts);
  EXPECT_EQ(police->renderer()->colors[size_t(SkinRegion::Shirt)], looks.look("police_officer")->shirt);
  // Two people of one body share one mesh (one instanced draw).
  auto* other = world.createObject("Officer2")->addComponent<PersonModel>();
  other->look = "police_officer";
  other->build();
  // Compares pointers, not contents: only the very same mesh object can go into one instanced
  // batch.
  EXPECT_EQ(other->renderer()->meshData(), police->renderer()->meshData());
  // Another height is a rig of its own, as tall as asked.
  other->height = 1.6f;
  other->build();
  EXPECT_NE(other->renderer()->meshData(), police->renderer()->meshData());
  // The top of the bounds stands for the height, measured from y 0, with 0.08 of slack.
  EXPECT_NEAR(other->renderer()->meshData()->bounds.max.y, 1.6f, 0.08f);
  auto* odd = world.createObject("Odd")->addComponent<PersonModel>();
  odd->look = "astronaut";
  EXPECT_FALSE(odd->build());
  ASSERT_TRUE(odd->renderer()) << "the person still stands there, in the default look";
}

}  // namespace
}  // namespace engine
