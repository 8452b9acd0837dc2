#include "engine/core/world.h"

#include <algorithm>
#include <exception>
#include <future>

#include "engine/core/file_system.h"
#include "engine/core/guarded.h"
#include "engine/core/internal.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/scene_builder.h"
#include "engine/core/scene_library.h"
#include "engine/core/scene_loader.h"
#include "engine/core/scheduler.h"
#include "engine/core/trace.h"

namespace engine {
namespace {

thread_local World* g_current = nullptr;

struct CurrentWorld {
  World* saved;
  explicit CurrentWorld(World* w) : saved(g_current) { g_current = w; }
  ~CurrentWorld() { g_current = saved; }
};

}  // namespace

World* World::current() { return g_current; }

World::World(WorldOptions options)
    : options_(std::move(options)), random_(options_.seed) {
  FileSystem& fs = options_.file_system ? *options_.file_system : FileSystem::real();
  prefs_ = std::make_unique<Prefs>(options_.prefs_file, fs);
  scenes_ = std::make_unique<SceneLibrary>(options_.assets_dir, fs);
  loader_ = std::make_unique<SceneLoader>(*scenes_, options_.deterministic_loads);
  sequences_ = std::make_unique<SequenceScheduler>(*this);
  delayed_ = std::make_unique<DelayedCalls>(*this);
  // The game's one world is current on its thread from the start, so engine
  // helpers called outside a frame (start-up, tests) find it.
  if (!g_current) g_current = this;
}

World::~World() {
  shutdown();
  if (g_current == this) g_current = nullptr;
}

void World::shutdown() {
  CurrentWorld cw(this);
  loader_->cancelAll();
  if (prefs_) prefs_->flush();
  // Destroy every root with its callbacks, persistent ones too.
  for (Object* r : store_.allRoots())
    if (store_.contains(r)) destroyNow(r);
  store_.clear();  // detached leftovers of a failed build, if any
  sequences_->stopAll();
  systems_.clear();
}

// --- objects -------------------------------------------------------------------

Object* World::newObject(std::string name) {
  auto obj = std::unique_ptr<Object>(new Object(*this, std::move(name)));
  Object* raw = obj.get();
  raw->scene_id_ = loader_->sceneId();
  store_.add(std::move(obj));
  return raw;
}

void World::linkObject(Object* o, Object* parent) {
  o->parent_ = parent;
  if (parent)
    parent->children_.push_back(o);
  else
    store_.addRoot(o);
}

Object* World::createObject(std::string name, Object* parent) {
  Object* o = newObject(std::move(name));
  linkObject(o, parent);
  runCreation({o});
  return o;
}

void World::runCreation(const std::vector<Object*>& built) {
  // Parents come before their children in `built`.
  for (Object* o : built) {
    o->created_ = true;
    const bool parent_active = o->parent_ ? o->parent_->active_in_hierarchy_ : true;
    o->active_in_hierarchy_ = o->active_self_ && parent_active;
    o->world_dirty_ = true;
  }
  for (Object* o : built) {
    if (!o->active_in_hierarchy_ || o->destroy_pending_) continue;
    // Only the behaviours the object had before this walk: one that an
    // onCreate adds (a car adding its rigid body) had both callbacks when it
    // was attached, and a second onEnable would register it twice.
    const size_t had = o->components_.size();
    for (size_t i = 0; i < had && i < o->components_.size(); ++i) {
      Behaviour* b = o->components_[i].get();
      // The same for one an onCreate on an object before this one added
      // here (a rig completing its child): created and enabled by attach.
      if (b->created_) continue;
      createBehaviour(b);
      if (b->enabled_ && o->active_in_hierarchy_ && !b->destroy_pending_) enableBehaviour(b);
    }
  }
}

void World::createBehaviour(Behaviour* b) {
  b->created_ = true;
  guarded("onCreate", b, [&] { b->onCreate(); });
}

void World::enableBehaviour(Behaviour* b) {
  if (b->destroy_pending_) return;
  guarded("onEnable", b, [&] { b->onEnable(); });
  if (!b->isActiveAndEnabled()) return;
  if (b->started_)
    phases_.add(b);
  else
    phases_.queueStart(b);
}

void World::disableBehaviour(Behaviour* b) {
  phases_.remove(b);
  guarded("onDisable", b, [&] { b->onDisable(); });
}

void World::activateTree(Object* o, bool active) {
  if (!o->created_) return;
  if (o->active_in_hierarchy_ == active) return;
  o->active_in_hierarchy_ = active;
  if (active) {
    // As in runCreation: those added during the walk were enabled by attach.
    const size_t had = o->components_.size();
    for (size_t i = 0; i < had && i < o->components_.size(); ++i) {
      Behaviour* b = o->components_[i].get();
      if (b->destroy_pending_) continue;
      if (!b->created_) createBehaviour(b);
      if (b->enabled_ && o->active_in_hierarchy_) enableBehaviour(b);
    }
  } else {
    // Sequences stop on deactivation; delayed calls go on.
    sequences_->stopOwnedByObject(o);
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Behaviour* b = o->components_[i].get();
      if (b->created_ && b->enabled_ && !b->destroy_pending_) disableBehaviour(b);
    }
  }
  auto children = o->children_;  // callbacks may re-parent
  for (Object* c : children)
    if (c->parent_ == o) activateTree(c, active && c->active_self_ && o->active_in_hierarchy_);
}

Object* World::instantiate(const TemplateRef& tmpl, Object* parent) {
  return instantiateWithPose(tmpl, parent, nullptr);
}

Object* World::instantiate(const TemplateRef& tmpl, const Vec3& position, const Quat& rotation,
                           Object* parent) {
  const std::pair<Vec3, Quat> pose{position, rotation};
  return instantiateWithPose(tmpl, parent, &pose);
}

Object* World::instantiateWithPose(const TemplateRef& tmpl, Object* parent,
                                   const std::pair<Vec3, Quat>* world_pose) {
  if (tmpl.empty()) {
    Log::error("Instantiate: the template is empty (not set in scene data?)");
    return nullptr;
  }
  CurrentWorld cw(this);
  SceneBuilder builder(*this, [this](std::string_view n, std::string& e) {
    return scenes_->templateByName(n, e);
  });
  Object* root = builder.build(tmpl.data()->root, tmpl.data()->source_file, true);
  if (!root || !builder.resolveReferences()) {
    Log::error("Instantiate '" + tmpl.name() + "': " + builder.error());
    builder.discard();
    return nullptr;
  }
  auto built = builder.release();
  linkObject(root, parent);
  if (world_pose)
    root->setPositionAndRotation(world_pose->first, world_pose->second);
  else
    root->markTransformDirty();
  // Callbacks run once the copy is complete, children included.
  runCreation(built);
  if (trace_ && !root->hiddenFromListings()) trace_->event("spawn", {{"name", root->name()}, {"template", tmpl.name()}});
  return root;
}

void World::destroy(Object* object, float delay_seconds) {
  if (!object || object->destroy_pending_) return;
  if (delay_seconds > 0.0f) {
    destroys_.requestAt(object, time_.time + delay_seconds);
    return;
  }
  object->destroy_pending_ = true;
  destroys_.request(object);
}

void World::destroy(Behaviour* behaviour) {
  if (!behaviour || behaviour->destroy_pending_) return;
  destroys_.request(behaviour);
  // Marked at the end of the frame, so it still runs this frame like others.
}

void World::dontDestroyOnLoad(Object* object) {
  if (!object) return;
  if (object->parent_) object->setParent(nullptr, true);
  object->persistent_ = true;
}

bool World::isPersistent(const Object* object) const {
  while (object && object->parent_) object = object->parent_;
  return object && object->persistent_;
}

void World::runDueDestroys() {
  for (Object* o : destroys_.takeDue(time_.time)) destroy(o);
  destroys_.run([this](Behaviour* b) { destroyBehaviourNow(b); },
                [this](Object* o) { destroyNow(o); });
}

// The destruction callback, then nothing of the world refers to it any more.
void World::retireBehaviour(Behaviour* b) {
  b->destroy_pending_ = true;
  if (b->created_) guarded("onDestroy", b, [&] { b->onDestroy(); });
  sequences_->stopOwnedBy(b);
  delayed_->cancel(b, {});
  phases_.remove(b);
  store_.unindexType(b);
}

void World::destroyBehaviourNow(Behaviour* b) {
  if (b->destroy_pending_) return;
  if (b->isActiveAndEnabled() && b->created_) disableBehaviour(b);
  retireBehaviour(b);
  Object* o = b->object_;
  auto& comps = o->components_;
  comps.erase(std::remove_if(comps.begin(), comps.end(),
                             [b](const std::unique_ptr<Behaviour>& c) { return c.get() == b; }),
              comps.end());
}

void World::destroyNow(Object* root) {
  if (!store_.contains(root)) return;
  // Collect the tree first: callbacks may change the hierarchy.
  std::vector<Object*> tree;
  std::vector<Object*> stack{root};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    tree.push_back(o);
    o->destroy_pending_ = true;
    for (Object* c : o->children_) stack.push_back(c);
  }
  if (trace_ && root->created_ && !root->hiddenFromListings()) trace_->event("remove", {{"name", root->name()}});
  // Disable (active ones) then destroy every behaviour.
  for (Object* o : tree) {
    sequences_->stopOwnedByObject(o);
    for (auto& c : o->components_) {
      Behaviour* b = c.get();
      if (b->created_ && b->enabled_ && o->active_in_hierarchy_ && !b->destroy_pending_)
        disableBehaviour(b);
    }
    o->active_in_hierarchy_ = false;
  }
  for (Object* o : tree) {
    for (auto& c : o->components_) {
      if (!c->destroy_pending_) retireBehaviour(c.get());
    }
  }
  // Unlink the root, then free the tree (children first).
  if (root->parent_) {
    auto& sib = root->parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), root), sib.end());
  }
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) store_.erase(*it);
}

void World::Internal::deleteDetached(World& w, Object* o) {
  if (o->parent_) {
    auto& sib = o->parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
  }
  for (Object* c : o->children_) c->parent_ = nullptr;
  w.store_.erase(o);
}

bool World::Internal::validatedTemplate(World& w, const TemplateData* t) {
  return w.loader_->validated(t);
}

void World::Internal::markValidated(World& w, std::shared_ptr<const TemplateData> t) {
  w.loader_->markValidated(std::move(t));
}

void World::Internal::forgetValidated(World& w, const TemplateData* t) {
  w.loader_->forgetValidated(t);
}

// --- finding ---------------------------------------------------------------------

Object* World::find(std::string_view name) const { return store_.find(name); }

Object* World::findPath(std::string_view path) const { return store_.findPath(path); }

std::vector<Object*> World::findAll(std::string_view name) const { return store_.findAll(name); }

Object* World::findWithTag(std::string_view tag) const { return store_.findWithTag(tag); }

std::vector<Object*> World::findObjectsWithTag(std::string_view tag) const {
  return store_.findObjectsWithTag(tag);
}

std::vector<Object*> World::roots() const { return store_.listedRoots(); }

// --- scenes ----------------------------------------------------------------------

void World::loadScene(std::string name) { loader_->requestSync(std::move(name)); }

void World::loadSceneAsync(std::string name) {
  loader_->requestAsync(std::move(name), time_.frameCount);
}

bool World::sceneLoadPending() const { return loader_->pending(); }

const std::string& World::sceneLoadFailure() const { return loader_->failure(); }

const std::string& World::sceneName() const { return loader_->sceneName(); }

uint32_t World::sceneId() const { return loader_->sceneId(); }

bool World::loadSceneNow(std::string_view name) {
  CurrentWorld cw(this);
  std::string error;
  auto data = scenes_->scene(name, error);
  if (!data) {
    Log::error("Scene load failed: " + error);
    return false;
  }
  if (in_frame_ || replacing_) {
    // A phase (or the creation callbacks of a load) is walking the lists:
    // the replacement waits for the end of the frame, in order with the
    // other requests.
    loader_->requestRead(std::string(name), std::move(data));
    return true;
  }
  return replaceScene(std::string(name), std::move(data));
}

void World::applySceneLoads() {
  // One replacement per frame, in the order asked.
  if (auto ready = loader_->next(time_.frameCount)) replaceScene(ready->name, std::move(ready->data));
}

bool World::replaceScene(const std::string& name, std::shared_ptr<const SceneData> data) {
  auto lookup = [this, data](std::string_view n, std::string& e) -> std::shared_ptr<const TemplateData> {
    if (auto it = data->templates.find(n); it != data->templates.end()) return it->second;
    return scenes_->templateByName(n, e);
  };
  SceneBuilder builder(*this, lookup);
  const uint32_t new_scene = loader_->sceneId() + 1;
  for (const auto& desc : data->objects) {
    if (!builder.build(desc, data->file, false)) break;
  }
  if (!builder.error().empty() || !builder.resolveReferences()) {
    Log::error("Scene '" + name + "' not loaded: " + builder.error());
    builder.discard();
    return false;
  }
  auto built = builder.release();
  // Nested requests (a creation callback asking for another scene) wait for
  // the end of the frame.
  struct Replacing {
    bool& flag;
    explicit Replacing(bool& f) : flag(f) { flag = true; }
    ~Replacing() { flag = false; }
  } replacing(replacing_);
  for (auto& s : systems_.all()) s->sceneUnloading(*this);
  // The old scene goes, except what survives scene loads.
  for (Object* r : store_.allRoots())
    if (store_.contains(r) && !r->persistent_) destroyNow(r);
  // Scene-local templates validated for the old scene may be freed now.
  loader_->dropUnusedTemplates();
  loader_->setCurrent(name, new_scene);
  for (Object* o : built) o->scene_id_ = new_scene;
  for (Object* r : builder.roots()) linkObject(r, nullptr);
  accumulator_ = 0.0;
  // A run left in slow motion or paused (whose resetting call died with the
  // old scene) must not carry that into the next scene.
  time_.resetScales();
  if (trace_) trace_->event("scene", {{"name", name}});
  Log::info("Scene loaded: " + name);
  runCreation(built);
  for (auto& s : systems_.all()) s->sceneLoaded(*this);
  return true;
}

// --- frame -----------------------------------------------------------------------

void World::post(std::function<void()> callback) { posted_.post(std::move(callback)); }

void World::frame(float unscaled_dt) {
  CurrentWorld cw(this);
  in_frame_ = true;
  const float dt = std::clamp(unscaled_dt, 0.0f, time_.maximumDeltaTime);
  time_.frameCount++;
  time_.unscaledDeltaTime = dt;
  time_.unscaledTime += dt;
  time_.timeScale = std::max(0.0f, time_.timeScale);
  time_.deltaTime = dt * time_.timeScale;
  time_.time += time_.deltaTime;

  posted_.run();
  for (auto& s : systems_.all()) s->beginFrame(*this);
  phases_.runStarts();

  // Physics: fixed steps of scaled time; none at time scale 0.
  accumulator_ += time_.deltaTime;
  const float frame_dt = time_.deltaTime;
  int steps = 0;
  while (time_.fixedDeltaTime > 0.0f && accumulator_ >= time_.fixedDeltaTime - 1e-7 &&
         steps < 16) {
    const float fdt = time_.fixedDeltaTime;
    time_.inFixedStep = true;
    time_.deltaTime = fdt;
    phases_.runFixedUpdate();
    for (auto& s : systems_.all()) s->physicsStep(*this, fdt);
    time_.fixedTime += fdt;
    accumulator_ -= fdt;
    time_.inFixedStep = false;
    time_.deltaTime = frame_dt;
    phases_.runStarts();
    ++steps;
  }
  if (steps == 16) accumulator_ = 0.0;  // far behind: drop the backlog

  phases_.runStarts();
  phases_.runUpdate();
  sequences_->runDue();
  delayed_->runDue();
  phases_.runStarts();
  phases_.runLateUpdate();
  for (auto& s : systems_.all()) s->afterLateUpdate(*this);
  for (auto& s : systems_.all()) s->render(*this);
  sequences_->runEndOfFrame();
  runDueDestroys();
  applySceneLoads();
  for (auto& s : systems_.all()) s->endFrame(*this);
  prefs_->tick(time_.unscaledTime);
  in_frame_ = false;
}

void World::applicationPause(bool paused) {
  CurrentWorld cw(this);
  app_.setPausedFlag(paused);
  if (paused) input_.releaseAll();
  // Walk the hierarchy (not the object table) so the order is repeatable.
  std::vector<Handle<Behaviour>> targets;
  const std::vector<Object*> roots = store_.allRoots();
  std::vector<Object*> stack(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    if (!o->active_in_hierarchy_) continue;
    for (auto& c : o->components_)
      if (c->isActiveAndEnabled()) targets.emplace_back(c.get());
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
  }
  for (auto& h : targets)
    if (Behaviour* b = h.get()) guarded("onApplicationPause", b, [&] { b->onApplicationPause(paused); });
  for (auto& s : systems_.all()) s->applicationPause(*this, paused);
  if (paused) prefs_->flush();
}

}  // namespace engine
