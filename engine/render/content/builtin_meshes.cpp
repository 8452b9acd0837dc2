// Basic shapes and street props of the content library. Unit shapes are
// sized 1 so scale in scene data gives metres: "box" is 1 m centred on its
// origin, "building" stands on its origin (roof faces take no facade
// texture), "wheel" is 1 m across and 1 m wide along x.
#include <cmath>

#include "engine/render/content/library.h"
#include "engine/render/content/mesh_builder.h"
#include "engine/render/content/palette.h"

namespace engine {
namespace {

MeshPtr makeBuilding() {
  MeshBuilder b;
  // Centred at y 0.5 with height 1, so the walls run from 0 to 1 and scaling y grows the building
  // upwards from the ground.
  b.paint(Paint::body()).box({0, 0.5f, 0}, {1, 1, 1});
  Mesh m = b.buildValue("building");
  // Roof and floor keep the material colour but not the facade texture; the
  // roof is a little darker so blocks read from above.
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    Vertex& v = m.vertices[i];
    // Box normals lie along the axes, so |y| is either 0 or 1 and the test picks the top and
    // bottom faces alone.
    if (std::abs(v.normal.y) > 0.5f) {
      v.extra[1] = 0;
      v.color[0] = v.color[1] = v.color[2] = 170;
    }
  }
  m.id = Mesh::nextId();
  return std::make_shared<const Mesh>(std::move(m));
}

MeshPtr makeWheel() {
  MeshBuilder b;
  const Vec3 axis(1, 0, 0);
  // The tyre spans x -0.5 to 0.5. The parts outside it stack without overlapping: rims reach 0.54
  // on either side, hub caps 0.57, so the finished mesh is slightly wider than 1 m.
  b.paint(Paint::fixed(palette::kTyre)).cylinder({-0.5f, 0, 0}, axis, 0.5f, 1.0f, 14, true, true);
  // Rims sit just outside both tyre walls, a hub cap in the middle.
  b.paint(Paint::fixed(palette::kRim)).cylinder({0.5f, 0, 0}, axis, 0.32f, 0.04f, 10, false, true);
  b.paint(Paint::fixed(palette::kRim)).cylinder({-0.54f, 0, 0}, axis, 0.32f, 0.04f, 10, false, true);
  b.paint(Paint::fixed(palette::kChrome)).cylinder({0.54f, 0, 0}, axis, 0.1f, 0.03f, 6, false, true);
  b.paint(Paint::fixed(palette::kChrome)).cylinder({-0.57f, 0, 0}, axis, 0.1f, 0.03f, 6, false, true);
  return b.build("wheel");
}

MeshPtr makeStreetLamp() {
  MeshBuilder b;
  b.paint(Paint::fixed(palette::kLampPost)).cylinder({0, 0, 0}, {0, 1, 0}, 0.09f, 5.6f, 6);
  // The arm's underside is at 5.65 - 0.05 = 5.6, level with the top of the post. It reaches out to
  // z 1.15, so the lamp hangs on the object's +z side.
  b.paint(Paint::fixed(palette::kLampPost)).box({0, 5.65f, 0.55f}, {0.12f, 0.1f, 1.2f});
  // The top of the lamp box, 5.55 + 0.05 = 5.6, touches the underside of the arm.
  b.paint(Paint::lamp(palette::kLampLight, 1.0f)).box({0, 5.55f, 1.05f}, {0.3f, 0.1f, 0.45f});
  return b.build("street_lamp");
}

MeshPtr makeTree() {
  MeshBuilder b;
  b.paint(Paint::fixed(palette::kBark)).cone({0, 0, 0}, {0, 1, 0}, 0.18f, 0.12f, 2.2f, 6);
  // The crown spans y 1.5 to 4.9, so the trunk's top at 2.2 is hidden inside it. The smaller,
  // off-centre clump below breaks the symmetry.
  b.paint(Paint::body(palette::kLeaves)).ellipsoid({0, 3.2f, 0}, {1.5f, 1.7f, 1.5f}, 7, 5);
  b.paint(Paint::body(palette::kLeaves)).ellipsoid({0.5f, 2.6f, 0.3f}, {0.9f, 0.9f, 0.9f}, 6, 4);
  return b.build("tree");
}

MeshPtr makeTrafficLight() {
  MeshBuilder b;
  b.paint(Paint::fixed(palette::kLampPost)).cylinder({0, 0, 0}, {0, 1, 0}, 0.08f, 3.2f, 6);
  // The housing spans y 3.15 to 4.05, so the post, ending at 3.2, runs slightly into it.
  b.paint(Paint::fixed({0.08f, 0.08f, 0.09f})).box({0, 3.6f, 0}, {0.32f, 0.9f, 0.28f});
  // The housing's front is at z 0.14 and the lenses reach 0.17, so they stand out from it instead
  // of sharing a plane. Only this red lens has lamp paint; the two below are plain dark colours,
  // so the mesh itself always shows red.
  b.paint(Paint::lamp({1.0f, 0.15f, 0.1f}, 0.9f)).box({0, 3.88f, 0.15f}, {0.18f, 0.18f, 0.04f});
  b.paint(Paint::fixed({0.35f, 0.3f, 0.05f})).box({0, 3.62f, 0.15f}, {0.18f, 0.18f, 0.04f});
  b.paint(Paint::fixed({0.05f, 0.3f, 0.1f})).box({0, 3.36f, 0.15f}, {0.18f, 0.18f, 0.04f});
  return b.build("traffic_light");
}

MeshPtr makeHelicopterBody() {
  MeshBuilder b;
  // The nose points along +z and the origin is at ground level, under the cabin.
  b.paint(Paint::body()).ellipsoid({0, 1.5f, 0.4f}, {1.1f, 1.05f, 2.1f}, 10, 7);
  // The glass ends at z 2.5, like the hull, but is centred further forward and higher, so it
  // emerges around the upper nose.
  b.paint(Paint::fixed(palette::kGlass)).ellipsoid({0, 1.75f, 1.35f}, {0.95f, 0.75f, 1.15f}, 9, 6);
  // The boom starts at z -1.2, inside the hull, which ends at -1.7, so no gap shows at the joint.
  // It rises about 0.2 m over its 4.2 m.
  b.paint(Paint::body()).cone({0, 1.7f, -1.2f}, {0, 0.05f, -1}, 0.45f, 0.16f, 4.2f, 7);
  b.paint(Paint::body()).taperedBox({0, 1.7f, -5.2f}, {0.12f, 0.7f}, {0.08f, 0.45f}, 1.3f, -0.25f);
  b.paint(Paint::fixed(palette::kDarkMetal)).taperedBox({0, 2.4f, 0.2f}, {0.9f, 1.6f}, {0.5f, 1.0f}, 0.45f);
  // Skids on struts.
  for (float x : {-0.95f, 0.95f}) {
    // With a radius of 0.07 around y 0.12, the lowest point of the skids is 0.05 above the origin.
    b.paint(Paint::fixed(palette::kDarkMetal)).cylinder({x, 0.12f, -1.3f}, {0, 0, 1}, 0.07f, 3.2f, 6);
    // Scaling x keeps its sign, so one expression serves both sides and sets the struts at about
    // 0.81, inward of the skids at 0.95.
    b.paint(Paint::fixed(palette::kDarkMetal)).box({x * 0.85f, 0.5f, 0.9f}, {0.07f, 0.8f, 0.07f});
    b.paint(Paint::fixed(palette::kDarkMetal)).box({x * 0.85f, 0.5f, -0.5f}, {0.07f, 0.8f, 0.07f});
  }
  b.paint(Paint::lamp({1, 0.1f, 0.1f}, 1.0f)).box({0, 1.95f, -5.6f}, {0.1f, 0.1f, 0.1f});
  b.paint(Paint::lamp({1, 1, 0.9f}, 1.0f)).box({0, 0.7f, 1.9f}, {0.25f, 0.12f, 0.12f});
  return b.build("helicopter_body");
}

MeshPtr makeRotor(const char* name, float radius, float chord) {
  MeshBuilder b;
  b.paint(Paint::fixed(palette::kDarkMetal)).cylinder({0, -0.1f, 0}, {0, 1, 0}, 0.12f, 0.25f, 6);
  for (int i = 0; i < 4; ++i) {
    // The angle is counted from zero for each blade: 0, 90, 180 and 270 degrees about y. The hub
    // is added before any transform is set.
    b.setTransform(glm::rotate(Mat4(1.0f), glm::half_pi<float>() * i, Vec3(0, 1, 0)));
    // Shifting the blade by half its length makes it run from the axis to the radius, so a radius
    // of 5.2 sweeps a disc 10.4 m across.
    b.paint(Paint::fixed(palette::kRotor)).box({0, 0.1f, radius * 0.5f}, {chord, 0.04f, radius});
  }
  return b.build(name);
}

}  // namespace

void registerBuiltinMeshes(ContentLibrary& lib) {
  lib.addMesh("box", [] { return MeshBuilder().box({0, 0, 0}, {1, 1, 1}).build("box"); });
  lib.addMesh("building", makeBuilding);
  lib.addMesh("plane", [] {
    MeshBuilder b;
    b.quad({-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {0, 1, 0});
    return b.build("plane");
  });
  lib.addMesh("cylinder", [] {
    return MeshBuilder().cylinder({0, -0.5f, 0}, {0, 1, 0}, 0.5f, 1.0f, 16, true).build("cylinder");
  });
  lib.addMesh("cone", [] {
    // Starting at y -0.5 with height 1 centres the cone on its origin; the top radius of 0 closes
    // it to a point.
    return MeshBuilder().cone({0, -0.5f, 0}, {0, 1, 0}, 0.5f, 0.0f, 1.0f, 12).build("cone");
  });
  lib.addMesh("sphere", [] {
    return MeshBuilder().ellipsoid({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 12, 8).build("sphere");
  });
  // Radius 0.5, 2 m tall, centred like a character's collider.
  lib.addMesh("capsule", [] {
    return MeshBuilder().capsule({0, -1, 0}, 0.5f, 2.0f, 12).build("capsule");
  });
  lib.addMesh("wheel", makeWheel);
  lib.addMesh("street_lamp", makeStreetLamp);
  lib.addMesh("tree", makeTree);
  lib.addMesh("traffic_light", makeTrafficLight);
  lib.addMesh("helicopter_body", makeHelicopterBody);
  lib.addMesh("helicopter_rotor", [] { return makeRotor("helicopter_rotor", 5.2f, 0.32f); });
  // Built flat in the xz plane like the main rotor, so the object using it has to supply any tilt.
  lib.addMesh("helicopter_tail_rotor", [] { return makeRotor("helicopter_tail_rotor", 0.8f, 0.12f); });
}

}  // namespace engine
