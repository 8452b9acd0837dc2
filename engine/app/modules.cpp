#include "engine/app/modules.h"

#include "engine/anim/anim_library.h"
#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/services/services.h"
#include "engine/ui/ui.h"

namespace engine {
namespace {

const ModuleInstaller kModules[] = {
    {"physics", [](World& world, Platform&) { installPhysics(world); }},
    // Bakes read the physics colliders a scene marks as walkable.
    {"nav", [](World& world, Platform&) { installNavigation(world); }},
    // Clips and state machines by name; the Animators themselves run in the
    // behaviour phases (lateUpdate, or fixedUpdate for "physics" ones).
    {"anim", [](World& world, Platform&) { anim::installAnimation(world); }},
    // Headless runs prepare no frames: no renderer, no screenshots.
    {"render",
     [](World& world, Platform& platform) {
       if (!platform.headless()) installRenderer(world, platform);
     }},
    // A silent device when headless still tracks what plays.
    {"audio", [](World& world, Platform& platform) { installAudio(world, platform.headless()); }},
    // After the renderer: the interface draws over the 3D view.
    {"ui", [](World& world, Platform& platform) { installUi(world, platform); }},
    // After the interface: the test advertisements are interface objects.
    {"services",
     [](World& world, Platform& platform) {
       services::ServicesOptions options;
       options.headless = platform.headless();
       services::installServices(world, std::move(options));
     }},
};

}  // namespace

std::span<const ModuleInstaller> engineModules() { return kModules; }

void installModules(World& world, Platform& platform) {
  for (const ModuleInstaller& module : kModules) module.install(world, platform);
  // Android may drop the GL context behind our back: both drawing layers
  // rebuild their GPU objects from their CPU data.
  platform.setContextLostHandler([&world] {
    if (auto* renderer = world.system<Renderer>()) renderer->contextLost();
    if (auto* ui = world.system<ui::UiSystem>()) ui->releaseGpu(true);
  });
}

}  // namespace engine
