// The renderer's components read from scene data, with errors that name
// the field and what was expected.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/vehicle_model.h"

namespace engine {
namespace {

// Reads one field of a freshly made component from JSON.
template <class T>
bool readField(T& component, const char* field, const nlohmann::json& value, std::string* error) {
  // Goes through the registry just as a lookup by type would, so a field that was never registered
  // fails here even if the C++ member exists. False can mean an unregistered type, an unknown
  // field or a refused value. Only the last fills in the error; on the two early returns the
  // caller's string keeps its old text.
  const ComponentType* type = Registry::instance().find(std::type_index(typeid(T)));
  if (!type) return false;
  const FieldInfo* f = type->field(field);
  if (!f) return false;
  LoadContext ctx;
  // The reader takes the field's name from the context, which is how its error text can name the
  // field.
  ctx.field = field;
  const bool ok = f->read(component, value, ctx);
  if (error) *error = ctx.error;
  return ok;
}

// Checks that the names scene data uses resolve to registered types and fields. Extra fields pass;
// a listed one that is renamed or dropped fails with its type and name in the message.
TEST(SceneData, ComponentsAreRegisteredWithTheirFields) {
  struct Case {
    const char* type;
    std::vector<const char*> fields;
  };
  for (const Case& c : {Case{"Camera", {"field_of_view", "near_clip", "far_clip", "depth", "clear", "background", "viewport"}},
                        Case{"MeshRenderer", {"mesh", "color", "texture", "texture_scale", "emissive", "transparent", "lamps", "cast_shadows", "materials"}},
                        Case{"Light", {"kind", "color", "intensity", "range", "shadows"}},
                        Case{"Environment", {"night", "day_look", "night_look"}},
                        Case{"ParticleSystem", {"effect", "size", "rate", "brightness", "loop", "play_on_awake"}},
                        Case{"LensFlare", {"brightness", "color", "size"}},
                        Case{"VehicleModel", {"model", "paint", "headlights"}},
                        Case{"PersonModel", {"variant", "shirt", "height"}}}) {
    const ComponentType* t = Registry::instance().find(c.type);
    // Has to be an ASSERT, because the loop below dereferences the pointer.
    ASSERT_TRUE(t) << c.type;
    for (const char* f : c.fields) EXPECT_TRUE(t->field(f)) << c.type << "." << f;
  }
  // Methods are looked up by their registered name, here with a capital letter, unlike the C++
  // member play().
  EXPECT_TRUE(Registry::instance().find("ParticleSystem")->method("Play"));
}

TEST(SceneData, MeshesAndTexturesByName) {
  World world;
  auto* r = world.createObject("O")->addComponent<MeshRenderer>();
  std::string error;
  ASSERT_TRUE(readField(*r, "mesh", "car_taxi", &error)) << error;
  ASSERT_TRUE(r->meshData());
  EXPECT_EQ(r->meshData()->name, "car_taxi");
  // A refused name must say what was wrong, which names exist and which field was being read; the
  // three checks below look for these in one error text.
  EXPECT_FALSE(readField(*r, "mesh", "car_flying", &error));
  EXPECT_NE(error.find("unknown mesh \"car_flying\""), std::string::npos) << error;
  EXPECT_NE(error.find("car_taxi"), std::string::npos) << "the known names are listed";
  EXPECT_NE(error.find("'mesh'"), std::string::npos) << "the field is named";
  // A number is refused and not converted to a name.
  EXPECT_FALSE(readField(*r, "mesh", 3, &error));
  ASSERT_TRUE(readField(*r, "texture", "facade_brick", &error)) << error;
  EXPECT_TRUE(r->texture.image);
  ASSERT_TRUE(readField(*r, "texture", "", &error)) << error;
  EXPECT_FALSE(r->texture.image);
  EXPECT_FALSE(readField(*r, "texture", "chrome_paint", &error));
  EXPECT_NE(error.find("unknown texture"), std::string::npos) << error;
}

TEST(SceneData, EnumsByName) {
  World world;
  Object* o = world.createObject("O");
  auto* cam = o->addComponent<Camera>();
  auto* light = o->addComponent<Light>();
  auto* ps = o->addComponent<ParticleSystem>();
  std::string error;
  ASSERT_TRUE(readField(*cam, "clear", "depth", &error));
  EXPECT_EQ(cam->clear, CameraClear::Depth);
  // The error lists the accepted names in full, so adding or reordering a CameraClear name means
  // updating the text expected here.
  EXPECT_FALSE(readField(*cam, "clear", "purple", &error));
  EXPECT_NE(error.find("sky, color, depth, nothing"), std::string::npos) << error;
  ASSERT_TRUE(readField(*light, "kind", "directional", &error));
  EXPECT_EQ(light->kind, LightKind::Directional);
  ASSERT_TRUE(readField(*ps, "effect", "muzzle_flash", &error));
  EXPECT_EQ(ps->effect, ParticleEffect::MuzzleFlash);
  // A bool is refused as well, so it cannot slip in as the enum's value 0 or 1.
  EXPECT_FALSE(readField(*ps, "effect", true, &error));
}

TEST(SceneData, EnvironmentLooksOverrideOnlyTheKeysGiven) {
  World world;
  auto* env = world.createObject("Env")->addComponent<Environment>();
  std::string error;
  // Only two keys are given. The one the test compares afterwards, window_intensity, must still
  // equal the built-in night look, which shows that the object is merged into the defaults and
  // does not replace them.
  ASSERT_TRUE(readField(*env, "night_look", {{"fog_density", 0.02}, {"sky_horizon", "#102040"}}, &error)) << error;
  EXPECT_FLOAT_EQ(env->night_look.fog_density, 0.02f);
  // Colours are read as #rrggbb and scaled to 0..1: the last byte of #102040 is 0x40 = 64, giving
  // a blue of 64 / 255 = 0.251.
  EXPECT_NEAR(env->night_look.sky_horizon.b, 0x40 / 255.0f, 1e-4f);
  EXPECT_EQ(env->night_look.window_intensity, EnvironmentLook::night().window_intensity) << "others keep the defaults";
  // An unknown key inside the look is an error and not ignored, so a misspelt setting is noticed.
  EXPECT_FALSE(readField(*env, "day_look", {{"fog_colour", "#ffffff"}}, &error));
  EXPECT_NE(error.find("unknown key \"fog_colour\""), std::string::npos) << error;
  EXPECT_FALSE(readField(*env, "day_look", {{"fog_density", "thick"}}, &error));
  // For a bad value inside a look the error carries the path, field and key joined by a dot, not
  // the outer field alone.
  EXPECT_NE(error.find("day_look.fog_density"), std::string::npos) << error;
  env->night = true;
  // Compares addresses: look() hands out the component's own member, so the overrides read above
  // are what callers see.
  EXPECT_EQ(&env->look(), &env->night_look);
  EXPECT_EQ(Environment::current(world), env);
  // Night is darker everywhere that matters.
  const EnvironmentLook d = EnvironmentLook::day(), n = EnvironmentLook::night();
  EXPECT_LT(n.sky_zenith.b, d.sky_zenith.b);
  EXPECT_LT(n.ambient_intensity, d.ambient_intensity);
  EXPECT_GT(n.window_intensity, d.window_intensity);
  EXPECT_GT(n.lamps, d.lamps);
}

TEST(SceneData, VehicleModelBuildsItsPartsWhenCreated) {
  World world;
  Object* o = world.createObject("Car_Idle");
  auto* vm = o->addComponent<VehicleModel>();
  EXPECT_TRUE(o->findChild("Body")) << "built at creation with the default model";
  vm->model = "vehicle_10";
  world.frame(0.016f);
  // The parts are made anew by an explicit build() after the model is changed.
  ASSERT_TRUE(vm->build());
  world.frame(0.016f);  // the old parts go at the end of the frame
  // Part names depend on the model: vehicle_10 has a Wheel_F and no Wheel_FL. The second check
  // therefore also shows that no part of that name is left over from before.
  EXPECT_TRUE(o->findChild("Wheel_F"));
  EXPECT_FALSE(o->findChild("Wheel_FL"));
  EXPECT_EQ(o->findChild("Body")->getComponent<MeshRenderer>()->mesh.name, "motorbike");
  // The next build is meant to log an error, so echoing is turned off; the entry can still be
  // found with Log::contains().
  Log::setEcho(false);
  vm->model = "vehicle_99";
  EXPECT_FALSE(vm->build());
  EXPECT_TRUE(Log::contains(LogLevel::Error, "unknown model \"vehicle_99\""));
}

}  // namespace
}  // namespace engine
