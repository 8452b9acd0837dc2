/*
 * Turns a table of body parts into a tree of scene objects, each drawing one mesh tinted from a
 * look. personLookFor derives a look from a crowd index; buildPerson creates the root and
 * buildPersonParts walks the table beneath it, hanging each part on a parent made earlier in the
 * same walk. Parts refer to meshes by name and registerPersonMeshes hands the library the
 * functions that build them, so both sets of names have to agree. Table and meshes share the limb
 * length constants, which keeps joints at the ends of limbs.
 */
#include "engine/render/content/people.h"

#include "engine/core/world.h"
#include "engine/render/content/library.h"
#include "engine/render/content/mesh_builder.h"
#include "engine/render/mesh_renderer.h"

namespace engine {
namespace {

// Proportions for a 1.8 m person; the root scale adapts the height.
constexpr float kHipHeight = 0.95f;
// The ankle lies at 0.95 - 0.44 - 0.44 = 0.07 m, exactly the height of the foot box, so the soles
// rest on y = 0. Changing one leg length or kHipHeight alone lifts or sinks the feet.
constexpr float kUpperLeg = 0.44f, kLowerLeg = 0.44f;
constexpr float kTorso = 0.52f, kUpperArm = 0.3f, kLowerArm = 0.27f;
// Feet to the top of the hair with the proportions above.
constexpr float kBaseHeight = 1.875f;

struct PartDef {
  const char* name;
  const char* parent;  // "" = the root
  Vec3 offset;         // joint position in the parent part's space
  const char* mesh;
  int colour;          // 0 skin, 1 shirt, 2 trousers, 3 shoes, 4 hair-and-skin head
};

// A parent has to stand above its children, because buildPersonParts looks parents up among the
// parts it has already made.
const PartDef kParts[] = {
    {"Hips", "", {0, kHipHeight, 0}, "person_hips", 2},
    {"Spine", "Hips", {0, 0.08f, 0}, "person_torso", 1},
    {"Head", "Spine", {0, kTorso + 0.03f, 0}, "person_head", 4},
    {"UpperArm_L", "Spine", {-0.23f, kTorso - 0.06f, 0}, "person_upper_arm", 1},
    {"LowerArm_L", "UpperArm_L", {0, -kUpperArm, 0}, "person_lower_arm", 0},
    {"Hand_L", "LowerArm_L", {0, -kLowerArm, 0}, "person_hand", 0},
    {"UpperArm_R", "Spine", {0.23f, kTorso - 0.06f, 0}, "person_upper_arm", 1},
    {"LowerArm_R", "UpperArm_R", {0, -kUpperArm, 0}, "person_lower_arm", 0},
    {"Hand_R", "LowerArm_R", {0, -kLowerArm, 0}, "person_hand", 0},
    {"UpperLeg_L", "Hips", {-0.1f, 0, 0}, "person_upper_leg", 2},
    {"LowerLeg_L", "UpperLeg_L", {0, -kUpperLeg, 0}, "person_lower_leg", 2},
    {"Foot_L", "LowerLeg_L", {0, -kLowerLeg, 0}, "person_foot", 3},
    {"UpperLeg_R", "Hips", {0.1f, 0, 0}, "person_upper_leg", 2},
    {"LowerLeg_R", "UpperLeg_R", {0, -kUpperLeg, 0}, "person_lower_leg", 2},
    {"Foot_R", "LowerLeg_R", {0, -kLowerLeg, 0}, "person_foot", 3},
};

// A limb hanging down from its joint at the origin.
MeshPtr limb(const char* name, float length, Vec2 top, Vec2 bottom) {
  MeshBuilder b;
  // The box grows upward from its bottom centre, so starting at -length puts the top face on the
  // joint.
  b.paint(Paint::body()).taperedBox({0, -length, 0}, bottom, top, length);
  return b.build(name);
}

MeshPtr makeHead() {
  MeshBuilder b;
  b.paint(Paint::body()).cylinder({0, 0, 0}, {0, 1, 0}, 0.055f, 0.07f, 6);  // neck
  b.paint(Paint::body()).ellipsoid({0, 0.16f, 0.01f}, {0.1f, 0.12f, 0.11f}, 8, 6);
  // Hair cap and eyes keep their own colours.
  b.paint(Paint::fixed({0.14f, 0.1f, 0.07f})).ellipsoid({0, 0.21f, -0.012f}, {0.108f, 0.085f, 0.112f}, 8, 4);
  b.paint(Paint::fixed({0.05f, 0.05f, 0.06f})).box({-0.035f, 0.17f, 0.105f}, {0.025f, 0.02f, 0.02f});
  b.paint(Paint::fixed({0.05f, 0.05f, 0.06f})).box({0.035f, 0.17f, 0.105f}, {0.025f, 0.02f, 0.02f});
  return b.build("person_head");
}

}  // namespace

const std::vector<std::string>& personPartNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const PartDef& p : kParts) n.push_back(p.name);
    return n;
  }();
  return names;
}

PersonLook personLookFor(uint32_t index) {
  static const Color skins[] = {{0.95f, 0.78f, 0.64f}, {0.87f, 0.66f, 0.5f}, {0.68f, 0.47f, 0.33f},
                                {0.45f, 0.3f, 0.2f}, {0.32f, 0.21f, 0.14f}};
  static const Color shirts[] = {{0.85f, 0.2f, 0.2f},  {0.2f, 0.45f, 0.8f},   {0.95f, 0.95f, 0.92f},
                                 {0.2f, 0.6f, 0.35f},  {0.95f, 0.7f, 0.15f},  {0.45f, 0.3f, 0.6f},
                                 {0.15f, 0.15f, 0.17f}, {0.9f, 0.5f, 0.6f}};
  static const Color trousers[] = {{0.16f, 0.2f, 0.32f}, {0.12f, 0.12f, 0.13f}, {0.5f, 0.42f, 0.3f},
                                   {0.3f, 0.33f, 0.38f}};
  uint32_t h = index * 2654435761u + 12345u;
  // One xorshift step per draw. The draws below consume the sequence in order, so inserting or
  // reordering one changes every later trait of existing crowd members.
  auto next = [&] {
    h ^= h << 13;
    h ^= h >> 17;
    h ^= h << 5;
    return h;
  };
  PersonLook l;
  l.skin = skins[next() % 5];
  l.shirt = shirts[next() % 8];
  l.trousers = trousers[next() % 4];
  // 100 steps give 1.62 to 1.917 m; the build below runs from 0.9 to 1.1475 the same way.
  l.height = 1.62f + float(next() % 100) / 100.0f * 0.3f;
  l.build = 0.9f + float(next() % 100) / 100.0f * 0.25f;
  return l;
}

void buildPersonParts(World& world, Object& root, const PersonLook& look) {
  std::vector<std::pair<std::string, Object*>> made;
  auto find = [&](const char* name) -> Object* {
    if (!*name) return &root;
    for (auto& [n, o] : made)
      if (n == name) return o;
    return &root;
  };
  const float s = look.height / kBaseHeight;
  for (const PartDef& p : kParts) {
    Object* parent = find(p.parent);
    Object* part = world.createObject(p.name, parent);
    // Only parts directly under the root take the scale, and their descendants inherit it, so
    // deeper offsets stay in unscaled metres. At 1.8 m, s = 0.96 and the hips sit at 0.912 m.
    part->setLocalPosition(p.parent[0] ? p.offset : p.offset * s);
    if (!p.parent[0]) part->setLocalScale({s * look.build, s, s * look.build});
    auto* r = part->addComponent<MeshRenderer>();
    r->setMesh(p.mesh);
    // Colour 4, the head, takes the default branch: skin tints the neck and face, while hair and
    // eyes were painted with tint 0 and keep their own colours.
    switch (p.colour) {
      case 0: r->color = look.skin; break;
      case 1: r->color = look.shirt; break;
      case 2: r->color = look.trousers; break;
      case 3: r->color = look.shoes; break;
      default: r->color = look.skin; break;
    }
    made.push_back({p.name, part});
  }
}

Object* buildPerson(World& world, const PersonLook& look, Object* parent, std::string root_name) {
  Object* root = world.createObject(std::move(root_name), parent);
  buildPersonParts(world, *root, look);
  return root;
}

void registerPersonMeshes(ContentLibrary& lib) {
  lib.addMesh("person_hips", [] {
    MeshBuilder b;
    // Reaches 0.1 above and below the joint, so it overlaps the torso, which starts at 0.08, and
    // the tops of the legs.
    b.paint(Paint::body()).taperedBox({0, -0.1f, 0}, {0.3f, 0.2f}, {0.32f, 0.2f}, 0.2f);
    return b.build("person_hips");
  });
  lib.addMesh("person_torso", [] {
    MeshBuilder b;
    b.paint(Paint::body()).taperedBox({0, 0, 0}, {0.32f, 0.2f}, {0.42f, 0.24f}, kTorso);
    return b.build("person_torso");
  });
  lib.addMesh("person_head", makeHead);
  lib.addMesh("person_upper_arm", [] { return limb("person_upper_arm", kUpperArm, {0.11f, 0.12f}, {0.09f, 0.1f}); });
  lib.addMesh("person_lower_arm", [] { return limb("person_lower_arm", kLowerArm, {0.085f, 0.09f}, {0.07f, 0.075f}); });
  lib.addMesh("person_hand", [] { return limb("person_hand", 0.1f, {0.075f, 0.05f}, {0.06f, 0.045f}); });
  lib.addMesh("person_upper_leg", [] { return limb("person_upper_leg", kUpperLeg, {0.15f, 0.17f}, {0.12f, 0.13f}); });
  lib.addMesh("person_lower_leg", [] { return limb("person_lower_leg", kLowerLeg, {0.11f, 0.12f}, {0.09f, 0.1f}); });
  lib.addMesh("person_foot", [] {
    MeshBuilder b;
    b.paint(Paint::body()).box({0, -0.035f, 0.05f}, {0.1f, 0.07f, 0.25f});
    return b.build("person_foot");
  });
}

}  // namespace engine
