// Skinning maths, palette limits, the humanoid rig and its body meshes, and
// the grouping of skinned people into instanced batches (no GL needed).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/anim/anim_library.h"
#include "engine/anim/animator.h"
#include "engine/anim/pose.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/content/humanoid.h"
#include "engine/render/content/skinned_people.h"
#include "engine/render/frustum.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/render/skinned_queue.h"

namespace engine {
namespace {

using anim::HumanBone;

// Checks the processor's side of skinning, from the weights packed into vertices through bone
// palettes to the rows and batches a draw would use. One skeleton and mesh are built once and
// shared read-only; tests that need a mesh of their own copy it. Poses go from parent-relative to
// model space, then to a palette, and the vertices are skinned with that palette and compared with
// where they should be. The batching tests call begin, then prepare for each pass, then finish,
// and read rows and texels only after that.
struct Rig {
  anim::Skeleton skeleton;
  SkinnedMesh mesh;
};

// Built on the first call and kept for the whole run, since the mesh is the costly part. It is
// handed out const so that no test can change what the next one sees.
const Rig& rig() {
  static const Rig r = [] {
    BodyShape shape;
    // The skeleton goes in first with an empty mesh, because the mesh is bound to that very
    // skeleton on the next line.
    Rig out{buildHumanoidSkeleton(shape), {}};
    out.mesh = buildHumanoidMesh(out.skeleton, shape, "test_body");
    return out;
  }();
  return r;
}

// The object's matrix goes into the palette, so vertices skinned with it come out in world space.
// The pose needs one entry for each bone of the skeleton.
std::vector<Mat4> paletteFor(const anim::Skeleton& k, const SkinnedMesh& m, const anim::LocalPose& pose,
                             const Mat4& world = Mat4(1.0f)) {
  std::vector<Mat4> model;
  anim::modelSpace(k, pose, model);
  // Sized before the call, as computeSkinPalette() fills the storage it is given. The count comes
  // from the mesh, whose inverse bind matrices are paired with the palette entries.
  std::vector<Mat4> palette(m.boneCount());
  computeSkinPalette(world, model, m.inverse_bind, palette);
  return palette;
}

// Adds up all four slots instead of stopping at the first match. A byte of 255 is a full weight,
// so 51 gives 0.2, and an unused slot adds nothing whichever bone it names because its weight is
// 0.
float weightOn(const SkinnedVertex& v, int bone) {
  float w = 0;
  for (int i = 0; i < 4; ++i)
    if (v.bones[i] == bone) w += float(v.weights[i]) / 255.0f;
  return w;
}

TEST(Skinning, BindPoseGivesTheRestMeshAndTheObjectMatrixMovesItWhole) {
  const Rig& r = rig();
  // The matrix on the right acts first: the body is turned about its own origin and then moved.
  const Mat4 world = glm::translate(Mat4(1.0f), Vec3(3, 0, -2)) * glm::mat4_cast(glm::angleAxis(0.7f, Vec3(0, 1, 0)));
  for (const Mat4& w : {Mat4(1.0f), world}) {
    const auto palette = paletteFor(r.skeleton, r.mesh, anim::restPose(r.skeleton), w);
    float worst = 0, worst_n = 0;
    for (const SkinnedVertex& v : r.mesh.vertices) {
      // Only the largest error is kept, so a broken palette gives one failure per matrix instead
      // of one per vertex.
      worst = std::max(worst, glm::distance(skinPosition(v, palette), Vec3(w * Vec4(v.position, 1))));
      // The upper 3x3 is enough for normals here because both matrices only turn and move. An
      // uneven scale would need the inverse transpose.
      worst_n = std::max(worst_n, glm::distance(skinNormal(v, palette), glm::mat3(w) * v.normal));
    }
    EXPECT_LT(worst, 1e-5f);
    EXPECT_LT(worst_n, 1e-4f);
  }
}

TEST(Skinning, ARotatedBoneMovesOnlyTheVerticesWeightedToItOrBelowIt) {
  const Rig& r = rig();
  const anim::Skeleton& k = r.skeleton;
  struct Case {
    HumanBone bone;
    Vec3 axis;
  };
  for (const Case c : {Case{HumanBone::LeftLowerArm, {1, 0, 0}}, Case{HumanBone::RightUpperLeg, {1, 0, 0}},
                       Case{HumanBone::Head, {0, 1, 0}}, Case{HumanBone::Spine, {0, 0, 1}}}) {
    const int bone = k.find(c.bone);
    anim::LocalPose pose = anim::restPose(k);
    // Only the rotation of this one bone is replaced; the other entries stay at rest, so all
    // movement comes from it.
    pose[size_t(bone)].rotation = glm::angleAxis(glm::radians(60.0f), c.axis);
    const auto palette = paletteFor(k, r.mesh, pose);
    int moved = 0, still = 0;
    for (const SkinnedVertex& v : r.mesh.vertices) {
      float w = 0;
      // Turning a bone carries its descendants along, so their weights count as well: a vertex
      // bound to LeftHand belongs to the LeftLowerArm case.
      for (int b = 0; b < k.boneCount(); ++b)
        if (k.isInSubtree(b, bone)) w += weightOn(v, b);
      const float d = glm::distance(skinPosition(v, palette), v.position);
      // Comparing with exactly 0 works because zero bytes add up to an exact zero. Vertices with a
      // partial weight fall into neither group. Nor do those within 5 cm of the joint, whose place
      // is the translation of the inverted inverse bind matrix: so near the turning centre they
      // hardly move.
      if (w == 0.0f) {
        ASSERT_LT(d, 1e-5f) << anim::humanBoneName(c.bone) << ": a vertex not bound to it moved";
        ++still;
      } else if (w > 0.99f && glm::distance(v.position, Vec3(glm::inverse(r.mesh.inverse_bind[size_t(bone)])[3])) > 0.05f) {
        ASSERT_GT(d, 1e-3f) << anim::humanBoneName(c.bone) << ": a vertex bound to it stayed";
        ++moved;
      }
    }
    // The checks in the loop would pass if a group were empty, so both groups must have a fair
    // number of members.
    EXPECT_GT(moved, 20) << anim::humanBoneName(c.bone);
    EXPECT_GT(still, 100) << anim::humanBoneName(c.bone);
  }
}

TEST(Skinning, WeightsAreBytesThatSumToOneStrongestFirst) {
  struct Case {
    std::vector<std::pair<int, float>> in;
    std::vector<int> bones;  // expected order
  };
  // In the fourth case bone 7 appears twice and adds up to 0.6, which puts it ahead of bone 2 with
  // 0.5. Scaled to a total of 255 that is about 139 and 116.
  const Case cases[] = {
      {{{3, 1.0f}}, {3}},
      {{{1, 0.2f}, {2, 0.6f}, {5, 0.2f}}, {2, 1, 5}},
      {{{1, 0.1f}, {2, 0.2f}, {3, 0.3f}, {4, 0.15f}, {5, 0.25f}}, {3, 5, 2, 4}},  // the weakest dropped
      {{{7, 0.3f}, {7, 0.3f}, {2, 0.5f}}, {7, 2}},                                // same bone added up
      {{{4, 0.0f}, {9, -1.0f}}, {6}},                                             // none: the fallback
      {{{2, 1.0f / 3}, {3, 1.0f / 3}, {4, 1.0f / 3}}, {2, 3, 4}},                 // rounding leftovers
  };
  for (const Case& c : cases) {
    SkinnedVertex v;
    // The last argument is the bone that takes over when no weight is positive. In the fifth case
    // one weight is zero and the other negative, so bone 6 ends up with the full 255.
    setSkinWeights(v, c.in, 6);
    int sum = 0;
    for (int i = 0; i < 4; ++i) sum += v.weights[i];
    EXPECT_EQ(sum, 255);
    for (size_t i = 0; i < c.bones.size(); ++i) EXPECT_EQ(v.bones[i], c.bones[i]) << "case with " << c.in.size();
    // Slots beyond the expected bones must weigh nothing; which bone they name is left open.
    for (size_t i = c.bones.size(); i < 4; ++i) EXPECT_EQ(v.weights[i], 0);
    // Equal neighbours are allowed, as with the three thirds.
    for (int i = 1; i < 4; ++i) EXPECT_LE(v.weights[i], v.weights[i - 1]);
  }
}

TEST(Skinning, MeshValidationNamesWhatBreaksThePalette) {
  SkinnedMesh good;
  good.name = "tri";
  good.inverse_bind.assign(2, Mat4(1.0f));
  // The vertices keep their defaults, so a default vertex must itself be valid, with weights that
  // sum to 255 on a bone that exists.
  good.vertices.resize(3);
  good.indices = {0, 1, 2};
  EXPECT_EQ(good.validate(), "");
  struct Case {
    const char* expect;
    std::function<void(SkinnedMesh&)> spoil;
  };
  // Each entry breaks one rule, mostly by the smallest step past its limit: 65 bones for 64
  // places, bone 2 where only 0 and 1 exist, index 3 with three vertices.
  const Case cases[] = {
      {"65 bones, the palette holds 64", [](SkinnedMesh& m) { m.inverse_bind.assign(65, Mat4(1.0f)); }},
      {"no bones", [](SkinnedMesh& m) { m.inverse_bind.clear(); }},
      {"uses bone 2 of 2", [](SkinnedMesh& m) { m.vertices[1].bones[0] = 2; }},
      {"weights sum to 254/255", [](SkinnedMesh& m) { m.vertices[2].weights[0] = 254; }},
      {"past the vertices", [](SkinnedMesh& m) { m.indices[2] = 3; }},
      {"multiple of 3", [](SkinnedMesh& m) { m.indices.push_back(0); }},
      {"no such colour region", [](SkinnedMesh& m) { m.vertices[0].color[3] = 9; }},
  };
  for (const Case& c : cases) {
    // A fresh copy each time, so the damage of one case cannot cause the message of the next.
    SkinnedMesh m = good;
    c.spoil(m);
    const std::string e = m.validate();
    EXPECT_NE(e.find(c.expect), std::string::npos) << e;
    EXPECT_NE(e.find("\"tri\""), std::string::npos) << e;
  }
  // A bone past the count with no weight is harmless (unused slots).
  SkinnedMesh m = good;
  m.vertices[0].bones[3] = 40;
  EXPECT_EQ(m.validate(), "");
  // The whole palette at its limit is fine.
  m.inverse_bind.assign(kMaxPaletteBones, Mat4(1.0f));
  EXPECT_EQ(m.validate(), "");
}

TEST(HumanoidRig, EveryRoleIsABoneAtAPlausiblePlace) {
  for (const BodyShape shape : {BodyShape{}, BodyShape{1.5f, 0.8f, 1.2f, 0, 0.8f}, BodyShape{2.0f, 1.3f, 1, 1, 0}}) {
    const anim::Skeleton k = buildHumanoidSkeleton(shape);
    // The count must hold before the roles are checked one by one: with as many bones as roles and
    // a matching name for each role, there is no room for an extra bone.
    ASSERT_EQ(k.boneCount(), anim::kHumanBoneCount);
    std::vector<Mat4> model;
    anim::modelSpace(k, anim::restPose(k), model);
    // Returns the joint's place in model space, the translation column of its matrix. A missing
    // bone is reported and gives the origin, so a negative index never reaches the array.
    auto at = [&](HumanBone b) {
      const int i = k.find(b);
      EXPECT_NE(i, anim::kNoBone) << anim::humanBoneName(b);
      return i < 0 ? Vec3(0) : Vec3(model[size_t(i)][3]);
    };
    for (int i = 0; i < anim::kHumanBoneCount; ++i) {
      const auto role = HumanBone(i);
      EXPECT_EQ(k.bone(k.find(role)).name, anim::humanBoneName(role));
    }
    const float h = shape.height;
    // Dividing by the height lets one tolerance serve every body: for a height of 2.0 the hips may
    // lie between 0.98 and 1.10.
    EXPECT_NEAR(at(HumanBone::Hips).y / h, 0.52f, 0.03f);
    EXPECT_GT(at(HumanBone::Head).y, at(HumanBone::Neck).y);
    EXPECT_GT(at(HumanBone::Neck).y, at(HumanBone::UpperChest).y);
    EXPECT_GT(at(HumanBone::UpperChest).y, at(HumanBone::Chest).y);
    EXPECT_GT(at(HumanBone::Chest).y, at(HumanBone::Spine).y);
    EXPECT_GT(at(HumanBone::Spine).y, at(HumanBone::Hips).y);
    // Left is -x, the arms hang, the feet stand near the ground and the toes point +z.
    EXPECT_LT(at(HumanBone::LeftUpperArm).x, -0.1f);
    EXPECT_GT(at(HumanBone::RightUpperArm).x, 0.1f);
    EXPECT_LT(at(HumanBone::LeftHand).y, at(HumanBone::LeftLowerArm).y);
    EXPECT_LT(at(HumanBone::LeftLowerArm).y, at(HumanBone::LeftUpperArm).y);
    EXPECT_LT(at(HumanBone::LeftUpperLeg).x, 0.0f);
    EXPECT_LT(at(HumanBone::RightFoot).y, 0.12f * h);
    EXPECT_GT(at(HumanBone::RightToes).z, at(HumanBone::RightFoot).z + 0.05f);
    // Mirror images: each right joint is its left one with x negated.
    for (auto [l, rr] : {std::pair{HumanBone::LeftHand, HumanBone::RightHand}, {HumanBone::LeftFoot, HumanBone::RightFoot},
                         {HumanBone::LeftShoulder, HumanBone::RightShoulder}}) {
      const Vec3 a = at(l), b = at(rr);
      EXPECT_NEAR(a.x, -b.x, 1e-5f);
      EXPECT_NEAR(a.y, b.y, 1e-5f);
    }
    const SkinnedMesh m = buildHumanoidMesh(k, shape, "body");
    EXPECT_EQ(m.validate(), "");
    EXPECT_NEAR(m.bounds.max.y, h, 0.06f * h) << "the top of the hair is the height";
    EXPECT_NEAR(m.bounds.min.y, 0.0f, 0.01f) << "soles on the ground";
    EXPECT_LT(m.triangleCount(), 3000u) << "low-poly";
  }
}

TEST(HumanoidRig, RegionsAndOptionalPartsCoverTheLook) {
  const SkinnedMesh& m = rig().mesh;
  std::set<int> regions, parts;
  for (const SkinnedVertex& v : m.vertices) {
    // The fourth colour byte is a region number here, not an opacity, and the first extra byte
    // names the optional part. Sets are enough, since only presence matters.
    regions.insert(v.color[3]);
    parts.insert(v.extra[0]);
  }
  for (SkinRegion r : {SkinRegion::Skin, SkinRegion::Hair, SkinRegion::Shirt, SkinRegion::Trousers, SkinRegion::Shoes,
                       SkinRegion::Accent, SkinRegion::Sleeve, SkinRegion::Fixed})
    EXPECT_TRUE(regions.count(int(r))) << "region " << int(r);
  for (PersonPart p : {PersonPart::HairShort, PersonPart::HairLong, PersonPart::HairBun, PersonPart::Cap,
                       PersonPart::Belt, PersonPart::Badge, PersonPart::Beard})
    EXPECT_TRUE(parts.count(int(p))) << "part " << int(p);
}

TEST(SkinnedBatching, FortyPeopleOfTwoBodiesAreFourInstancedBatches) {
  World world;
  Object* cam = world.createObject("Camera");
  cam->setPosition({0, 8, -30});
  cam->lookAt({0, 1, 0});
  cam->addComponent<Camera>();
  const Rig& r = rig();
  auto a = std::make_shared<SkinnedMesh>(r.mesh);
  auto b = std::make_shared<SkinnedMesh>(r.mesh);
  // The geometry of both copies is the same, so b takes a new id to count as a different body.
  b->id = Mesh::nextId();
  std::vector<SkinnedMeshRenderer*> people;
  for (int i = 0; i < 40; ++i) {
    Object* o = world.createObject("P");
    o->setPosition({float(i % 8) * 1.5f - 6, 0, float(i / 8) * 2.0f});
    auto* s = o->addComponent<SkinnedMeshRenderer>();
    // Odd people get a and even ones b, 20 of each, interleaved so that batching has to gather
    // them from a mixed order.
    s->setMesh(i % 2 ? a : b);
    s->colors[size_t(SkinRegion::Shirt)] = Color(float(i) / 40.0f, 0.2f, 0.3f);
    people.push_back(s);
  }
  // One far behind the camera, one disabled.
  people[0]->object().setPosition({0, 0, -200});
  people[1]->setEnabled(false);
  // Switching a component off takes effect during a frame, so one has to run before the people are
  // gathered.
  world.frame(1.0f / 60.0f);
  SkinnedFrame frame;
  frame.begin(world);
  // Only the disabled person is missing. The one far behind the camera still counts, because
  // culling happens later in prepare().
  EXPECT_EQ(frame.candidates(), 39u);
  const Camera& c = *cam->getComponent<Camera>();
  PreparedSkinned view, casters;
  frame.prepare(cameraFrustum(c, {1344, 756}), c.culling_mask, false, view);
  // The box reaches 400 m both ways along z, so it takes in the person at z = -200 whom the camera
  // cannot see. That makes 39 casters against 38 in view.
  frame.prepare(Frustum::fromMatrix(glm::ortho(-40.f, 40.f, -40.f, 40.f, -400.f, 400.f)), c.culling_mask, true, casters);
  frame.finish();
  EXPECT_EQ(view.visible, 38u);
  EXPECT_EQ(view.batches.size(), 2u);
  EXPECT_EQ(casters.visible, 39u);
  EXPECT_EQ(casters.batches.size(), 2u);
  // The passes see 38 + 39 = 77 people between them but share 39 rows.
  EXPECT_EQ(frame.rowCount(), 39u) << "a person seen by both passes has one palette row";
  // Each row holds its person's look and palette.
  for (uint32_t i = 0; i < view.rows.size(); ++i) {
    const uint32_t row = view.rows[i];
    ASSERT_LT(row, frame.rowCount());
  }
  std::set<uint32_t> rows(view.rows.begin(), view.rows.end());
  EXPECT_EQ(rows.size(), view.rows.size()) << "one row per person";
  // The hips' palette entry of a person in bind pose is its object's matrix.
  const Vec4* t = &frame.texels()[size_t(view.rows[0]) * 200];
  const int hips = r.skeleton.find(HumanBone::Hips);
  bool found = false;
  // The order of rows is not assumed. The people stand at different x and z, so the translation in
  // the row tells whose it is, and the shirt colour must then be that same person's.
  for (SkinnedMeshRenderer* p : people) {
    const Mat4& w = p->object().localToWorld();
    if (std::abs(t[8 + hips * 3].w - w[3][0]) < 1e-5f && std::abs(t[8 + hips * 3 + 2].w - w[3][2]) < 1e-5f) {
      found = true;
      const Color shirt = p->colors[size_t(SkinRegion::Shirt)];
      EXPECT_FLOAT_EQ(t[int(SkinRegion::Shirt)].x, shirt.r);
    }
  }
  // If no person matched, the loop would have checked nothing.
  EXPECT_TRUE(found);
}

TEST(SkinnedBatching, PaletteRowsStopAtTheTextureLimit) {
  // GLES 3.0 promises 2048 texels of texture height: one row a person.
  World world;
  auto mesh = std::make_shared<SkinnedMesh>(rig().mesh);
  const uint32_t n = SkinnedFrame::kMaxRows + 5;
  // Everyone stays at the origin, inside the box used below, so the row limit is the only thing
  // that can leave people out.
  for (uint32_t i = 0; i < n; ++i) world.createObject("P")->addComponent<SkinnedMeshRenderer>()->setMesh(mesh);
  SkinnedFrame frame;
  frame.begin(world);
  PreparedSkinned all;
  frame.prepare(Frustum::fromMatrix(glm::ortho(-10.f, 10.f, -10.f, 10.f, -10.f, 10.f)), -1, false, all);
  frame.finish();
  EXPECT_EQ(frame.rowCount(), SkinnedFrame::kMaxRows);
  // The 5 people past the limit are dropped from the visible count too, so no instance refers to a
  // row that does not exist.
  EXPECT_EQ(all.visible, SkinnedFrame::kMaxRows);
  EXPECT_EQ(frame.texels().size(), size_t(SkinnedFrame::kMaxRows) * 200);
}

TEST(SkinnedBatching, BoundsFollowThePose) {
  World world;
  Object* o = world.createObject("P");
  auto* s = o->addComponent<SkinnedMeshRenderer>();
  s->setMesh(std::make_shared<SkinnedMesh>(rig().mesh));
  // The first three components are the centre of the sphere in world space.
  const Vec4 standing = s->worldSphere();
  EXPECT_NEAR(standing.y, 0.85f, 0.2f);
  // Lying along +z: every bone turned a quarter about x around the origin.
  const Mat4 lie = glm::mat4_cast(glm::angleAxis(glm::radians(90.0f), Vec3(1, 0, 0)));
  std::vector<Mat4> pose(s->bonePose().begin(), s->bonePose().end());
  // Multiplied from the left, the turn applies after each bone's own matrix and tips the body over
  // as one piece. Up becomes +z, so a centre near (0, 0.85, 0) moves to about (0, 0, 0.85).
  for (Mat4& m : pose) m = lie * m;
  s->setBonePose(pose);
  const Vec4 lying = s->worldSphere();
  EXPECT_LT(lying.y, 0.3f);
  EXPECT_GT(lying.z, 0.5f);
  // The pose is not set again: moving the object alone must carry the sphere along.
  o->setPosition({10, 0, 0});
  EXPECT_NEAR(s->worldSphere().x, 10.0f, 1e-4f) << "and the object";
}

TEST(SkinnedAnimation, AnAnimatorOnThePersonPosesItsBodyAndKeepsItWhenOff) {
  Log::setEcho(false);
  // The log is shared by the whole process, so it is emptied here for the error count below to
  // cover this test only.
  Log::clear();
  World world;
  Object* p = world.createObject("Person");
  // The animator first, the body after (the order of scene data): the rig
  // reaches the animator before it first plays.
  auto* a = p->addComponent<anim::Animator>();
  auto* r = p->addComponent<SkinnedMeshRenderer>();
  applyLook(*r, *humanoidBody(BodyShape{}), PersonLookData{});
  std::string error;
  // Both keys hold the same angle, so the arm is in the same place whatever moment of the clip is
  // playing. At -120 degrees about z a hanging arm points outwards and up.
  std::shared_ptr<const anim::Clip> wave =
      anim::parseClip(R"({"length": 1, "loop": true, "tracks": {"LeftUpperArm": {"rot": [[0, [0, 0, -120]], [1, [0, 0, -120]]]}}})",
                      "wave.json", "wave", error);
  ASSERT_TRUE(wave) << error;
  a->setController(anim::parseController(
      R"({"layers": [{"states": {"Wave": {"clip": "wave"}}}]})", "c.json", "c",
      [&](std::string_view, std::string&) { return wave; }, error));
  ASSERT_TRUE(a->controllerData()) << error;
  const int hand = r->skeleton->find(HumanBone::LeftHand);
  // Copied before any frame runs, because the body's pose is about to change.
  const Vec3 rest(r->bonePose()[size_t(hand)][3]);
  for (int i = 0; i < 3; ++i) world.frame(1.0f / 60.0f);
  EXPECT_EQ(Log::count(LogLevel::Error), 0u) << "no complaint about missing bone objects";
  SkinnedFrame frame;
  // The pose is read after begin(), the point from which a draw would take it.
  frame.begin(world);
  const Vec3 raised(static_cast<const SkinnedMeshRenderer*>(r)->bonePose()[size_t(hand)][3]);
  EXPECT_GT(raised.y, rest.y + 0.6f) << "the hand goes up with the arm";
  EXPECT_EQ(a->modelPose().size(), r->meshData()->boneCount());
  // Switched off, the animator keeps its last pose and so does the body.
  a->setEnabled(false);
  // Runs a frame with the animator switched off, where a fall back to the rest pose would show.
  world.frame(1.0f / 60.0f);
  frame.begin(world);
  EXPECT_NEAR(glm::distance(Vec3(static_cast<const SkinnedMeshRenderer*>(r)->bonePose()[size_t(hand)][3]), raised), 0.0f,
              1e-5f);
}

}  // namespace
}  // namespace engine
