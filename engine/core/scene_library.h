#pragma once
// Finds, reads and checks scene and template files by name:
//   <assets>/scenes/<Name>.json     {"objects": [...], "templates": {...}}
//   <assets>/templates/<Name>.json  {one object}
// Scenes may also come from a generator (the cities) or be added in memory
// (tests). Reading is thread-safe, so asynchronous loads read on a worker.
//
// Object description:
//   {"name": "Canvas", "tag": "Untagged", "layer": 5, "active": true,
//    "position": [0,0,0], "rotation": [0,0,0], "scale": [1,1,1],
//    "components": [{"type": "MainMenu", "settings": "Settings_Panel"}],
//    "children": [ ... ],
//    "template": "Name"}   // optional: a copy of that template placed here;
//                          // name, transform and "active" override its root's
// What a scene holds once read (SceneData) is in engine/core/scene_data.h.
// Documents are JSON values: callers of addScene / addTemplate / generators
// include <nlohmann/json.hpp> themselves.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/template.h"

namespace engine {

class FileSystem;
struct SceneData;

class SceneLibrary {
 public:
  using Generator = std::function<nlohmann::json()>;  // returns a whole scene document

  SceneLibrary(std::filesystem::path assets_dir, FileSystem& fs);

  // Reads, parses and checks the structure of a scene (not yet its fields).
  // Null with `error` set on failure.
  std::shared_ptr<const SceneData> scene(std::string_view name, std::string& error);
  std::shared_ptr<const TemplateData> templateByName(std::string_view name, std::string& error);
  bool hasScene(std::string_view name);

  void addGenerator(std::string name, Generator generator);
  void addScene(std::string name, nlohmann::json document);      // in memory
  void addTemplate(std::string name, nlohmann::json object);     // in memory
  const std::filesystem::path& assetsDir() const { return assets_dir_; }

  // Global generators registered by game code at start-up (copied into every
  // library made afterwards).
  static void registerGlobalGenerator(std::string name, Generator generator);

 private:
  std::shared_ptr<const SceneData> readScene(std::string_view name, std::string& error);
  std::shared_ptr<const TemplateData> readTemplate(std::string_view name, std::string& error);
  std::shared_ptr<const SceneData> parseScene(std::string name, std::string file,
                                              const nlohmann::json& doc, std::string& error);
  std::filesystem::path assets_dir_;
  FileSystem& fs_;
  std::mutex mutex_;
  std::map<std::string, Generator, std::less<>> generators_;
  std::map<std::string, std::shared_ptr<const nlohmann::json>, std::less<>> memory_scenes_;
  std::map<std::string, std::shared_ptr<const TemplateData>, std::less<>> templates_;
};

}  // namespace engine
