#pragma once
// Engine subsystems (physics, rendering, audio, interface, services) plug into
// the frame through this interface. A world owns its systems; behaviours find
// them with world.system<T>(). Each module has an install function
// (installPhysics, installRenderer...); the app calls them from one explicit
// list (engine/app/modules.cpp), in the order their systems then run.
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
