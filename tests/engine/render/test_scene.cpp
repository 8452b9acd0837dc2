/*
 * Fills a caller's world with ready-made render scenes, either a street or a floor of vehicles.
 * Both scene builders lay down the sun and environment first, then ground meshes through one
 * shared helper, then the vehicles from playerVehicles(). Positions, sizes and colours come from
 * loop indices and fixed tables, with no random source, so a given vehicle list yields the same
 * layout on every run. Neither builder adds a camera; the caller places one with addCamera.
 */
#include "test_scene.h"

#include "engine/render/camera.h"
#include "engine/render/content/people.h"
#include "engine/render/content/vehicles.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"

namespace engine::testing {

// Makes just the directional light and the environment. Ground is left to each builder, since the
// street and the line-up need different surfaces.
void addSunAndSky(World& world, bool night) {
  Object* sun = world.createObject(night ? "Moon" : "Sun");
  sun->setEulerAngles(night ? Vec3{38, 240, 0} : Vec3{45, 245, 0});
  auto* l = sun->addComponent<Light>();
  l->kind = LightKind::Directional;
  l->color = night ? Color{0.55f, 0.65f, 1.0f} : Color{1.0f, 0.95f, 0.86f};
  l->intensity = night ? 0.22f : 1.0f;
  l->shadows = true;
  Object* env = world.createObject("Environment");
  env->addComponent<Environment>()->night = night;
}

Object* addCamera(World& world, const Vec3& pos, const Vec3& target, float fov) {
  Object* cam = world.createObject("Main Camera");
  cam->setTag("MainCamera");
  cam->setPosition(pos);
  // The position must be set first, because the aim is worked out from where the camera stands.
  cam->lookAt(target);
  auto* c = cam->addComponent<Camera>();
  c->field_of_view = fov;
  c->far_clip = 600.0f;
  return cam;
}

namespace {

// A null texture leaves the renderer's own texture setting untouched, while the texture scale is
// written either way.
MeshRenderer* addMesh(World& world, const char* name, const char* mesh, Vec3 pos, Vec3 scale,
                      Color color, const char* texture = nullptr, float texture_scale = 0.0f,
                      Object* parent = nullptr) {
  Object* o = world.createObject(name, parent);
  o->setPosition(pos);
  o->setLocalScale(scale);
  auto* r = o->addComponent<MeshRenderer>();
  r->setMesh(mesh);
  r->color = color;
  if (texture) r->setTexture(texture);
  r->texture_scale = texture_scale;
  return r;
}

}  // namespace

void buildStreet(World& world, bool night) {
  addSunAndSky(world, night);
  // Ground: grass far away, a road along z and one along x, pavements.
  addMesh(world, "Ground", "plane", {0, -0.02f, 0}, {600, 1, 600}, {1, 1, 1}, "grass", 6.0f);
  // The flat surfaces are stacked by height, ground at -0.02, this road at 0 and the cross road at
  // 0.005, so overlapping planes do not fight in the depth test.
  addMesh(world, "Road_Z", "plane", {0, 0, 0}, {10, 1, 400}, {1, 1, 1}, "road", 10.0f);
  Object* road_x = addMesh(world, "Road_X", "plane", {0, 0.005f, 60}, {10, 1, 400}, {1, 1, 1}, "road", 10.0f)->gameObject();
  road_x->setEulerAngles({0, 90, 0});
  for (float x : {-8.5f, 8.5f})
    addMesh(world, "Pavement", "box", {x, 0.08f, 0}, {7, 0.16f, 400}, {1, 1, 1}, "sidewalk", 4.0f);
  // Blocks of buildings on both sides.
  const char* facades[] = {"facade_office", "facade_apartment", "facade_brick"};
  const Color tints[] = {{0.92f, 0.9f, 0.86f}, {0.85f, 0.72f, 0.6f}, {0.7f, 0.78f, 0.86f},
                         {0.95f, 0.85f, 0.7f}, {0.78f, 0.8f, 0.78f}};
  // Counts building slots across both sides, skipped ones included, because the increment sits in
  // the loop header. Height, depth, tint and facade all derive from it.
  int n = 0;
  for (float side : {-1.0f, 1.0f}) {
    for (float z = -120; z < 200; z += 22.0f, ++n) {
      if (std::abs(z - 60) < 14) continue;  // the cross street
      // Heights run from 9 to 45 in steps of 6. For n = 1, 37 % 7 is 2, giving 21.
      const float h = 9.0f + float((n * 37) % 7) * 6.0f;
      const float depth = 16.0f + float((n * 13) % 3) * 3.0f;
      // Adding half the depth keeps the street-side face at 12 however deep the block is: a depth
      // of 19 is centred at 21.5.
      addMesh(world, "Building", "building", {side * (12 + depth * 0.5f), 0, z}, {depth, h, 18},
              tints[n % 5], facades[n % 3], 12.0f);
    }
  }
  // Street lamps and trees on the pavements.
  for (float z = -100; z < 200; z += 25.0f) {
    for (float side : {-1.0f, 1.0f}) {
      Object* lamp = world.createObject("Lamp");
      lamp->setPosition({side * 5.8f, 0.16f, z});
      // Turns the lamp's local +z towards the road, which is where the bulb's 1.05 offset puts the
      // light at night.
      lamp->setEulerAngles({0, side > 0 ? -90.0f : 90.0f, 0});
      lamp->addComponent<MeshRenderer>()->setMesh("street_lamp");
      if (night) {
        Object* bulb = world.createObject("Lamp_Light", lamp);
        bulb->setLocalPosition({0, 5.4f, 1.05f});
        auto* pl = bulb->addComponent<Light>();
        pl->kind = LightKind::Point;
        pl->color = {1.0f, 0.82f, 0.55f};
        pl->intensity = 2.2f;
        pl->range = 14.0f;
        auto* f = bulb->addComponent<LensFlare>();
        f->color = {1.0f, 0.85f, 0.6f};
        f->size = 1.2f;
        f->brightness = 0.8f;
      }
      // True for every second lamp position: -100, -50, 0 and so on.
      if (int(z) % 50 == 0)
        addMesh(world, "Tree", "tree", {side * 9.5f, 0.16f, z + 12}, {1, 1, 1}, {1, 1, 1});
    }
  }
  // Parked player vehicles on both kerbs, some people on the pavements.
  const auto& vehicles = playerVehicles();
  for (size_t i = 0; i < vehicles.size(); ++i) {
    const float side = i % 2 ? 1.0f : -1.0f;
    Object* v = buildVehicle(world, vehicles[i]);
    // Integer division puts vehicles in facing pairs: 4 and 5 both stand at z = 9, on opposite
    // kerbs.
    v->setPosition({side * 3.3f, 0, -6.0f + float(i / 2) * 7.5f});
    v->setEulerAngles({0, side > 0 ? 180.0f : 0.0f, 0});
    if (night)
      for (Object* c : v->children())
        if (auto* f = c->getComponent<LensFlare>(); f && c->name().starts_with("Headlight")) f->brightness = 1.0f;
  }
  for (int i = 0; i < 12; ++i) {
    Object* p = buildPerson(world, personLookFor(uint32_t(i)));
    const float side = i % 2 ? 1.0f : -1.0f;
    p->setPosition({side * (6.5f + float(i % 3) * 0.8f), 0.16f, -4.0f + float(i) * 2.6f});
    p->setEulerAngles({0, float(i * 47 % 360), 0});
    if (Object* arm = p->findDescendant("UpperArm_R")) arm->setLocalEulerAngles({float(i % 4) * 12.0f - 18.0f, 0, 0});
    if (Object* leg = p->findDescendant("UpperLeg_L")) leg->setLocalEulerAngles({float(i % 3) * 15.0f - 15.0f, 0, 0});
  }
  // A smoking wreck and a burning flare for the effects.
  Object* smoke = world.createObject("Smoke");
  smoke->setPosition({-3.5f, 1.0f, 24.0f});
  smoke->addComponent<ParticleSystem>()->effect = ParticleEffect::Smoke;
  smoke->getComponent<ParticleSystem>()->play();
  // Advances the smoke by three seconds, so the first rendered frame already shows a grown plume.
  for (int i = 0; i < 90; ++i) smoke->getComponent<ParticleSystem>()->simulate(1.0f / 30.0f);
}

void buildLineUp(World& world, bool night) {
  addSunAndSky(world, night);
  addMesh(world, "Floor", "plane", {0, 0, 0}, {400, 1, 400}, {0.62f, 0.63f, 0.66f}, "concrete", 8.0f);
  const auto& vehicles = playerVehicles();
  for (size_t i = 0; i < vehicles.size(); ++i) {
    Object* v = buildVehicle(world, vehicles[i]);
    // Five to a row, centred on x = 0. Vehicle 7 has column 2 and row 1, so it stands at x = 0, z
    // = -7.
    const float col = float(i % 5), row = float(i / 5);
    v->setPosition({(col - 2.0f) * 3.2f, 0, row * -7.0f});
    v->setEulerAngles({0, 35.0f, 0});
  }
}

}  // namespace engine::testing
