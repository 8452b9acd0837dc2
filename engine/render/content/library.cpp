/*
 * Keeps meshes and images by name in two maps, where an entry holds a recipe, a finished object or
 * both. The constructor fills the maps through the register functions; after that a lookup hands
 * out the finished object, or runs the recipe and stores the result in the entry. One mutex guards
 * both maps and is held for the map work but not while a recipe runs.
 */
#include "engine/render/content/library.h"

namespace engine {

ContentLibrary& ContentLibrary::instance() {
  static ContentLibrary lib;
  return lib;
}

// The register functions must work through the reference they are given: calling instance() from
// one of them would re-enter the initialisation of its static, which is undefined behaviour.
ContentLibrary::ContentLibrary() {
  registerBuiltinMeshes(*this);
  registerBuiltinTextures(*this);
  registerVehicleMeshes(*this);
  registerPersonMeshes(*this);
  registerClothTextures(*this);
  registerCityMeshes(*this);
}

MeshPtr ContentLibrary::mesh(std::string_view name) {
  MeshRecipe recipe;
  {
    std::lock_guard lock(mutex_);
    auto it = meshes_.find(name);
    if (it == meshes_.end()) return nullptr;
    if (it->second.made) return it->second.made;
    recipe = it->second.recipe;
  }
  // Made outside the lock: a recipe may ask the library for parts.
  MeshPtr made = recipe ? recipe() : nullptr;
  // Two threads may have run the same recipe at once; the first to get here stores its result and
  // the other returns that one, so both share one mesh. A null result does not count as made, so
  // the next call runs the recipe again.
  std::lock_guard lock(mutex_);
  auto it = meshes_.find(name);
  if (it == meshes_.end()) return made;
  if (!it->second.made) it->second.made = made;
  return it->second.made;
}

ImagePtr ContentLibrary::texture(std::string_view name) {
  ImageRecipe recipe;
  {
    std::lock_guard lock(mutex_);
    auto it = images_.find(name);
    if (it == images_.end()) return nullptr;
    if (it->second.made) return it->second.made;
    recipe = it->second.recipe;
  }
  ImagePtr made = recipe ? recipe() : nullptr;
  std::lock_guard lock(mutex_);
  auto it = images_.find(name);
  if (it == images_.end()) return made;
  if (!it->second.made) it->second.made = made;
  return it->second.made;
}

bool ContentLibrary::hasMesh(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return meshes_.find(name) != meshes_.end();
}

bool ContentLibrary::hasTexture(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return images_.find(name) != images_.end();
}

std::vector<std::string> ContentLibrary::meshNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [name, e] : meshes_) out.push_back(name);
  return out;
}

std::vector<std::string> ContentLibrary::textureNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [name, e] : images_) out.push_back(name);
  return out;
}

void ContentLibrary::addMesh(std::string name, MeshRecipe recipe) {
  std::lock_guard lock(mutex_);
  meshes_[std::move(name)] = MeshEntry{std::move(recipe), nullptr};
}

void ContentLibrary::addMesh(MeshPtr mesh) {
  if (!mesh) return;
  std::lock_guard lock(mutex_);
  meshes_[mesh->name] = MeshEntry{nullptr, mesh};
}

void ContentLibrary::addTexture(std::string name, ImageRecipe recipe) {
  std::lock_guard lock(mutex_);
  images_[std::move(name)] = ImageEntry{std::move(recipe), nullptr};
}

void ContentLibrary::addTexture(ImagePtr image) {
  if (!image) return;
  std::lock_guard lock(mutex_);
  images_[image->name] = ImageEntry{nullptr, image};
}

}  // namespace engine
