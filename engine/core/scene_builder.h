#pragma once
// Builds object trees from scene data (a scene's objects or a template) into a
// world, detached: no callbacks run and nothing is visible until the world
// commits them. On any error the caller discards what was built and the world
// is as before. Internal to engine/core's loader: it carries the JSON library,
// so include it from .cpp files only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/field_codec.h"
#include "engine/core/scene_data.h"

namespace engine {

class World;
class Object;

class SceneBuilder {
 public:
  using TemplateLookup =
      std::function<std::shared_ptr<const TemplateData>(std::string_view, std::string&)>;

  SceneBuilder(World& world, TemplateLookup templates);
  ~SceneBuilder();

  // Builds one object description (and its children). Null on error().
  // As a template, references inside resolve from its root; otherwise from
  // the top-level objects built so far.
  Object* build(const nlohmann::json& desc, const std::string& file, bool as_template);
  // Resolves every object reference of the build. False on error().
  bool resolveReferences();
  // Deletes everything built, without callbacks.
  void discard();
  // Hands the objects over (the world commits them); the builder forgets them.
  std::vector<Object*> release();

  const std::string& error() const { return ctx_.error; }
  const std::vector<Object*>& roots() const { return roots_; }

 private:
  Object* buildObject(const nlohmann::json& desc, Object* parent, const std::string& file,
                      const std::string& parent_path, Object* base, bool template_root,
                      int depth, int level);
  bool buildComponents(Object* o, const nlohmann::json& list);
  bool applyObjectKeys(Object* o, const nlohmann::json& desc);
  bool validateTemplate(const std::shared_ptr<const TemplateData>& t, std::string& error);
  bool resolvePending();
  Object* resolvePath(const std::string& path, Object* base) const;

  World& world_;
  TemplateLookup templates_;
  LoadContext ctx_;
  std::vector<Object*> built_;
  std::vector<Object*> roots_;
  bool released_ = false;
  int validation_depth_ = 0;  // templates being checked above this builder
};

}  // namespace engine
