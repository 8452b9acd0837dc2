// Street furniture of the city, modelled in local space (origin at the foot,
// +z the side that faces the road) in the low-poly look of the vehicles.
// Everything here is merged into sector meshes by the city's builder, so
// triangle counts stay small: a lamp is 60 triangles, a bench 70.
#include <cmath>
#include <vector>

#include "engine/render/content/library.h"
#include "engine/render/content/mesh_builder.h"
#include "engine/render/content/palette.h"

namespace engine {
namespace {

constexpr Color kPostGrey{0.24f, 0.26f, 0.29f};
constexpr Color kWood{0.55f, 0.36f, 0.2f};
constexpr Color kBinGreen{0.18f, 0.36f, 0.26f};
constexpr Color kHydrantRed{0.78f, 0.12f, 0.08f};
constexpr Color kBarrierRed{0.85f, 0.16f, 0.12f};
constexpr Color kWhite{0.93f, 0.93f, 0.9f};

// A street lamp: 6 m post, an arm over the road, a lamp head that glows
// (lamps scale) with its light card at (0, 5.72, 1.35) (see kLampHead).
MeshPtr makeCityLamp() {
  MeshBuilder b;
  b.paint(Paint::fixed(kPostGrey)).cylinder({0, 0, 0}, {0, 1, 0}, 0.16f, 0.5f, 6);
  b.paint(Paint::fixed(kPostGrey)).cone({0, 0.5f, 0}, {0, 1, 0}, 0.09f, 0.07f, 5.4f, 6, false);
  b.paint(Paint::fixed(kPostGrey)).taperedBox({0, 5.75f, 0.0f}, {0.1f, 0.1f}, {0.08f, 0.08f}, 0.12f);
  b.paint(Paint::fixed(kPostGrey)).box({0, 5.86f, 0.65f}, {0.08f, 0.08f, 1.3f});
  b.paint(Paint::fixed(kPostGrey)).taperedBox({0, 5.78f, 1.35f}, {0.34f, 0.6f}, {0.2f, 0.42f}, 0.14f);
  b.paint(Paint::lamp(palette::kLampLight, 1.0f)).box({0, 5.74f, 1.35f}, {0.3f, 0.06f, 0.54f});
  return b.build("city_lamp");
}

MeshPtr makeBench() {
  MeshBuilder b;
  for (float x : {-0.75f, 0.75f}) {
    b.paint(Paint::fixed(kPostGrey)).box({x, 0.22f, 0.0f}, {0.07f, 0.44f, 0.5f});
    b.paint(Paint::fixed(kPostGrey)).box({x, 0.62f, -0.22f}, {0.07f, 0.42f, 0.07f});
  }
  for (int i = 0; i < 3; ++i)
    b.paint(Paint::fixed(kWood)).box({0, 0.46f, -0.16f + i * 0.16f}, {1.8f, 0.05f, 0.13f});
  for (int i = 0; i < 2; ++i) b.paint(Paint::fixed(kWood)).box({0, 0.62f + i * 0.17f, -0.25f}, {1.8f, 0.12f, 0.04f});
  return b.build("bench");
}

MeshPtr makeBin() {
  MeshBuilder b;
  b.paint(Paint::fixed(kBinGreen)).cone({0, 0, 0}, {0, 1, 0}, 0.24f, 0.28f, 0.85f, 8);
  b.paint(Paint::fixed(palette::kDarkMetal)).cylinder({0, 0.85f, 0}, {0, 1, 0}, 0.3f, 0.08f, 8);
  return b.build("trash_bin");
}

MeshPtr makeHydrant() {
  MeshBuilder b;
  b.paint(Paint::fixed(kHydrantRed)).cylinder({0, 0, 0}, {0, 1, 0}, 0.14f, 0.6f, 7);
  b.paint(Paint::fixed(kHydrantRed)).ellipsoid({0, 0.62f, 0}, {0.15f, 0.12f, 0.15f}, 7, 3);
  b.paint(Paint::fixed(kHydrantRed)).cylinder({-0.25f, 0.42f, 0}, {1, 0, 0}, 0.06f, 0.5f, 6);
  b.paint(Paint::fixed(palette::kChrome)).cylinder({0, 0.0f, 0}, {0, 1, 0}, 0.19f, 0.06f, 7);
  return b.build("hydrant");
}

// A road barrier, 2 m wide: red and white boards on two legs.
MeshPtr makeBarrier() {
  MeshBuilder b;
  for (float x : {-0.9f, 0.9f}) {
    b.paint(Paint::fixed(kPostGrey)).box({x, 0.5f, 0}, {0.08f, 1.0f, 0.08f});
    b.paint(Paint::fixed(kPostGrey)).box({x, 0.03f, 0}, {0.12f, 0.06f, 0.6f});
  }
  for (int i = 0; i < 5; ++i) {
    const float x = -0.8f + i * 0.4f;
    b.paint(Paint::fixed(i % 2 ? kWhite : kBarrierRed)).box({x, 0.82f, 0}, {0.4f, 0.22f, 0.05f});
    b.paint(Paint::fixed(i % 2 ? kBarrierRed : kWhite)).box({x, 0.5f, 0}, {0.4f, 0.16f, 0.05f});
  }
  b.paint(Paint::lamp({1.0f, 0.55f, 0.1f}, 0.8f)).box({0.9f, 1.06f, 0}, {0.12f, 0.12f, 0.12f});
  return b.build("barrier");
}

// A traffic signal on a 4 m post: the main head facing +z (the traffic it
// serves) and a small pedestrian head lower down beside it.
MeshPtr makeSignalArm() {
  MeshBuilder b;
  b.paint(Paint::fixed(kPostGrey)).cylinder({0, 0, 0}, {0, 1, 0}, 0.2f, 0.25f, 6);
  b.paint(Paint::fixed(kPostGrey)).cylinder({0, 0, 0}, {0, 1, 0}, 0.09f, 4.1f, 6);
  auto head = [&](Vec3 c, float scale) {
    b.paint(Paint::fixed({0.08f, 0.08f, 0.09f})).box(c, Vec3(0.34f, 0.95f, 0.26f) * scale);
    b.paint(Paint::fixed({0.14f, 0.14f, 0.15f})).box(c + Vec3(0, 0, 0.13f) * scale, Vec3(0.44f, 1.05f, 0.03f) * scale);
    b.paint(Paint::lamp({1.0f, 0.15f, 0.1f}, 0.9f)).box(c + Vec3(0, 0.29f, 0.16f) * scale, Vec3(0.2f, 0.2f, 0.04f) * scale);
    b.paint(Paint::fixed({0.35f, 0.3f, 0.05f})).box(c + Vec3(0, 0.0f, 0.16f) * scale, Vec3(0.2f, 0.2f, 0.04f) * scale);
    b.paint(Paint::fixed({0.05f, 0.3f, 0.1f})).box(c + Vec3(0, -0.29f, 0.16f) * scale, Vec3(0.2f, 0.2f, 0.04f) * scale);
  };
  head({0, 3.6f, 0.18f}, 1.0f);
  b.paint(Paint::fixed({0.08f, 0.08f, 0.09f})).box({0.28f, 2.3f, 0.0f}, {0.3f, 0.5f, 0.22f});
  b.paint(Paint::lamp({1.0f, 0.5f, 0.2f}, 0.7f)).box({0.28f, 2.4f, 0.12f}, {0.2f, 0.16f, 0.03f});
  b.paint(Paint::fixed({0.85f, 0.85f, 0.82f})).box({0.28f, 2.2f, 0.12f}, {0.2f, 0.16f, 0.03f});
  return b.build("traffic_signal");
}

// A conifer-ish tree: three stacked cones.
MeshPtr makeTreeCone() {
  MeshBuilder b;
  b.paint(Paint::fixed(palette::kBark)).cylinder({0, 0, 0}, {0, 1, 0}, 0.14f, 1.4f, 6);
  const Color greens[3] = {{0.20f, 0.42f, 0.24f}, {0.23f, 0.47f, 0.26f}, {0.26f, 0.52f, 0.28f}};
  for (int i = 0; i < 3; ++i)
    b.paint(Paint::body(greens[i])).cone({0, 1.1f + i * 1.3f, 0}, {0, 1, 0}, 1.6f - i * 0.4f, 0.1f, 2.0f, 7);
  return b.build("tree_cone");
}

// A round street tree with a grating at its foot.
MeshPtr makeTreeRound() {
  MeshBuilder b;
  b.paint(Paint::fixed(palette::kDarkMetal)).box({0, 0.01f, 0}, {1.2f, 0.02f, 1.2f});
  b.paint(Paint::fixed(palette::kBark)).cone({0, 0, 0}, {0, 1, 0}, 0.17f, 0.11f, 2.6f, 6);
  b.paint(Paint::body(palette::kLeaves)).ellipsoid({0, 3.6f, 0}, {1.7f, 1.6f, 1.7f}, 8, 5);
  b.paint(Paint::body({0.34f, 0.6f, 0.25f})).ellipsoid({0.6f, 4.3f, 0.4f}, {1.0f, 0.9f, 1.0f}, 6, 4);
  b.paint(Paint::body({0.26f, 0.5f, 0.2f})).ellipsoid({-0.7f, 3.0f, -0.3f}, {0.9f, 0.8f, 0.9f}, 6, 4);
  return b.build("tree_round");
}

MeshPtr makeBollard() {
  MeshBuilder b;
  b.paint(Paint::fixed(kPostGrey)).cylinder({0, 0, 0}, {0, 1, 0}, 0.1f, 0.85f, 6);
  b.paint(Paint::fixed(kWhite)).cylinder({0, 0.65f, 0}, {0, 1, 0}, 0.105f, 0.1f, 6, false, false);
  return b.build("bollard");
}

// A fountain basin with a jet column (the plaza's centre), 1 m radius: scale it.
MeshPtr makeFountain() {
  MeshBuilder b;
  b.paint(Paint::fixed({0.78f, 0.76f, 0.72f})).cylinder({0, 0, 0}, {0, 1, 0}, 1.0f, 0.12f, 16);
  b.paint(Paint::fixed({0.30f, 0.52f, 0.64f})).cylinder({0, 0.12f, 0}, {0, 1, 0}, 0.9f, 0.02f, 16);
  b.paint(Paint::fixed({0.78f, 0.76f, 0.72f})).cylinder({0, 0, 0}, {0, 1, 0}, 0.18f, 0.35f, 8);
  b.paint(Paint::fixed({0.85f, 0.92f, 0.96f})).cone({0, 0.35f, 0}, {0, 1, 0}, 0.1f, 0.02f, 0.45f, 6);
  return b.build("fountain");
}

// A quay railing section, 1 m long along x.
MeshPtr makeRailing() {
  MeshBuilder b;
  b.paint(Paint::fixed({0.32f, 0.36f, 0.4f})).box({0, 1.0f, 0}, {1.0f, 0.06f, 0.06f});
  b.paint(Paint::fixed({0.32f, 0.36f, 0.4f})).box({0, 0.55f, 0}, {1.0f, 0.04f, 0.04f});
  b.paint(Paint::fixed({0.32f, 0.36f, 0.4f})).box({-0.5f, 0.5f, 0}, {0.06f, 1.0f, 0.06f});
  return b.build("railing");
}

// A wheeled dumpster with a lid, 1.9 m wide (body colour from the tint).
MeshPtr makeDumpster() {
  MeshBuilder b;
  b.paint(Paint::body({0.9f, 0.9f, 0.9f})).taperedBox({0, 0.18f, 0}, {1.8f, 1.0f}, {1.9f, 1.15f}, 1.0f);
  b.paint(Paint::fixed({0.12f, 0.13f, 0.13f})).box({0, 1.22f, -0.02f}, {1.95f, 0.06f, 1.2f});
  for (float x : {-0.75f, 0.75f})
    for (float z : {-0.35f, 0.35f}) b.paint(Paint::fixed(palette::kTyre)).box({x, 0.09f, z}, {0.1f, 0.18f, 0.18f});
  return b.build("dumpster");
}

// The wheel of a parked car: 1 m across and wide along x like "wheel", at a
// fifth of its triangles (nobody sees a parked car's rims turn).
MeshPtr makeParkedWheel() {
  MeshBuilder b;
  b.paint(Paint::fixed(palette::kTyre)).cylinder({-0.5f, 0, 0}, {1, 0, 0}, 0.5f, 1.0f, 8);
  b.paint(Paint::fixed(palette::kRim)).cylinder({0.5f, 0, 0}, {1, 0, 0}, 0.3f, 0.03f, 6, false, false);
  b.paint(Paint::fixed(palette::kRim)).polygon(std::vector<Vec3>{{0.53f, 0.3f, 0}, {0.53f, 0.15f, 0.26f}, {0.53f, -0.15f, 0.26f},
                                                                  {0.53f, -0.3f, 0}, {0.53f, -0.15f, -0.26f}, {0.53f, 0.15f, -0.26f}},
                                               {1, 0, 0});
  b.paint(Paint::fixed(palette::kRim)).polygon(std::vector<Vec3>{{-0.53f, 0.3f, 0}, {-0.53f, 0.15f, 0.26f}, {-0.53f, -0.15f, 0.26f},
                                                                   {-0.53f, -0.3f, 0}, {-0.53f, -0.15f, -0.26f}, {-0.53f, 0.15f, -0.26f}},
                                                {-1, 0, 0});
  return b.build("wheel_parked");
}

// --- props that move (doors, targets, spinners): separate objects, not merged ---

constexpr Color kDoorMetal{0.30f, 0.33f, 0.38f};
constexpr Color kDoorLight{0.35f, 0.85f, 1.0f};
constexpr Color kTargetRed{0.82f, 0.14f, 0.12f};

// The frame of a sliding double door, for a facade between two awnings:
// the opening is 1.9 m wide and 2.4 m high, the frame 2.3 m wide stands
// 0.3 m out of the wall (+z), and a warm lit lobby shows through the
// opening when the leaves are apart.
MeshPtr makeDoorFrame() {
  MeshBuilder b;
  for (float x : {-1.05f, 1.05f}) b.paint(Paint::fixed(kDoorMetal)).box({x, 1.375f, 0.15f}, {0.2f, 2.75f, 0.3f});
  b.paint(Paint::fixed(kDoorMetal)).box({0, 2.575f, 0.15f}, {2.3f, 0.35f, 0.3f});
  b.paint(Paint::lamp(kDoorLight, 0.9f)).box({0, 2.46f, 0.31f}, {1.9f, 0.05f, 0.02f});
  for (float x : {-0.96f, 0.96f}) b.paint(Paint::lamp(kDoorLight, 0.7f)).box({x, 1.2f, 0.31f}, {0.03f, 2.3f, 0.02f});
  b.paint(Paint::fixed({0.20f, 0.21f, 0.23f})).box({0, 0.02f, 0.15f}, {1.9f, 0.04f, 0.3f});
  b.paint(Paint::lamp({0.95f, 0.82f, 0.6f}, 0.45f)).box({0, 1.2f, 0.01f}, {1.9f, 2.4f, 0.02f});
  return b.build("door_frame");
}

// One leaf of it, 0.95 m wide (centred on x), 2.36 m high: a tinted glass
// pane in a metal frame with a rail across and lit edges.
MeshPtr makeDoorLeaf() {
  MeshBuilder b;
  b.paint(Paint::fixed(kDoorMetal)).box({0, 0.05f, 0}, {0.95f, 0.1f, 0.06f});
  b.paint(Paint::fixed(kDoorMetal)).box({0, 2.31f, 0}, {0.95f, 0.1f, 0.06f});
  for (float x : {-0.44f, 0.44f}) b.paint(Paint::fixed(kDoorMetal)).box({x, 1.18f, 0}, {0.07f, 2.16f, 0.06f});
  b.paint(Paint::fixed({0.22f, 0.36f, 0.46f})).box({0, 1.18f, 0}, {0.81f, 2.16f, 0.03f});
  b.paint(Paint::fixed(kDoorMetal)).box({0, 1.0f, 0}, {0.81f, 0.07f, 0.05f});
  // Light strips down both stiles (the leaf serves left and right alike).
  for (float x : {-0.44f, 0.44f}) b.paint(Paint::lamp(kDoorLight, 0.8f)).box({x, 1.18f, 0.035f}, {0.025f, 2.0f, 0.01f});
  return b.build("door_leaf");
}

// A shooting target on a sliding stand: a round board 0.9 m across, its
// centre 1.3 m up, facing +z.
MeshPtr makeShootTarget() {
  MeshBuilder b;
  b.paint(Paint::fixed(kPostGrey)).box({0, 0.02f, 0}, {0.7f, 0.04f, 0.4f});
  b.paint(Paint::fixed(kPostGrey)).box({0, 0.45f, -0.04f}, {0.08f, 0.86f, 0.08f});
  b.paint(Paint::fixed(kWood)).box({0, 1.3f, -0.06f}, {1.0f, 1.0f, 0.05f});
  const float radii[4] = {0.45f, 0.34f, 0.22f, 0.1f};
  for (int i = 0; i < 4; ++i)
    b.paint(Paint::fixed(i % 2 ? kWhite : kTargetRed))
        .cylinder({0, 1.3f, -0.03f + 0.01f * float(i)}, {0, 0, 1}, radii[i], 0.01f, 16, false, true);
  return b.build("shoot_target");
}

// A post that ends a target's run: 2.2 m, striped, with a lamp on top.
MeshPtr makeRangePost() {
  MeshBuilder b;
  b.paint(Paint::fixed(kPostGrey)).box({0, 0.05f, 0}, {0.5f, 0.1f, 0.5f});
  for (int i = 0; i < 4; ++i)
    b.paint(Paint::fixed(i % 2 ? kWhite : kBarrierRed)).box({0, 0.1f + 0.5f * float(i) + 0.25f, 0}, {0.25f, 0.5f, 0.25f});
  b.paint(Paint::lamp({1.0f, 0.55f, 0.1f}, 0.8f)).box({0, 2.17f, 0}, {0.2f, 0.14f, 0.2f});
  return b.build("range_post");
}

// A wall fan's housing, 1.1 m square, 0.35 m out of the wall (+z).
MeshPtr makeFanHousing() {
  MeshBuilder b;
  b.paint(Paint::fixed({0.62f, 0.64f, 0.66f})).box({0, 0, 0.05f}, {1.1f, 1.1f, 0.1f});
  for (float s : {-1.0f, 1.0f}) {
    b.paint(Paint::fixed({0.55f, 0.57f, 0.6f})).box({s * 0.5f, 0, 0.2f}, {0.1f, 1.1f, 0.3f});
    b.paint(Paint::fixed({0.55f, 0.57f, 0.6f})).box({0, s * 0.5f, 0.2f}, {1.1f, 0.1f, 0.3f});
  }
  b.paint(Paint::fixed({0.08f, 0.08f, 0.09f})).cylinder({0, 0, 0.1f}, {0, 0, 1}, 0.46f, 0.02f, 16, false, true);
  return b.build("fan_housing");
}

// Its rotor: four blades about +z, 0.42 m long, and the hub.
MeshPtr makeFanBlades() {
  MeshBuilder b;
  b.paint(Paint::fixed({0.80f, 0.80f, 0.78f})).cylinder({0, 0, -0.04f}, {0, 0, 1}, 0.09f, 0.1f, 8);
  for (int k = 0; k < 4; ++k) {
    const float a = glm::radians(90.0f * float(k) + 12.0f);
    b.setTransform(glm::rotate(Mat4(1.0f), a, Vec3(0, 0, 1)) * glm::rotate(Mat4(1.0f), 0.35f, Vec3(0, 1, 0)));
    b.paint(Paint::fixed({0.86f, 0.86f, 0.84f})).box({0.24f, 0, 0}, {0.34f, 0.13f, 0.015f});
  }
  b.resetTransform();
  return b.build("fan_blades");
}

// A turning advertising sign: a pole 4 m high, and the two-faced lit board
// on top of it (its own mesh, turned about the pole).
MeshPtr makeSignPole() {
  MeshBuilder b;
  b.paint(Paint::fixed(kPostGrey)).cylinder({0, 0, 0}, {0, 1, 0}, 0.22f, 0.3f, 8);
  b.paint(Paint::fixed(kPostGrey)).cylinder({0, 0.3f, 0}, {0, 1, 0}, 0.1f, 3.75f, 8);
  return b.build("sign_pole");
}

MeshPtr makeSignBoard() {
  MeshBuilder b;
  b.paint(Paint::fixed({0.12f, 0.13f, 0.15f})).box({0, 0.55f, 0}, {2.0f, 1.1f, 0.24f});
  for (float s : {-1.0f, 1.0f}) {
    b.paint(Paint::lamp({0.98f, 0.78f, 0.16f}, 0.55f)).box({0, 0.55f, s * 0.125f}, {1.84f, 0.94f, 0.01f});
    b.paint(Paint::lamp({0.85f, 0.15f, 0.2f}, 0.7f)).box({-0.45f, 0.55f, s * 0.133f}, {0.62f, 0.62f, 0.01f});
    for (int i = 0; i < 3; ++i)
      b.paint(Paint::fixed({0.15f, 0.12f, 0.1f})).box({0.4f, 0.78f - 0.22f * float(i), s * 0.133f}, {0.7f - 0.12f * float(i), 0.1f, 0.01f});
  }
  return b.build("sign_board");
}

}  // namespace

void registerCityMeshes(ContentLibrary& lib) {
  lib.addMesh("city_lamp", makeCityLamp);
  lib.addMesh("bench", makeBench);
  lib.addMesh("trash_bin", makeBin);
  lib.addMesh("hydrant", makeHydrant);
  lib.addMesh("barrier", makeBarrier);
  lib.addMesh("traffic_signal", makeSignalArm);
  lib.addMesh("tree_cone", makeTreeCone);
  lib.addMesh("tree_round", makeTreeRound);
  lib.addMesh("bollard", makeBollard);
  lib.addMesh("fountain", makeFountain);
  lib.addMesh("railing", makeRailing);
  lib.addMesh("dumpster", makeDumpster);
  lib.addMesh("wheel_parked", makeParkedWheel);
  lib.addMesh("door_frame", makeDoorFrame);
  lib.addMesh("door_leaf", makeDoorLeaf);
  lib.addMesh("shoot_target", makeShootTarget);
  lib.addMesh("range_post", makeRangePost);
  lib.addMesh("fan_housing", makeFanHousing);
  lib.addMesh("fan_blades", makeFanBlades);
  lib.addMesh("sign_pole", makeSignPole);
  lib.addMesh("sign_board", makeSignBoard);
}

}  // namespace engine
