/*
 * Builds a skeleton and skinned mesh per body shape, caches the pair, and dresses renderers with
 * it. buildSkinnedPerson finds the body through the world's looks catalogue, then applyLook binds
 * the shared rig and copies the per-person colours, parts and texture.
 */
#include "engine/render/content/skinned_people.h"

#include <map>
#include <mutex>
#include <tuple>

#include "engine/core/world.h"
#include "engine/render/content/library.h"
#include "engine/render/skinned_mesh_renderer.h"

namespace engine {

std::shared_ptr<const HumanoidBody> humanoidBody(const BodyShape& shape) {
  using Key = std::tuple<float, float, float, float, float>;
  static std::mutex mutex;
  static std::map<Key, std::shared_ptr<const HumanoidBody>> made;
  // Compared as exact floats, so the slightest difference makes a separate body. A BodyShape field
  // that affects the rig has to be in this key.
  const Key key{shape.height, shape.build, shape.hips, shape.belly, shape.chest};
  // Held during the build too, so concurrent callers wait instead of building the same body twice.
  std::lock_guard lock(mutex);
  // Inserts an empty pointer for a new key; the map then keeps the finished body alive for good.
  auto& slot = made[key];
  if (!slot) {
    auto body = std::make_shared<HumanoidBody>();
    body->shape = shape;
    auto skeleton = std::make_shared<anim::Skeleton>(buildHumanoidSkeleton(shape));
    char name[96];
    std::snprintf(name, sizeof name, "person_%.2f_%.2f_%.2f_%.2f_%.2f", shape.height, shape.build, shape.hips,
                  shape.belly, shape.chest);
    body->mesh = std::make_shared<SkinnedMesh>(buildHumanoidMesh(*skeleton, shape, name));
    body->skeleton = std::move(skeleton);
    slot = std::move(body);
  }
  return slot;
}

std::shared_ptr<const HumanoidBody> humanoidBody(const LooksCatalogue& looks, std::string_view body) {
  auto it = looks.bodies.find(body);
  // An empty catalogue still yields end() here, and the default BodyShape is used.
  if (it == looks.bodies.end()) it = looks.bodies.begin();
  return humanoidBody(it == looks.bodies.end() ? BodyShape{} : it->second);
}

void applyLook(SkinnedMeshRenderer& r, const HumanoidBody& body, const PersonLookData& look) {
  r.skeleton = body.skeleton;
  r.setMesh(body.mesh);
  r.colors = look.regionColors();
  r.parts = look.parts;
  r.texture = look.texture.empty() ? TextureRef() : TextureRef(look.texture);
  r.followAnimator();  // an animator already there gets the new rig now
}

Object* buildSkinnedPerson(World& world, const PersonLookData& look, Object* parent, std::string name) {
  Object* o = world.createObject(std::move(name), parent);
  auto* r = o->addComponent<SkinnedMeshRenderer>();
  applyLook(*r, *humanoidBody(personLooks(world), look.body), look);
  return o;
}

}  // namespace engine
