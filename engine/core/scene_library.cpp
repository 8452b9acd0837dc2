/*
 * Turns a scene or template name into JSON data whose outer shape has been checked, taken from
 * memory, a generator or a file under the assets directory. scene() and templateByName() are thin
 * wrappers that turn exceptions into error text; readScene(), parseScene() and readTemplate() do
 * the work. A scene is read and parsed again at each request, while a template is kept after its
 * first read and shared by pointer. One mutex guards the instance's maps, so several threads may
 * read at once. It is released for generators and scene files but held while a template file is
 * read.
 */
#include "engine/core/scene_library.h"

#include <vector>

#include "engine/core/data_reader.h"
#include "engine/core/file_system.h"
#include "engine/core/scene_data.h"

namespace engine {
namespace {

// Scene and template names become file names: letters, digits, '_', '-', '.'
// and spaces only, and never "..", so data cannot point outside assets/.
bool safeAssetName(std::string_view name) {
  // ".." needs its own test because the loop below accepts single dots: "a..b" would pass it,
  // while "menus/Main" fails there at the slash.
  if (name.empty() || name.size() > 128 || name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.' || c == ' ';
    if (!ok) return false;
  }
  return true;
}

// A function-local static is built on first use, so registrations made from static initialisers in
// other source files work whatever order those run in.
std::map<std::string, SceneLibrary::Generator, std::less<>>& globalGenerators() {
  static std::map<std::string, SceneLibrary::Generator, std::less<>> g;
  return g;
}

}  // namespace

void SceneLibrary::registerGlobalGenerator(std::string name, Generator generator) {
  globalGenerators()[std::move(name)] = std::move(generator);
}

SceneLibrary::SceneLibrary(std::filesystem::path assets_dir, FileSystem& fs)
    : assets_dir_(std::move(assets_dir)), fs_(fs), generators_(globalGenerators()) {}

void SceneLibrary::addGenerator(std::string name, Generator generator) {
  std::lock_guard lock(mutex_);
  generators_[std::move(name)] = std::move(generator);
}

// The document is stored as const behind a shared pointer; readScene() takes its own copy. Adding
// a name again replaces the earlier scene.
void SceneLibrary::addScene(std::string name, nlohmann::json document) {
  std::lock_guard lock(mutex_);
  memory_scenes_[std::move(name)] = std::make_shared<const nlohmann::json>(std::move(document));
}

void SceneLibrary::addTemplate(std::string name, nlohmann::json object) {
  std::lock_guard lock(mutex_);
  auto data = std::make_shared<TemplateData>();
  // The name is copied here and into the label below before the last line moves it into the map
  // key.
  data->name = name;
  data->source_file = "<template " + name + ">";
  data->root = std::move(object);
  templates_[std::move(name)] = std::move(data);
}

bool SceneLibrary::hasScene(std::string_view name) {
  {
    std::lock_guard lock(mutex_);
    // Only presence is tested: a listed name can still fail to load if its document is malformed.
    // The lock ends before the disk is asked.
    if (generators_.count(name) || memory_scenes_.count(name)) return true;
  }
  return safeAssetName(name) &&
         fs_.exists(assets_dir_ / "scenes" / (std::string(name) + ".json"));
}

std::shared_ptr<const SceneData> SceneLibrary::scene(std::string_view name, std::string& error) {
  // The one catch at the loader's edge: whatever a checker missed becomes
  // the error line, never an abort (asynchronous loads run this on a worker).
  try {
    return readScene(name, error);
  } catch (const std::exception& e) {
    error = "Scene '" + std::string(name) + "' not read: " + e.what();
  }
  return nullptr;
}

// Looks in memory first, then among the generators, then on disk, so an added scene hides a
// generator or file of the same name.
std::shared_ptr<const SceneData> SceneLibrary::readScene(std::string_view name, std::string& error) {
  nlohmann::json doc;
  std::string file;
  {
    std::unique_lock lock(mutex_);
    if (auto it = memory_scenes_.find(name); it != memory_scenes_.end()) {
      doc = *it->second;
      file = "<scene " + std::string(name) + ">";
    } else if (auto g = generators_.find(name); g != generators_.end()) {
      // The generator is copied and the lock dropped before the call: it may be slow, and one that
      // called back into this library would deadlock on the non-recursive mutex.
      auto gen = g->second;
      lock.unlock();
      doc = gen();
      file = "<generated scene " + std::string(name) + ">";
    }
  }
  // Both branches above set a non-empty label, so an empty one means the name was found in neither
  // map. Only then must it be usable as a file name.
  if (file.empty()) {
    if (!safeAssetName(name)) {
      error = "Scene name '" + std::string(name) + "' is not a valid scene name";
      return nullptr;
    }
    const auto path = assets_dir_ / "scenes" / (std::string(name) + ".json");
    file = path.string();
    if (!fs_.exists(path)) {
      error = "Scene '" + std::string(name) + "' not found (" + file + ")";
      return nullptr;
    }
    if (!readJsonFile(fs_, path, doc, error)) return nullptr;
  }
  return parseScene(std::string(name), file, doc, error);
}

std::shared_ptr<const SceneData> SceneLibrary::parseScene(std::string name, std::string file,
                                                          const nlohmann::json& doc,
                                                          std::string& error) {
  if (!doc.is_object()) {
    error = file + ": a scene file holds an object with \"objects\" (and \"templates\")";
    return nullptr;
  }
  // Unknown keys are errors so that a typo such as "object" does not quietly load as an empty
  // scene. "comment" is accepted and ignored.
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (it.key() != "objects" && it.key() != "templates" && it.key() != "comment") {
      error = file + ": unknown key '" + it.key() + "' (expected \"objects\", \"templates\")";
      return nullptr;
    }
  }
  auto data = std::make_shared<SceneData>();
  data->name = std::move(name);
  data->file = file;
  // A missing key gives an empty list, so {} is a valid scene with no objects. An explicit null is
  // not replaced by the default and fails the check below.
  data->objects = doc.value("objects", nlohmann::json::array());
  if (!data->objects.is_array()) {
    error = file + ": \"objects\" must be a list";
    return nullptr;
  }
  if (doc.contains("templates")) {
    const auto& t = doc["templates"];
    if (!t.is_object()) {
      error = file + ": \"templates\" must be an object of name: object description";
      return nullptr;
    }
    for (auto it = t.begin(); it != t.end(); ++it) {
      auto td = std::make_shared<TemplateData>();
      td->name = it.key();
      // Scene-local templates carry the scene's file for messages. They live in the returned
      // SceneData, not in templates_, so templateByName() does not find them.
      td->source_file = file;
      td->root = it.value();
      if (!td->root.is_object()) {
        error = file + ": template '" + it.key() + "' must be an object description";
        return nullptr;
      }
      data->templates[it.key()] = std::move(td);
    }
  }
  return data;
}

std::shared_ptr<const TemplateData> SceneLibrary::templateByName(std::string_view name,
                                                                 std::string& error) {
  try {
    return readTemplate(name, error);
  } catch (const std::exception& e) {
    error = "template '" + std::string(name) + "' not read: " + e.what();
  }
  return nullptr;
}

std::shared_ptr<const TemplateData> SceneLibrary::readTemplate(std::string_view name,
                                                               std::string& error) {
  // Held through the file read, so two threads asking for the same new template read it once and
  // get the same pointer.
  std::lock_guard lock(mutex_);
  // Checked before the name rule, so templates added in memory may have names that could not be
  // file names.
  if (auto it = templates_.find(name); it != templates_.end()) return it->second;
  if (!safeAssetName(name)) {
    error = "'" + std::string(name) + "' is not a valid template name";
    return nullptr;
  }
  const auto path = assets_dir_ / "templates" / (std::string(name) + ".json");
  if (!fs_.exists(path)) {
    error = "template '" + std::string(name) + "' not found (" + path.string() + ")";
    return nullptr;
  }
  nlohmann::json doc;
  if (!readJsonFile(fs_, path, doc, error)) return nullptr;
  if (!doc.is_object()) {
    error = path.string() + ": a template file holds one object description";
    return nullptr;
  }
  auto data = std::make_shared<TemplateData>();
  data->name = std::string(name);
  data->source_file = path.string();
  data->root = std::move(doc);
  // Only successes are stored: a missing or malformed file is tried again at the next request.
  templates_[std::string(name)] = data;
  return data;
}

}  // namespace engine
