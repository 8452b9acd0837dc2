#pragma once
// The world: every live scene object, the current scene, the frame loop, time,
// input, random, saved preferences, the application and the engine systems.
// One world per process in the game; tests make as many as they like, one
// after another.
//
// World is the face the game calls; each of its jobs is a class of its own:
//   ObjectStore   objects and their name, tag, type and root indices
//   PhaseLists    the per-phase behaviour lists and the starts waiting
//   DestroyQueue  destroys carried out at the end of the frame
//   SceneLoader   scene requests, asynchronous reads, checked templates
//   SystemSet     the engine systems and their order
//   PostQueue     callbacks posted from other threads
// World itself runs the lifecycle callbacks and the order of a frame.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/behaviour.h"
#include "engine/core/input.h"
#include "engine/core/message.h"
#include "engine/core/object.h"
#include "engine/core/destroy_queue.h"
#include "engine/core/object_store.h"
#include "engine/core/phase_lists.h"
#include "engine/core/post_queue.h"
#include "engine/core/random.h"
#include "engine/core/scene_library.h"
#include "engine/core/system.h"
#include "engine/core/system_set.h"
#include "engine/core/template.h"
#include "engine/core/time.h"

namespace engine {

class Prefs;
class FileSystem;
class TraceSink;
class SequenceScheduler;
class DelayedCalls;
class SceneLibrary;
class SceneLoader;

struct WorldOptions {
  std::filesystem::path assets_dir = "assets";  // scenes/ and templates/ below it
  std::filesystem::path prefs_file;             // empty: preferences kept in memory only
  uint64_t seed = 0x5eed;
  FileSystem* file_system = nullptr;            // null: the real one
  // Asynchronous loads complete at the end of the frame after the request
  // (waiting for the reader if need be), so runs repeat frame for frame.
  // The windowed game turns this off and never waits.
  bool deterministic_loads = true;
};

class World {
 public:
  explicit World(WorldOptions options = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- objects --------------------------------------------------------------
  // A new empty object in the current scene, active, at the origin of its parent.
  Object* createObject(std::string name = "Object", Object* parent = nullptr);
  // A complete copy of a template (with children) when the call returns; its
  // behaviours have been created and enabled; they start before the next phase.
  // Null (and an error line) when the template is empty.
  Object* instantiate(const TemplateRef& tmpl, Object* parent = nullptr);
  Object* instantiate(const TemplateRef& tmpl, const Vec3& position, const Quat& rotation,
                      Object* parent = nullptr);
  // Destroyed at the end of the frame, or after `delay_seconds` of game time.
  void destroy(Object* object, float delay_seconds = 0.0f);
  void destroy(Behaviour* behaviour);
  // Keeps a root object (and its children) alive across scene loads.
  void dontDestroyOnLoad(Object* object);
  bool isPersistent(const Object* object) const;

  // Finding sees active objects only. By name it is O(1) through an index.
  Object* find(std::string_view name) const;
  // An object by path "Parent/Child/Leaf" (Parent may sit anywhere; a leading
  // '/' ties it to the roots) or by bare name; active objects only, like find.
  Object* findPath(std::string_view path) const;
  std::vector<Object*> findAll(std::string_view name) const;
  Object* findWithTag(std::string_view tag) const;
  std::vector<Object*> findObjectsWithTag(std::string_view tag) const;
  // Behaviours of type T or of a type derived from it (as getComponent<T>
  // finds them) on active objects, enabled ones only.
  template <class T>
  T* findObjectOfType() const;
  template <class T>
  std::vector<T*> findObjectsOfType() const;
  // Every root object (persistent ones included), active or not, except those
  // hidden from listings. In the order they became roots.
  std::vector<Object*> roots() const;
  size_t objectCount() const { return store_.size(); }

  // --- scenes -----------------------------------------------------------------
  // Every load keeps the objects that survive scene loads, puts the time
  // scale back to 1 and the fixed step back to 0.02 s (Time::resetScales),
  // then runs the creation callbacks of the new scene (which may set them
  // again).
  //
  // Synchronous: the scene is replaced after this frame, before the next one.
  void loadScene(std::string name);
  // Asynchronous: the file is read and checked on a worker thread while the
  // current scene keeps running; it replaces the scene at the end of the
  // first frame after it is ready. Requests are served in order.
  void loadSceneAsync(std::string name);
  // Replaces the scene right now (boot, tests). On a bad file the error line is
  // written, the current scene stays, and false is returned.
  // Inside a frame (a behaviour's callback, a system's hook) or inside the
  // creation callbacks of another load, the lists are being walked: the file
  // is read and checked now (false on a bad one), and the replacement takes
  // place at the end of the frame, in order with other requests, as
  // loadScene's would. True then means "will be replaced".
  bool loadSceneNow(std::string_view name);
  const std::string& sceneName() const;
  bool sceneLoadPending() const;
  // Why the last requested scene (loadScene, loadSceneAsync) could not be
  // read, or "" while every request has been served.
  const std::string& sceneLoadFailure() const;
  SceneLibrary& scenes() { return *scenes_; }
  uint32_t sceneId() const;

  // --- frame ------------------------------------------------------------------
  // Runs one frame of `unscaled_dt` seconds (see engine/core/system.h).
  void frame(float unscaled_dt);
  // Runs the callback on the game thread at the start of the next frame.
  // Safe to call from any thread.
  void post(std::function<void()> callback);
  // Background / foreground: tells behaviours and systems, flushes preferences.
  void applicationPause(bool paused);
  // Process end: flushes preferences, destroys everything.
  void shutdown();

  // --- services ---------------------------------------------------------------
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Input& input() { return input_; }
  Random& random() { return random_; }
  Prefs& prefs() { return *prefs_; }
  Application& app() { return app_; }
  const WorldOptions& options() const { return options_; }
  SequenceScheduler& sequences() { return *sequences_; }
  DelayedCalls& delayedCalls() { return *delayed_; }
  void setTrace(TraceSink* trace) { trace_ = trace; }
  TraceSink* trace() const { return trace_; }

  template <class T>
  T* system() const {
    return systems_.get<T>();
  }
  template <class T, class... Args>
  T& addSystem(Args&&... args) {
    return systems_.add<T>(std::forward<Args>(args)...);
  }

  // The world whose frame or load is running (behaviours' world() is better).
  static World* current();

  // Internal: used by Object, Behaviour and the scene loader.
  struct Internal;

 private:
  friend class Object;
  friend class Behaviour;
  friend struct Internal;

  Object* newObject(std::string name);
  Object* instantiateWithPose(const TemplateRef& tmpl, Object* parent,
                              const std::pair<Vec3, Quat>* world_pose);
  void linkObject(Object* o, Object* parent);
  void runCreation(const std::vector<Object*>& built);
  void activateTree(Object* o, bool active);
  void createBehaviour(Behaviour* b);
  void enableBehaviour(Behaviour* b);
  void disableBehaviour(Behaviour* b);
  void runDueDestroys();
  void destroyNow(Object* o);
  void destroyBehaviourNow(Behaviour* b);
  void retireBehaviour(Behaviour* b);
  void applySceneLoads();
  bool replaceScene(const std::string& name, std::shared_ptr<const struct SceneData> data);

  WorldOptions options_;
  Time time_;
  Input input_;
  Random random_;
  Application app_;
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<SceneLibrary> scenes_;
  std::unique_ptr<SequenceScheduler> sequences_;
  std::unique_ptr<DelayedCalls> delayed_;
  TraceSink* trace_ = nullptr;

  ObjectStore store_;

  PhaseLists phases_;
  DestroyQueue destroys_;
  std::unique_ptr<SceneLoader> loader_;
  double accumulator_ = 0.0;  // s of scaled time not yet simulated by physics
  bool in_frame_ = false;   // frame() is running: scene replacements wait for its end
  bool replacing_ = false;  // replaceScene() is running its callbacks

  SystemSet systems_;
  PostQueue posted_;
};

namespace detail {
template <class T>
bool isA(Behaviour* b) {
  return dynamic_cast<T*>(b) != nullptr;
}
// For a behaviour already known to be a T.
template <class T>
T* asA(Behaviour* b) {
  if constexpr (std::is_base_of_v<Behaviour, T>)
    return static_cast<T*>(b);
  else
    return dynamic_cast<T*>(b);
}
}  // namespace detail

template <class T>
T* World::findObjectOfType() const {
  T* found = nullptr;
  store_.forEachOfType(std::type_index(typeid(T)), &detail::isA<T>, [&](Behaviour* b) {
    if (!b->isActiveAndEnabled()) return true;
    found = detail::asA<T>(b);
    return false;
  });
  return found;
}

template <class T>
std::vector<T*> World::findObjectsOfType() const {
  std::vector<T*> out;
  store_.forEachOfType(std::type_index(typeid(T)), &detail::isA<T>, [&](Behaviour* b) {
    if (b->isActiveAndEnabled()) out.push_back(detail::asA<T>(b));
    return true;
  });
  return out;
}

}  // namespace engine
