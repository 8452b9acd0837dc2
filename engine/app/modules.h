#pragma once
// Every engine module a run of the game has, in one explicit list
// (modules.cpp): each entry installs its module's systems into a new world.
// A module joins the game by a line there and by linking into the game
// library; nothing registers itself behind the app's back.
#include <span>

namespace engine {

class World;
class Platform;

struct ModuleInstaller {
  const char* name;  // the engine folder: "physics", "render"...
  void (*install)(World& world, Platform& platform);
};

// The list, in install order, which is also the order the modules' systems
// run in within each phase of a frame (the interface draws after the 3D view).
std::span<const ModuleInstaller> engineModules();

// Installs every module of the list into `world` for a run on `platform`,
// and sets the platform's context-lost handler: the one place that tells
// every module holding GL objects (the renderer, the interface) to rebuild
// them. Clear the handler before the world goes away if the platform lives on.
void installModules(World& world, Platform& platform);

}  // namespace engine
