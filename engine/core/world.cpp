#include "engine/core/world.h"

#include <algorithm>
#include <exception>
#include <future>

#include "engine/core/file_system.h"
#include "engine/core/internal.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/scene_builder.h"
#include "engine/core/scene_library.h"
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

// Nothing a behaviour throws may leave the frame loop: it is logged and the
// loop goes on with the next behaviour.
template <class Fn>
void guarded(const char* what, Behaviour* b, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Log::error(std::string(what) + " of " + b->typeName() + " on '" + b->object().path() +
               "' threw: " + e.what());
  } catch (...) {
    Log::error(std::string(what) + " of " + b->typeName() + " on '" + b->object().path() +
               "' threw");
  }
}

}  // namespace

struct World::PendingLoad {
  std::string name;
  std::shared_ptr<const SceneData> data;  // already read (loadSceneNow inside a frame)
  bool async = false;
  uint64_t requested_frame = 0;
  std::future<std::pair<std::shared_ptr<const SceneData>, std::string>> future;
};

World* World::current() { return g_current; }

World::World(WorldOptions options)
    : options_(std::move(options)), random_(options_.seed) {
  FileSystem& fs = options_.file_system ? *options_.file_system : FileSystem::real();
  prefs_ = std::make_unique<Prefs>(options_.prefs_file, fs);
  scenes_ = std::make_unique<SceneLibrary>(options_.assets_dir, fs);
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
  for (auto& load : pending_loads_)
    if (load->future.valid()) load->future.wait();
  pending_loads_.clear();
  if (prefs_) prefs_->flush();
  // Destroy every root with its callbacks, persistent ones too.
  for (Object* r : store_.allRoots())
    if (store_.contains(r)) destroyNow(r);
  store_.clear();  // detached leftovers of a failed build, if any
  sequences_->stopAll();
  systems_by_type_.clear();
  systems_.clear();
}

// --- objects -------------------------------------------------------------------

Object* World::newObject(std::string name) {
  auto obj = std::unique_ptr<Object>(new Object(*this, std::move(name)));
  Object* raw = obj.get();
  raw->scene_id_ = scene_id_;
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
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Behaviour* b = o->components_[i].get();
      if (!b->created_) createBehaviour(b);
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
    addToPhases(b);
  else
    queueStart(b);
}

void World::disableBehaviour(Behaviour* b) {
  removeFromPhases(b);
  guarded("onDisable", b, [&] { b->onDisable(); });
}

void World::queueStart(Behaviour* b) {
  if (b->start_queued_) return;
  b->start_queued_ = true;
  pending_starts_.push_back(b);
}

void World::runPendingStarts() {
  // Starts may create objects whose behaviours start in the same pass.
  for (int round = 0; round < 64 && !pending_starts_.empty(); ++round) {
    std::vector<Handle<Behaviour>> batch;
    batch.swap(pending_starts_);
    for (const Handle<Behaviour>& h : batch) {
      Behaviour* b = h.get();
      if (!b) continue;  // destroyed meanwhile
      b->start_queued_ = false;
      if (b->started_ || !b->isActiveAndEnabled()) continue;
      b->started_ = true;
      guarded("onStart", b, [&] { b->onStart(); });
      if (b->isActiveAndEnabled()) addToPhases(b);
    }
  }
}

void World::addToPhases(Behaviour* b) {
  if (b->in_phase_lists_ || b->phases_ == 0) return;
  b->in_phase_lists_ = true;
  PhaseList* lists[3] = {&update_list_, &fixed_list_, &late_list_};
  const uint8_t bits[3] = {kPhaseUpdate, kPhaseFixedUpdate, kPhaseLateUpdate};
  for (int k = 0; k < 3; ++k) {
    if (!(b->phases_ & bits[k])) continue;
    b->phase_slot_[k] = uint32_t(lists[k]->items.size());
    lists[k]->items.push_back(b);
    ++lists[k]->live;
  }
}

void World::removeFromPhases(Behaviour* b) {
  if (!b->in_phase_lists_) return;
  b->in_phase_lists_ = false;
  PhaseList* lists[3] = {&update_list_, &fixed_list_, &late_list_};
  const uint8_t bits[3] = {kPhaseUpdate, kPhaseFixedUpdate, kPhaseLateUpdate};
  for (int k = 0; k < 3; ++k) {
    if (!(b->phases_ & bits[k])) continue;
    auto& items = lists[k]->items;
    const uint32_t slot = b->phase_slot_[k];
    if (slot < items.size() && items[slot] == b) {
      items[slot] = nullptr;
      lists[k]->holes = true;
      --lists[k]->live;
    }
  }
}

template <class Fn>
void World::runPhase(PhaseList& list, Fn&& call) {
  // Behaviours added during the walk wait for the next frame; removed ones
  // leave a hole that is closed after the walk.
  const size_t n = list.items.size();
  size_t i = 0;
  while (i < n) {
    try {
      for (; i < n; ++i)
        if (Behaviour* b = list.items[i]) call(b);
    } catch (const std::exception& e) {
      Behaviour* b = list.items[i];
      Log::error(std::string("A behaviour step threw") +
                 (b ? " in " + b->typeName() + " on '" + b->object().path() + "'" : "") + ": " +
                 e.what());
      ++i;
    } catch (...) {
      Log::error("A behaviour step threw an unknown exception");
      ++i;
    }
  }
}

void World::compact(PhaseList& list, int k) {
  if (!list.holes) return;
  auto& items = list.items;
  size_t w = 0;
  for (size_t r = 0; r < items.size(); ++r) {
    if (!items[r]) continue;
    items[r]->phase_slot_[k] = uint32_t(w);
    items[w++] = items[r];
  }
  items.resize(w);
  list.holes = false;
}

void World::activateTree(Object* o, bool active) {
  if (!o->created_) return;
  if (o->active_in_hierarchy_ == active) return;
  o->active_in_hierarchy_ = active;
  if (active) {
    for (size_t i = 0; i < o->components_.size(); ++i) {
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
    delayed_destroys_.push_back({ObjectRef(object), time_.time + delay_seconds});
    return;
  }
  object->destroy_pending_ = true;
  pending_destroys_.push_back(object);
}

void World::destroy(Behaviour* behaviour) {
  if (!behaviour || behaviour->destroy_pending_) return;
  pending_behaviour_destroys_.push_back(behaviour);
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
  for (auto& d : delayed_destroys_)
    if (time_.time >= d.at - 1e-9)
      if (Object* o = d.object.get()) destroy(o);
  delayed_destroys_.erase(std::remove_if(delayed_destroys_.begin(), delayed_destroys_.end(),
                                         [&](const DelayedDestroy& d) {
                                           return !d.object.get() || d.object->destroy_pending_;
                                         }),
                          delayed_destroys_.end());
  for (int round = 0; round < 16; ++round) {
    if (pending_destroys_.empty() && pending_behaviour_destroys_.empty()) break;
    std::vector<Behaviour*> bs;
    bs.swap(pending_behaviour_destroys_);
    std::vector<Handle<Behaviour>> handles(bs.begin(), bs.end());
    for (auto& h : handles)
      if (Behaviour* b = h.get()) destroyBehaviourNow(b);
    std::vector<Object*> os;
    os.swap(pending_destroys_);
    std::vector<ObjectRef> refs(os.begin(), os.end());
    for (auto& r : refs)
      if (Object* o = r.get()) destroyNow(o);
  }
}

// The destruction callback, then nothing of the world refers to it any more.
void World::retireBehaviour(Behaviour* b) {
  b->destroy_pending_ = true;
  if (b->created_) guarded("onDestroy", b, [&] { b->onDestroy(); });
  sequences_->stopOwnedBy(b);
  delayed_->cancel(b, {});
  removeFromPhases(b);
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
  return w.validated_templates_.count(t) > 0;
}

void World::Internal::markValidated(World& w, std::shared_ptr<const TemplateData> t) {
  const TemplateData* key = t.get();
  w.validated_templates_[key] = std::move(t);
}

void World::Internal::forgetValidated(World& w, const TemplateData* t) {
  w.validated_templates_.erase(t);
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

void World::loadScene(std::string name) {
  auto load = std::make_unique<PendingLoad>();
  load->name = std::move(name);
  pending_loads_.push_back(std::move(load));
}

void World::loadSceneAsync(std::string name) {
  auto load = std::make_unique<PendingLoad>();
  load->name = name;
  load->async = true;
  load->requested_frame = time_.frameCount;
  SceneLibrary* lib = scenes_.get();
  load->future = std::async(std::launch::async, [lib, name] {
    std::string error;
    auto data = lib->scene(name, error);
    return std::make_pair(std::move(data), std::move(error));
  });
  pending_loads_.push_back(std::move(load));
}

bool World::sceneLoadPending() const { return !pending_loads_.empty(); }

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
    auto load = std::make_unique<PendingLoad>();
    load->name = std::string(name);
    load->data = std::move(data);
    pending_loads_.push_back(std::move(load));
    return true;
  }
  return replaceScene(std::string(name), std::move(data));
}

void World::applySceneLoads() {
  // One replacement per frame, in the order asked; an asynchronous load that
  // is not ready yet holds back the ones behind it.
  while (!pending_loads_.empty()) {
    PendingLoad& load = *pending_loads_.front();
    std::shared_ptr<const SceneData> data;
    std::string error;
    if (load.data) {
      data = load.data;
    } else if (load.async) {
      // Deterministic runs (headless, tests) take the scene at the end of
      // the frame after the request, however long the worker needed.
      const bool ready =
          load.future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
      if (!ready && !(options_.deterministic_loads && load.requested_frame < time_.frameCount))
        return;
      auto [d, e] = load.future.get();
      data = std::move(d);
      error = std::move(e);
    } else {
      data = scenes_->scene(load.name, error);
    }
    const std::string name = load.name;
    pending_loads_.erase(pending_loads_.begin());
    if (!data) {
      Log::error("Scene load failed: " + error);
      continue;
    }
    replaceScene(name, std::move(data));
    return;
  }
}

bool World::replaceScene(const std::string& name, std::shared_ptr<const SceneData> data) {
  auto lookup = [this, data](std::string_view n, std::string& e) -> std::shared_ptr<const TemplateData> {
    if (auto it = data->templates.find(n); it != data->templates.end()) return it->second;
    return scenes_->templateByName(n, e);
  };
  SceneBuilder builder(*this, lookup);
  const uint32_t new_scene = scene_id_ + 1;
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
  for (auto& s : systems_) s->sceneUnloading(*this);
  // The old scene goes, except what survives scene loads.
  for (Object* r : store_.allRoots())
    if (store_.contains(r) && !r->persistent_) destroyNow(r);
  // Scene-local templates validated for the old scene may be freed now.
  for (auto it = validated_templates_.begin(); it != validated_templates_.end();)
    it = it->second.use_count() == 1 ? validated_templates_.erase(it) : std::next(it);
  scene_name_ = name;
  scene_id_ = new_scene;
  for (Object* o : built) o->scene_id_ = new_scene;
  for (Object* r : builder.roots()) linkObject(r, nullptr);
  accumulator_ = 0.0;
  // A run left in slow motion or paused (whose resetting call died with the
  // old scene) must not carry that into the next scene.
  time_.resetScales();
  if (trace_) trace_->event("scene", {{"name", name}});
  Log::info("Scene loaded: " + name);
  runCreation(built);
  for (auto& s : systems_) s->sceneLoaded(*this);
  return true;
}

// --- frame -----------------------------------------------------------------------

void World::post(std::function<void()> callback) {
  std::lock_guard lock(posted_mutex_);
  posted_.push_back(std::move(callback));
}

void World::runPosted() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(posted_mutex_);
    batch.swap(posted_);
  }
  for (auto& fn : batch) {
    try {
      fn();
    } catch (const std::exception& e) {
      Log::error(std::string("A service callback threw: ") + e.what());
    } catch (...) {
      Log::error("A service callback threw");
    }
  }
}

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

  runPosted();
  for (auto& s : systems_) s->beginFrame(*this);
  runPendingStarts();

  // Physics: fixed steps of scaled time; none at time scale 0.
  accumulator_ += time_.deltaTime;
  const float frame_dt = time_.deltaTime;
  int steps = 0;
  while (time_.fixedDeltaTime > 0.0f && accumulator_ >= time_.fixedDeltaTime - 1e-7 &&
         steps < 16) {
    const float fdt = time_.fixedDeltaTime;
    time_.inFixedStep = true;
    time_.deltaTime = fdt;
    runPhase(fixed_list_, [](Behaviour* b) { b->fixedUpdate(); });
    compact(fixed_list_, 1);
    for (auto& s : systems_) s->physicsStep(*this, fdt);
    time_.fixedTime += fdt;
    accumulator_ -= fdt;
    time_.inFixedStep = false;
    time_.deltaTime = frame_dt;
    runPendingStarts();
    ++steps;
  }
  if (steps == 16) accumulator_ = 0.0;  // far behind: drop the backlog

  runPendingStarts();
  runPhase(update_list_, [](Behaviour* b) { b->update(); });
  compact(update_list_, 0);
  sequences_->runDue();
  delayed_->runDue();
  runPendingStarts();
  runPhase(late_list_, [](Behaviour* b) { b->lateUpdate(); });
  compact(late_list_, 2);
  for (auto& s : systems_) s->afterLateUpdate(*this);
  for (auto& s : systems_) s->render(*this);
  sequences_->runEndOfFrame();
  runDueDestroys();
  applySceneLoads();
  for (auto& s : systems_) s->endFrame(*this);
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
  for (auto& s : systems_) s->applicationPause(*this, paused);
  if (paused) prefs_->flush();
}

}  // namespace engine
