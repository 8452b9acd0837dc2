// The procedural content: every mesh well formed, vehicles and people built
// as the physics and animation expect them, textures as the shader reads them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>

#include "engine/core/world.h"
#include "engine/render/content/car_body.h"
#include "engine/render/content/library.h"
#include "engine/render/content/mesh_builder.h"
#include "engine/render/content/people.h"
#include "engine/render/content/vehicles.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"

namespace engine {
namespace {

// Volume enclosed by outward-facing triangles (negative when inside out).
double signedVolume(const Mesh& m) {
  // Each triangle forms a tetrahedron with the origin, and the signed volumes of these add up. On
  // a closed mesh the parts outside the surface cancel, so the result does not depend on where the
  // origin lies; on an open mesh it would. No indices give 0.
  double v = 0;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
               c = m.vertices[m.indices[i + 2]].position;
    v += glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  return v;
}

// The ASSERT macros return from this helper only, not from the test that called it, so a caller
// looping over meshes goes on to the next one. The trace adds the mesh name to each failure
// reported here.
void expectWellFormed(const Mesh& m) {
  SCOPED_TRACE(m.name);
  ASSERT_FALSE(m.vertices.empty());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  // Range is checked before the triangle loop below and signedVolume use the indices to reach into
  // the vertex array.
  for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
  for (const Vertex& v : m.vertices) {
    ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.position.z));
    ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
    for (int k = 0; k < 3; ++k) {
      // The bounds must contain every vertex, give or take 1e-5. Bounds that are too large would
      // pass, since tightness is not tested.
      ASSERT_GE(v.position[k], m.bounds.min[k] - 1e-5f);
      ASSERT_LE(v.position[k], m.bounds.max[k] + 1e-5f);
    }
  }
  // Counts corners, not triangles: a triangle wound the wrong way for all its normals adds 3.
  // Counting first gives one failure per mesh instead of one per corner.
  int disagreeing = 0;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const Vertex& a = m.vertices[m.indices[i]];
    const Vertex& b = m.vertices[m.indices[i + 1]];
    const Vertex& c = m.vertices[m.indices[i + 2]];
    // The length of this cross product is twice the triangle's area, so it is zero when corners
    // coincide or lie on one line. Its direction is the side from which the corners run
    // counter-clockwise.
    const Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    ASSERT_GT(glm::length(face), 0.0f) << "degenerate triangle " << i / 3;
    // Counter-clockwise from outside: the winding agrees with every normal.
    for (const Vertex* v : {&a, &b, &c})
      if (glm::dot(face, v->normal) <= 0.0f) ++disagreeing;
  }
  EXPECT_EQ(disagreeing, 0);
  EXPECT_GT(signedVolume(m), 0.0) << "faces point inward";
}

TEST(Content, EveryLibraryMeshIsWellFormed) {
  auto& lib = ContentLibrary::instance();
  const auto names = lib.meshNames();
  // Keeps the loop from passing with little or nothing to check.
  EXPECT_GE(names.size(), 30u);
  for (const std::string& name : names) {
    MeshPtr m = lib.mesh(name);
    ASSERT_TRUE(m) << name;
    EXPECT_EQ(m->name, name);
    if (name == "plane") continue;  // one-sided, encloses nothing
    expectWellFormed(*m);
  }
}

// The expected volumes are those of shapes 1 m across: radius 0.5 gives r^3 = 0.125 and r^2 =
// 0.25. The capsule is a cylinder 1 m long plus one whole sphere, 0.785 + 0.524 = 1.309.
TEST(Content, ClosedPrimitivesEncloseTheirVolume) {
  struct Case {
    const char* mesh;
    double volume;  // m^3
    double tolerance;
  };
  const double pi = 3.14159265;
  for (const Case c : {Case{"box", 1.0, 1e-4}, Case{"sphere", 4.0 / 3 * pi * 0.125, 0.1},
                       Case{"cylinder", pi * 0.25, 0.03}, Case{"capsule", pi * 0.25 * 1 + 4.0 / 3 * pi * 0.125, 0.12}}) {
    MeshPtr m = ContentLibrary::instance().mesh(c.mesh);
    ASSERT_TRUE(m);
    // The tolerance is a share of the volume: the sphere's 0.1 allows about 0.052 either way of
    // 0.524. Flat facets cannot match a round shape exactly, while the box is held to 1e-4.
    EXPECT_NEAR(signedVolume(*m), c.volume, c.volume * c.tolerance) << c.mesh;
  }
}

TEST(Content, RecipesAreDeterministic) {
  CarShape shape;
  const Mesh a = makeCarBody("x", shape), b = makeCarBody("x", shape);
  // Must stop the test on a mismatch, because memcmp below reads a's byte count from both arrays.
  ASSERT_EQ(a.vertices.size(), b.vertices.size());
  EXPECT_EQ(0, std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(Vertex)));
  EXPECT_EQ(a.indices, b.indices);
  EXPECT_NE(a.id, b.id) << "each made mesh gets its own GPU key";
}

TEST(Content, PolygonTriangulationCoversConcaveShapes) {
  // An L shape of area 3 and a car-like profile with a notch.
  const std::vector<std::vector<Vec2>> shapes = {
      {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}},
      {{0, 0}, {4, 0}, {4, 1}, {3, 1.2f}, {2.5f, 2}, {1, 2}, {0.5f, 1.1f}, {0, 1}},
  };
  // Shoelace sum, positive for counter-clockwise points. The L gives 0.5 * (2 + 1 + 1 + 2) = 3.
  for (const auto& pts : shapes) {
    double area = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
      const Vec2 p = pts[i], q = pts[(i + 1) % pts.size()];
      area += 0.5 * (p.x * q.y - q.x * p.y);
    }
    const auto tris = triangulatePolygon(pts);
    // A simple polygon of n points splits into n - 2 triangles: 4 for the L (12 indices), 6 for
    // the car profile (18 indices).
    ASSERT_EQ(tris.size(), (pts.size() - 2) * 3);
    double sum = 0;
    for (size_t t = 0; t < tris.size(); t += 3) {
      const Vec2 a = pts[tris[t]], b = pts[tris[t + 1]], c = pts[tris[t + 2]];
      const double tri = 0.5 * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
      EXPECT_GT(tri, 0.0) << "each triangle keeps the polygon's winding";
      sum += tri;
    }
    // With all triangles positive none can cancel another, so a gap in the cover or a surplus
    // triangle shows up as a wrong total.
    EXPECT_NEAR(sum, area, 1e-4);
  }
}

TEST(Content, TenDistinctPlayerVehicles) {
  const auto& list = playerVehicles();
  ASSERT_GE(list.size(), 10u);
  std::set<std::string> names;
  for (size_t i = 0; i < list.size(); ++i) {
    const VehicleSpec& v = list[i];
    names.insert(v.name);
    // The numbered names count from 1, and the lookup must return the very entry of the list, not
    // a copy.
    EXPECT_EQ(findVehicle("vehicle_" + std::to_string(i + 1)), &v);
    EXPECT_EQ(findVehicle(v.name)->name, v.name);
    EXPECT_TRUE(ContentLibrary::instance().hasMesh(v.name)) << v.name;
    // Compares each pair once. Vehicles of different kinds may share a colour or a size; two of
    // the same kind must differ in both.
    for (size_t j = 0; j < i; ++j) {
      const VehicleSpec& o = list[j];
      const float colour = glm::distance(Vec3(v.color.r, v.color.g, v.color.b), Vec3(o.color.r, o.color.g, o.color.b));
      const float shape = glm::length(v.size - o.size);
      EXPECT_TRUE(colour > 0.2f || v.kind != o.kind) << v.name << " and " << o.name << " share a colour";
      EXPECT_TRUE(shape > 0.05f || v.kind != o.kind) << v.name << " and " << o.name << " share a shape";
    }
  }
  EXPECT_EQ(names.size(), list.size());
  // Number 0, signs, missing or non-numeric suffixes and a value too big for 64 bits must all be
  // refused. Since the loop above wants a name for every entry, a null vehicle_11 also limits the
  // list to ten; adding a vehicle means changing this line.
  for (const char* bad : {"vehicle_0", "vehicle_11", "vehicle_x", "no_such_car", "vehicle_", "vehicle_+1",
                          "vehicle_99999999999999999999"})
    EXPECT_EQ(findVehicle(bad), nullptr) << bad;
  EXPECT_NE(findVehicle("car_sedan"), nullptr);
  EXPECT_NE(findVehicle("helicopter"), nullptr);
}

TEST(Content, WheelsSitOnTheGroundInsideTheBody) {
  for (const VehicleSpec& v : playerVehicles()) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(v.wheels.size(), v.kind == VehicleKind::Motorbike ? 2u : 4u);
    MeshPtr body = ContentLibrary::instance().mesh(v.name);
    for (const WheelPlacement& w : v.wheels) {
      // The tyre touches y = 0 when its centre is one radius up, so a wheel of radius 0.35 must
      // sit between 0.33 and 0.37.
      EXPECT_NEAR(w.position.y - w.radius, 0.0f, 0.02f) << w.name;
      EXPECT_LE(std::abs(w.position.x), v.size.x * 0.5f + 0.1f) << w.name;
      EXPECT_LE(std::abs(w.position.z), v.size.z * 0.5f) << w.name;
    }
    // The body's underside clears the ground and its top is the VehicleSpec's height.
    EXPECT_GT(body->bounds.min.y, 0.05f);
    EXPECT_NEAR(body->bounds.max.y, v.size.y, 0.35f);
  }
}

TEST(Content, BuiltVehicleHasSeparateWheelObjects) {
  World world;
  for (const VehicleSpec& v : playerVehicles()) {
    Object* root = buildVehicle(world, v);
    ASSERT_TRUE(root);
    Object* body = root->findChild("Body");
    ASSERT_TRUE(body);
    ASSERT_TRUE(body->getComponent<MeshRenderer>());
    EXPECT_EQ(body->getComponent<MeshRenderer>()->mesh.name, v.name);
    EXPECT_EQ(body->getComponent<MeshRenderer>()->color, v.color);
    for (const WheelPlacement& w : v.wheels) {
      Object* wheel = root->findChild(w.name);
      ASSERT_TRUE(wheel) << w.name;
      EXPECT_EQ(wheel->parent(), root);
      EXPECT_EQ(wheel->localPosition(), w.position);
      ASSERT_TRUE(wheel->getComponent<MeshRenderer>());
      EXPECT_EQ(wheel->getComponent<MeshRenderer>()->mesh.name, "wheel");
      // Unit wheel mesh scaled to the tyre: the radius in world metres.
      const Vec4 s = wheel->getComponent<MeshRenderer>()->worldSphere();
      // Vec3(s) takes the sphere's centre, so this compares where the wheel sits in the world,
      // within 3 cm.
      EXPECT_NEAR(glm::distance(Vec3(s), root->transformPoint(w.position)), 0.0f, 0.03f);
    }
    const char* brake = v.kind == VehicleKind::Motorbike ? "Brakelight" : "Brakelight_L";
    ASSERT_TRUE(root->findChild(brake));
    EXPECT_FLOAT_EQ(root->findChild(brake)->getComponent<LensFlare>()->brightness, 0.4f);
  }
  // Lamps a template already holds by name are placed and lit, not doubled:
  // their own behaviours find the flare on them.
  const VehicleSpec& taxi = *findVehicle("car_taxi");
  // Runs once with a bare lamp object, which must gain a flare, and once with a flare already on
  // it, which must be reused.
  for (const bool with_flare : {false, true}) {
    Object* car = world.createObject("Templated");
    Object* held = world.createObject("Brakelight_R", car);
    // A position and, below, a flare size that the build must overwrite, so values left untouched
    // are noticed.
    held->setLocalPosition({9, 9, 9});
    if (with_flare) held->addComponent<LensFlare>()->size = 2.0f;
    buildVehicleParts(world, *car, taxi);
    size_t named = 0;
    // Counts by name because findChild returns a single object and would not reveal a second lamp.
    for (Object* c : car->children()) named += c->name() == "Brakelight_R";
    EXPECT_EQ(named, 1u) << with_flare;
    EXPECT_EQ(car->findChild("Brakelight_R"), held);
    EXPECT_EQ(held->localPosition(), taxi.taillights[1]);
    EXPECT_EQ(held->getComponents<LensFlare>().size(), 1u);
    ASSERT_TRUE(held->getComponent<LensFlare>());
    EXPECT_FLOAT_EQ(held->getComponent<LensFlare>()->brightness, 0.4f);
    EXPECT_FLOAT_EQ(held->getComponent<LensFlare>()->size, 0.45f);
  }
  // A paint override recolours the body only.
  Object* red = buildVehicle(world, *findVehicle("car_sedan"), nullptr, Color{1, 0, 0});
  EXPECT_EQ(red->findChild("Body")->getComponent<MeshRenderer>()->color, (Color{1, 0, 0}));
}

TEST(Content, PeopleHaveNamedPartsAndStandOnTheirOrigin) {
  World world;
  for (float height : {1.6f, 1.8f, 1.95f}) {
    PersonLook look;
    look.height = height;
    Object* p = buildPerson(world, look);
    // Moved sideways only: y stays 0, so world heights below can be read as heights above the
    // person's origin.
    p->setPosition({3, 0, -2});
    for (const std::string& part : personPartNames()) ASSERT_TRUE(p->findDescendant(part)) << part;
    EXPECT_EQ(p->findDescendant("Hand_L")->parent()->name(), "LowerArm_L");
    EXPECT_LT(p->findDescendant("Hand_L")->position().x, p->findDescendant("Hand_R")->position().x)
        << "left is -x for a person facing +z";
    // Lowest and highest points of the parts' meshes in world space.
    float lo = 1e9f, hi = -1e9f;
    // Measures the real vertices after all parent transforms, so a part that is misplaced or
    // wrongly scaled shifts the lowest or highest point.
    for (MeshRenderer* r : p->getComponentsInChildren<MeshRenderer>()) {
      const Mat4& m = r->object().localToWorld();
      for (const Vertex& v : r->meshData()->vertices) {
        const float y = (m * Vec4(v.position, 1)).y;
        lo = std::min(lo, y);
        hi = std::max(hi, y);
      }
    }
    EXPECT_NEAR(lo, 0.0f, 0.03f) << height;
    EXPECT_NEAR(hi, height, 0.08f) << height;
  }
  EXPECT_NE(personLookFor(1).shirt, personLookFor(2).shirt);
  // The same number must give the same look again, so a person can be rebuilt from it.
  EXPECT_EQ(personLookFor(7).shirt, personLookFor(7).shirt);
}

TEST(Content, TexturesCarryTheirGlowMasks) {
  auto& lib = ContentLibrary::instance();
  struct Case {
    const char* name;
    bool glows;  // some texels lit at night
  };
  for (const Case c : {Case{"facade_office", true}, Case{"facade_apartment", true}, Case{"facade_brick", true},
                       Case{"asphalt", false}, Case{"road", false}, Case{"grass", false}, Case{"sidewalk", false},
                       Case{"crosswalk", false}, Case{"concrete", false}}) {
    ImagePtr img = lib.texture(c.name);
    ASSERT_TRUE(img) << c.name;
    ASSERT_EQ(img->pixels.size(), size_t(img->width) * img->height * 4);
    size_t lit = 0;
    // Glow is the alpha byte of each RGBA texel, hence the start at 3 and the step of 4. Surfaces
    // that do not glow must hold 0 there throughout, not 255 as an opaque picture would.
    for (size_t i = 3; i < img->pixels.size(); i += 4) lit += img->pixels[i] > 0;
    const double share = double(lit) / (img->width * img->height);
    if (c.glows) {
      EXPECT_GT(share, 0.05) << c.name;
      EXPECT_LT(share, 0.5) << c.name << ": walls must stay dark";
    } else {
      EXPECT_EQ(lit, 0u) << c.name;
    }
  }
  // Road markings: bright texels on the dark asphalt.
  ImagePtr road = lib.texture("road");
  // Reads the red byte alone as the measure of brightness.
  size_t bright = 0;
  for (size_t i = 0; i < road->pixels.size(); i += 4) bright += road->pixels[i] > 200;
  EXPECT_GT(bright, 500u);
}

// The library is shared through instance(), so test_crate remains in it for tests that run later
// in the same process.
TEST(Content, CodeCanAddAndReplaceMeshes) {
  auto& lib = ContentLibrary::instance();
  MeshBuilder b;
  b.box({0, 0, 0}, {2, 2, 2});
  lib.addMesh(b.build("test_crate"));
  ASSERT_TRUE(lib.hasMesh("test_crate"));
  EXPECT_FLOAT_EQ(lib.mesh("test_crate")->bounds.size().x, 2.0f);
  int made = 0;
  // This overload takes a recipe instead of a finished mesh, and must replace the mesh of that
  // name: the width goes from 2 to 3.
  lib.addMesh("test_crate", [&made] {
    ++made;
    return MeshBuilder().box({0, 0, 0}, {3, 3, 3}).build("test_crate");
  });
  EXPECT_FLOAT_EQ(lib.mesh("test_crate")->bounds.size().x, 3.0f);
  // A second request, there only to show that the recipe is not run again.
  lib.mesh("test_crate");
  EXPECT_EQ(made, 1) << "made once, then kept";
}

}  // namespace
}  // namespace engine
