#pragma once
// The render module: install it once at start-up.
//
//   SdlPlatform platform(options);          // or a headless platform
//   installRenderer(world, platform);       // adds the Renderer system
//   platform.setContextLostHandler([&] { renderer.contextLost(); });  // the app does this
//   ... world.frame(dt); platform.present(); ...
//   screenshot(world, "shot.png", &error);  // the --screenshot option, scripts
//
// Scene data components: Camera (camera.h), MeshRenderer (mesh_renderer.h),
// Light (light.h), Environment (environment.h), ParticleSystem and LensFlare
// (particle_system.h), VehicleModel and PersonModel (vehicle_model.h,
// person_model.h). Meshes and textures by name: content/library.h.
#include <filesystem>
#include <string>

#include "engine/render/renderer.h"

namespace engine {

class World;
class Platform;

// Adds the Renderer system (an existing one is kept and returned). With a
// window platform it draws with GL and follows the window and render
// resolution; with a headless one it prepares frames only (culling and
// isVisible still work). `options` gives the rest (shadow map size...); its
// use_gl and view_size come from the platform, msaa_samples from
// STREETHEAT_MSAA when set (0 to 16). Sets world.app().screenshot.
// The platform's context-lost handler is the app's to set (one handler for
// every module that holds GL objects): it calls Renderer::contextLost.
Renderer& installRenderer(World& world, Platform& platform, RendererOptions options = {});

// Draws the world now and writes the window image as a PNG. False with
// `error` set when the world has no renderer, runs headless, or the file
// cannot be written.
bool screenshot(World& world, const std::filesystem::path& file, std::string* error);

}  // namespace engine
