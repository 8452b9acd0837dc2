#include "player/mesh_collider_correct.h"

#include <vector>

#include "engine/core/registry.h"

ENGINE_REGISTER(MeshColliderCorrect) { t.field("Mesh", &MeshColliderCorrect::Mesh); }

namespace {

// The object and everything below it, parents before children.
void collect(engine::Object* o, std::vector<engine::Object*>& out) {
  out.push_back(o);
  for (engine::Object* c : o->children()) collect(c, out);
}

}  // namespace

void MeshColliderCorrect::onCollisionEnter(const engine::Collision&) {
  engine::Object* mesh = Mesh.get();
  if (!mesh || gameObject()->children().empty()) return;
  std::vector<engine::Object*> below;
  collect(gameObject(), below);
  // Every transform except itself and the last of the list moves over,
  // keeping its place in the world.
  for (size_t i = 1; i + 1 < below.size(); ++i) below[i]->setParent(mesh, true);
}
