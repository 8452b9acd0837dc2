#pragma once
// Engine subsystems (physics, rendering, audio, interface, services) plug into
// the frame through this interface. A world owns its systems; behaviours find
// them with world.system<T>().
//
// Order inside World::frame (ARCHITECTURE.md rule 2):
//   beginFrame()                  queued callbacks of outside services run first
//   [pending starts]
//   while a physics step is due:  fixedUpdate of behaviours, then physicsStep(dt)
//                                 (simulate, then deliver contacts)
//   update()                      of behaviours
//   sequences and delayed calls due
//   lateUpdate()                  of behaviours
//   afterLateUpdate()             systems (interface layout, audio listener...)
//   render()                      systems
//   end-of-frame sequences, destroys due, scene loads
#include <vector>

namespace engine {

class World;
class Object;
class Behaviour;

class System {
 public:
  virtual ~System() = default;
  virtual void beginFrame(World&) {}
  virtual void physicsStep(World&, float fixed_dt) {}
  virtual void afterLateUpdate(World&) {}
  virtual void render(World&) {}
  virtual void endFrame(World&) {}
  // The scene is about to be replaced / was just loaded.
  virtual void sceneUnloading(World&) {}
  virtual void sceneLoaded(World&) {}
  virtual void applicationPause(World&, bool paused) {}
};

}  // namespace engine

// Engine modules install their systems into a new world through installers
// they register at load time, so the app needs no list of modules.
#include <functional>
#include <string>

namespace engine {

class Platform;

struct InstallContext {
  Platform* platform = nullptr;  // the window, or the headless stand-in
  bool headless = true;
};

class SystemInstallers {
 public:
  using Installer = std::function<void(World&, const InstallContext&)>;
  // Lower `order` installs first (physics 100, render 200, audio 300, ui 400).
  static void add(std::string name, int order, Installer installer);
  static void installAll(World& world, const InstallContext& context);
  static std::vector<std::string> names();
};

#define ENGINE_SYSTEM_INSTALLER(Name, Order, Fn)                                 \
  [[maybe_unused]] static const bool engineInstaller_##Name =                    \
      (::engine::SystemInstallers::add(#Name, Order, Fn), true)

}  // namespace engine
