#pragma once
// What scene and template files hold once read and checked (SceneLibrary),
// for the scene builder. It carries the JSON library: include it from the
// loader's .cpp files only, never from a header that behaviours see.
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/template.h"

namespace engine {

struct TemplateData {
  std::string name;         // "Settings_Panel"
  std::string source_file;  // for error messages
  nlohmann::json root;      // one object description, already checked
};

struct SceneData {
  std::string name;
  std::string file;
  nlohmann::json objects;  // array of object descriptions
  std::map<std::string, std::shared_ptr<const TemplateData>, std::less<>> templates;
};

}  // namespace engine
