#pragma once
// Skinned people: the humanoid rig of a body (one skeleton and one skinned
// mesh per distinct body shape, made once and shared, so a crowd of a body
// is one instanced draw) and the look applied to a SkinnedMeshRenderer.
//
//   const LooksCatalogue& looks = personLooks(world);
//   Object* p = buildSkinnedPerson(world, *looks.look("police_officer"));
//   // p has a SkinnedMeshRenderer in bind pose; an animator writes its bones.
#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/skeleton.h"
#include "engine/render/content/humanoid.h"
#include "engine/render/content/looks.h"
#include "engine/render/skinned_mesh.h"

namespace engine {

class World;
class Object;
class SkinnedMeshRenderer;

struct HumanoidBody {
  BodyShape shape;
  std::shared_ptr<const anim::Skeleton> skeleton;
  SkinnedMeshPtr mesh;
};

// The rig of a body shape, made on first use (thread-safe).
std::shared_ptr<const HumanoidBody> humanoidBody(const BodyShape& shape);
// The rig of a body of the catalogue by name; the catalogue's first body when
// there is no such name.
std::shared_ptr<const HumanoidBody> humanoidBody(const LooksCatalogue& looks, std::string_view body);

// Gives `renderer` the body's mesh (bones at bind pose) and the look's
// colours, parts and texture.
void applyLook(SkinnedMeshRenderer& renderer, const HumanoidBody& body, const PersonLookData& look);

// An object (feet on its origin, facing +z) with a SkinnedMeshRenderer
// dressed in `look`, its body from `world`'s looks catalogue.
Object* buildSkinnedPerson(World& world, const PersonLookData& look, Object* parent = nullptr,
                           std::string name = "Person");

}  // namespace engine
