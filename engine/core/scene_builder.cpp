/*
 * Builds object trees from JSON descriptions in two passes. build creates the objects, attaches
 * their components and reads their fields, while references to other objects wait in the shared
 * load context; resolveReferences then looks up their paths once the targets exist, and release
 * hands the objects to the caller. That context also carries the file, object path and field that
 * error messages name. Until release is called the builder owns what it made, and its destructor
 * deletes it.
 */
#include "engine/core/scene_builder.h"

#include <set>

#include "engine/core/internal.h"
#include "engine/core/log.h"
#include "engine/core/reader_limits.h"
#include "engine/core/registry.h"

namespace engine {
namespace {

// Any other key is an error, so a misspelt one is reported instead of ignored. "comment" is
// accepted here and not read.
const std::set<std::string, std::less<>> kObjectKeys = {
    "name", "tag", "layer", "active", "position", "rotation", "scale",
    "components", "children", "template", "comment"};

}  // namespace

SceneBuilder::SceneBuilder(World& world, TemplateLookup templates)
    : world_(world), templates_(std::move(templates)) {
  // Gives field readers a template that has already passed a trial build, or null with error
  // filled in. The lambda holds this, so it must not outlive the builder.
  ctx_.find_template = [this](std::string_view name, std::string& error) {
    auto t = templates_ ? templates_(name, error) : nullptr;
    if (!t) {
      if (error.empty()) error = "template '" + std::string(name) + "' not found";
      return t;
    }
    if (!validateTemplate(t, error)) return std::shared_ptr<const TemplateData>();
    return t;
  };
}

SceneBuilder::~SceneBuilder() {
  if (!released_) discard();
}

Object* SceneBuilder::build(const nlohmann::json& desc, const std::string& file,
                            bool as_template) {
  // The builder's edge: every read below is checked, and whatever still
  // throws (a codec of another module, memory) becomes the one error line.
  Object* o = nullptr;
  try {
    // A template root starts with a null base and becomes the base itself inside buildObject.
    // Otherwise the base stays null and paths are looked up from the roots.
    o = buildObject(desc, nullptr, file, "", nullptr, as_template, 0, 0);
  } catch (const std::exception& e) {
    ctx_.fail(std::string("not loaded: ") + e.what());
    return nullptr;
  }
  // Roots add up over several calls to build, so a reference in one description can name a root
  // from another.
  if (o) roots_.push_back(o);
  return ctx_.failed() ? nullptr : o;
}

// Reads into copies of the object's current values and applies them once all are good, so a bad
// key leaves the object unchanged. An absent key keeps the present value: placing a template of
// scale 2 with just a position keeps the scale.
bool SceneBuilder::applyObjectKeys(Object* o, const nlohmann::json& d) {
  LoadContext& c = ctx_;
  const std::string saved_field = c.field;
  auto readKey = [&](const char* key, auto& value) {
    if (!d.contains(key)) return true;
    c.field = key;
    using V = std::decay_t<decltype(value)>;
    const bool ok = FieldCodec<V>::read(d[key], value, c);
    c.field = saved_field;
    return ok;
  };
  std::string name = o->name(), tag = o->tag();
  int layer = o->layer();
  bool active = o->activeSelf();
  Vec3 pos = o->localPosition(), scale = o->localScale();
  Quat rot = o->localRotation();
  if (!readKey("name", name) || !readKey("tag", tag) || !readKey("layer", layer) ||
      !readKey("active", active) || !readKey("position", pos) || !readKey("rotation", rot) ||
      !readKey("scale", scale))
    return false;
  if (layer < 0 || layer > 31) return c.fail("layer must be 0..31");
  o->setName(name);
  o->setTag(tag);
  Object::Access::setBasics(*o, active, layer);
  Object::Access::setLocalPoseRaw(*o, pos, rot, scale);
  return true;
}

// depth counts templates inside templates and level counts generations of children; base is the
// object that reference paths start from. On failure it returns null and leaves the objects made
// so far in built_, for discard to delete.
Object* SceneBuilder::buildObject(const nlohmann::json& d, Object* parent, const std::string& file,
                                  const std::string& parent_path, Object* base,
                                  bool template_root, int depth, int level) {
  LoadContext& c = ctx_;
  c.file = file;
  c.field.clear();
  c.object_path = parent_path;
  if (depth > kMaxTemplateDepth) {
    c.fail("templates nested too deep (a template that contains itself?)");
    return nullptr;
  }
  // Checked before going further down: each level is a stack frame here.
  if (level >= kMaxObjectDepth) {
    c.fail("objects nested too deep (more than " + std::to_string(kMaxObjectDepth) +
           " levels of children)");
    return nullptr;
  }
  if (!d.is_object()) {
    c.fail(std::string("an object description must be a JSON object, got ") + jsonTypeName(d));
    return nullptr;
  }
  std::string name = "Object";
  if (d.contains("name")) {
    c.field = "name";
    if (!FieldCodec<std::string>::read(d["name"], name, c)) return nullptr;
    c.field.clear();
  }
  // Set again further down, because a placed template without a "name" here keeps its own name,
  // not the default "Object".
  c.object_path = parent_path.empty() ? name : parent_path + "/" + name;
  for (auto it = d.begin(); it != d.end(); ++it)
    if (!kObjectKeys.count(it.key())) {
      c.fail("unknown key '" + it.key() +
             "' (expected name, tag, layer, active, position, rotation, scale, components, "
             "children, template)");
      return nullptr;
    }

  Object* o = nullptr;
  if (d.contains("template")) {
    // A copy of a template placed here; this description's keys override its
    // root, and its own references stay relative to its root.
    c.field = "template";
    if (!d["template"].is_string()) return c.fail("expected a template name"), nullptr;
    std::string err;
    auto t = templates_ ? templates_(d["template"].get<std::string>(), err) : nullptr;
    if (!t) return c.fail(err.empty() ? "template not found" : err), nullptr;
    // The template's root stands in for this object, so level stays the same while depth grows.
    // The null base with the root flag set makes that root the base for the template's own
    // references, and source_file makes errors point at the template's file.
    o = buildObject(t->root, parent, t->source_file, parent_path, nullptr, true, depth + 1, level);
    if (!o) return nullptr;
    // The nested build left its own location in the shared context; put this description's back.
    c.file = file;
    c.field.clear();
    c.object_path = parent_path.empty() ? name : parent_path + "/" + name;
  } else {
    o = World::Internal::newObject(world_, name);
    // Recorded at once, so a failure in any later step still leaves the object where discard finds
    // it.
    built_.push_back(o);
    if (parent) Object::Access::linkChildDetached(*parent, *o);
    if (template_root) base = o;
  }
  // For a placed template this is the second pass over its root, after the template's own keys,
  // which is what makes the keys here win.
  if (!applyObjectKeys(o, d)) return nullptr;
  c.object_path = parent_path.empty() ? o->name() : parent_path + "/" + o->name();
  const std::string path = c.object_path;

  // Building a nested template sets its own base in the context. Each call restores the one it
  // found, so the caller's remaining work keeps the right base.
  Object* saved_base = c.base;
  c.base = base;
  bool ok = !d.contains("components") || buildComponents(o, d["components"]);
  if (ok && d.contains("children")) {
    const auto& kids = d["children"];
    if (!kids.is_array()) {
      c.field = "children";
      ok = c.fail("expected a list of objects");
    } else {
      for (const auto& k : kids)
        if (!buildObject(k, o, file, path, base, false, depth, level + 1)) {
          ok = false;
          break;
        }
    }
  }
  c.base = saved_base;
  return ok ? o : nullptr;
}

bool SceneBuilder::buildComponents(Object* o, const nlohmann::json& list) {
  LoadContext& c = ctx_;
  if (!list.is_array()) return c.field = "components", c.fail("expected a list of components");
  for (const auto& cd : list) {
    c.field.clear();
    if (!cd.is_object() || !cd.contains("type") || !cd["type"].is_string())
      return c.fail("a component is an object with a \"type\" name");
    const std::string type_name = cd["type"].get<std::string>();
    const ComponentType* type = Registry::instance().find(type_name);
    if (!type) return c.fail("unknown component type '" + type_name + "'");
    auto b = type->create();
    // Kept because ownership moves to the object before the fields are read.
    Behaviour* raw = b.get();
    Object::Access::setBehaviourType(*raw, type);
    Object::Access::attach(*o, std::move(b), type->type, type->phases);
    // nlohmann::json iterates object keys in sorted order by default, so fields are read
    // alphabetically and not in the order of the file.
    for (auto it = cd.begin(); it != cd.end(); ++it) {
      if (it.key() == "type" || it.key() == "comment") continue;
      c.field = type_name + "." + it.key();
      // Handled before the field lookup, so a registered field named "enabled" would not be
      // reached from scene data.
      if (it.key() == "enabled") {
        bool e = true;
        if (!FieldCodec<bool>::read(it.value(), e, c)) return false;
        Object::Access::setBehaviourEnabledRaw(*raw, e);
        continue;
      }
      const FieldInfo* f = type->field(it.key());
      if (!f) return c.fail("unknown field '" + it.key() + "' of " + type_name);
      if (!f->read(*raw, it.value(), c)) return false;
    }
    c.field.clear();
  }
  return true;
}

bool SceneBuilder::validateTemplate(const std::shared_ptr<const TemplateData>& t,
                                    std::string& error) {
  if (World::Internal::validatedTemplate(world_, t.get())) return true;
  // Checking a template checks the templates its fields name, each one
  // level down the stack: a long chain of distinct templates stops here.
  if (validation_depth_ >= kMaxTemplateDepth) {
    error = "templates nested too deep (template '" + t->name + "' is more than " +
            std::to_string(kMaxTemplateDepth) + " templates down)";
    return false;
  }
  // Mark first: a template that refers to itself (a bullet spawning bullets)
  // is fine, its checking just must not recurse forever.
  World::Internal::markValidated(world_, t);
  // A trial build in the same world. It is not released, so its destructor deletes the objects
  // when this function returns.
  SceneBuilder dry(world_, templates_);
  // Carries the count into the nested builder. An outer builder at 0 checks with a builder at 1,
  // and so on; one that has reached 16 refuses to start another check.
  dry.validation_depth_ = validation_depth_ + 1;
  if (!dry.build(t->root, t->source_file, true) || !dry.resolveReferences()) {
    error = "in template '" + t->name + "': " + dry.error();
    // Without this the next lookup would take the broken template for a checked one and skip the
    // error.
    World::Internal::forgetValidated(world_, t.get());
    return false;
  }
  return true;
}

// With a base, an empty path or "." means the base itself. Without one, the first part picks a
// root: "Menu/Play" looks for a root "Menu", then for "Play" below it. The first root with that
// name decides, even if the rest of the path is missing there.
Object* SceneBuilder::resolvePath(const std::string& path, Object* base) const {
  if (base) {
    if (path.empty() || path == ".") return base;
    return base->findChild(path);
  }
  const size_t slash = path.find('/');
  const std::string first = path.substr(0, slash);
  for (Object* r : roots_)
    if (r->name() == first)
      return slash == std::string::npos ? r : r->findChild(std::string_view(path).substr(slash + 1));
  return nullptr;
}

bool SceneBuilder::resolveReferences() {
  if (ctx_.failed()) return false;
  try {
    return resolvePending();
  } catch (const std::exception& e) {
    ctx_.error.clear();
    ctx_.fail(std::string("references not resolved: ") + e.what());
  }
  return false;
}

bool SceneBuilder::resolvePending() {
  for (auto& ref : ctx_.pending_refs) {
    Object* target = resolvePath(ref.path, ref.base);
    // Refilled from the reference, so the error names the place where it was written and not where
    // the build ended.
    LoadContext where;
    where.file = ref.file;
    where.object_path = ref.object_path;
    where.field = ref.field;
    if (!target) {
      where.fail("no object at path '" + ref.path + "' (dangling reference)");
      ctx_.error = where.error;
      return false;
    }
    if (!ref.assign(target)) {
      where.fail("the object at '" + ref.path + "' has no " + ref.expected +
                 " of the expected type");
      ctx_.error = where.error;
      return false;
    }
  }
  // Lets a later build on the same builder resolve just its own references.
  ctx_.pending_refs.clear();
  return true;
}

void SceneBuilder::discard() {
  // Parents are recorded before their children, so going backwards deletes children first.
  for (auto it = built_.rbegin(); it != built_.rend(); ++it) World::Internal::deleteDetached(world_, *it);
  built_.clear();
  roots_.clear();
  released_ = true;
}

// Hands over every object built, not just the roots, with parents ahead of their children. The
// destructor then leaves them alone, so the caller must take charge of them.
std::vector<Object*> SceneBuilder::release() {
  released_ = true;
  return std::move(built_);
}

}  // namespace engine
