#pragma once
// The procedural content library: every mesh and texture of the game by
// name, so scene data can say "mesh": "car_sports" or "texture": "asphalt".
// Built-in content is registered as recipes and made on first use
// (deterministic: the same name always gives the same data). Game code and
// generators may add their own meshes and images at run time.
// Thread-safe: scene files are checked on a loader thread.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/mesh.h"

namespace engine {

class ContentLibrary {
 public:
  using MeshRecipe = std::function<MeshPtr()>;
  using ImageRecipe = std::function<ImagePtr()>;

  // The process-wide library, with the built-in content registered.
  static ContentLibrary& instance();

  // Null when there is no such name.
  MeshPtr mesh(std::string_view name);
  ImagePtr texture(std::string_view name);
  bool hasMesh(std::string_view name) const;
  bool hasTexture(std::string_view name) const;
  std::vector<std::string> meshNames() const;
  std::vector<std::string> textureNames() const;

  // Adding under an existing name replaces it (renderers that hold the old
  // mesh keep it until they are given the name again).
  void addMesh(std::string name, MeshRecipe recipe);
  void addMesh(MeshPtr mesh);  // under mesh->name
  void addTexture(std::string name, ImageRecipe recipe);
  void addTexture(ImagePtr image);

 private:
  ContentLibrary();
  struct MeshEntry {
    MeshRecipe recipe;
    MeshPtr made;
  };
  struct ImageEntry {
    ImageRecipe recipe;
    ImagePtr made;
  };
  mutable std::mutex mutex_;
  std::map<std::string, MeshEntry, std::less<>> meshes_;
  std::map<std::string, ImageEntry, std::less<>> images_;
};

// Registers the built-in recipes (called once by the library itself).
void registerBuiltinMeshes(ContentLibrary& lib);
void registerBuiltinTextures(ContentLibrary& lib);
void registerVehicleMeshes(ContentLibrary& lib);
void registerPersonMeshes(ContentLibrary& lib);
void registerClothTextures(ContentLibrary& lib);
void registerCityMeshes(ContentLibrary& lib);  // street furniture (city_props.cpp)

}  // namespace engine
