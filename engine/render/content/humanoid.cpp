/*
 * Turns a handful of body proportions into a human skeleton and a skinned, faceted mesh standing
 * in its rest pose: arms hanging, left at -x, face and toes towards +z. The skeleton is built
 * first, and the mesh reads joint heights and side offsets back from it while taking widths from
 * the same shape, so both calls need the same BodyShape. Body parts are modelled as lofts, boxes
 * and domes in plain builders, then appended to one vertex and index list with a colour region, a
 * part tag and bone weights. Weights come from height ramps where a part bends, or from a single
 * bone where it is stiff.
 */
#include "engine/render/content/humanoid.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "engine/anim/pose.h"
#include "engine/render/content/mesh_builder.h"

namespace engine {
namespace {

using anim::HumanBone;

// Rest-pose joints of a 1.8 m person (m): the proportions the clip set is
// authored on (hip joints 0.95 m up, 0.44 m thigh and shin, ankles 0.07 m
// above the soles, shoulders 1.49 m up and 0.46 m apart, 0.30 m upper arm,
// 0.27 m forearm), so clips keep the feet on the ground and do not slide.
constexpr float kHipY = 0.95f, kSpineUp = 0.08f, kChestUp = 0.15f, kUpperChestUp = 0.15f;
// Each offset is measured from the parent joint, so heights add up along the chain: the neck ends
// at 0.95 + 0.08 + 0.15 + 0.15 + 0.19 = 1.52 m and the head joint at 1.60 m.
constexpr float kNeckUp = 0.19f, kHeadUp = 0.08f;
// The upper chest is at 1.33 m, so the shoulder joint comes to 1.33 + 0.12 + 0.04 = 1.49 m up and
// 0.05 + 0.18 = 0.23 m out. Changing one of these moves the arm away from the clips' proportions.
constexpr float kShoulderIn = 0.05f, kShoulderUp = 0.12f, kClavicle = 0.18f, kClavicleUp = 0.04f;
constexpr float kUpperArm = 0.30f, kLowerArm = 0.27f;
constexpr float kLegOut = 0.1f, kLegDown = 0.0f, kUpperLeg = 0.44f, kLowerLeg = 0.44f;
// From an ankle at 0.07 m this puts the toe joint 0.01 m above the ground.
constexpr float kToesDown = 0.06f, kToesForward = 0.13f;

// std::clamp would hand a NaN straight back, since both its comparisons fail, so non-finite input
// is caught first. Infinity also becomes lo, not hi.
float clampShape(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; }

// Both builders pass their shape through here, so an out-of-range value gives the skeleton and the
// mesh the same limits. A height of 2.5 m becomes 2.2 m in both.
BodyShape sane(const BodyShape& s) {
  BodyShape o;
  o.height = clampShape(s.height, 1.2f, 2.2f);
  o.build = clampShape(s.build, 0.75f, 1.4f);
  o.hips = clampShape(s.hips, 0.8f, 1.3f);
  o.belly = clampShape(s.belly, 0.0f, 1.0f);
  o.chest = clampShape(s.chest, 0.0f, 1.0f);
  return o;
}

using Influences = std::vector<std::pair<int, float>>;

// Weights that change with height along a limb or the torso: keys sorted by
// y (either order), influences blended linearly between neighbours.
struct WeightRamp {
  // Keys must run steadily in one direction, and the weights of one key should add up to 1; blends
  // between two such keys then add up to 1 as well.
  std::vector<std::pair<float, Influences>> keys;
  // Heights beyond either end take the end key unchanged, and an empty ramp gives no influences.
  // The same bone may appear twice in a result: halfway between {hips 1} and {hips 0.5, spine 0.5}
  // it returns hips 0.5, hips 0.25 and spine 0.25.
  Influences at(float y) const {
    if (keys.empty()) return {};
    const bool up = keys.front().first <= keys.back().first;
    // Limb ramps run downwards and the torso ramp upwards; this ordering test lets one search
    // serve both.
    auto before = [&](float a, float b) { return up ? a <= b : a >= b; };
    if (before(y, keys.front().first)) return keys.front().second;
    if (before(keys.back().first, y)) return keys.back().second;
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
      const float y0 = keys[i].first, y1 = keys[i + 1].first;
      if (!before(y, y1)) continue;
      // Two keys at nearly the same height would divide by about zero, so the first of them wins.
      const float t = std::abs(y1 - y0) < 1e-6f ? 0.0f : (y - y0) / (y1 - y0);
      Influences out;
      for (auto [b, w] : keys[i].second) out.push_back({b, w * (1 - t)});
      for (auto [b, w] : keys[i + 1].second) out.push_back({b, w * t});
      return out;
    }
    return keys.back().second;
  }
};

// One horizontal cross-section of a loft, in model space. With cx and cz left at zero it is
// centred on the body's middle axis.
struct Ring {
  float y;
  float rx, rz;       // half width and half depth, m
  float cx = 0.0f;    // centre
  float cz = 0.0f;
};

// Flat-shaded loft through horizontal elliptic rings (bottom to top or top to
// bottom), closed by caps at either end on request.
void loft(MeshBuilder& b, std::span<const Ring> rings, int sides, bool cap_first, bool cap_last,
          float phase = 0.0f) {
  // Angle 0 points to +z, so with no phase the first corner lies exactly at the front, at z = cz +
  // rz. The buckle and badge rely on that to find the surface.
  auto point = [&](const Ring& r, int j) {
    const float a = phase + float(j) / float(sides) * 6.2831853f;
    return Vec3(r.cx + std::sin(a) * r.rx, r.y, r.cz + std::cos(a) * r.rz);
  };
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    const Ring &r0 = rings[i], &r1 = rings[i + 1];
    // The midpoint between the two ring centres stands for the axis here. The direction passed
    // with each quad runs from it to the quad's middle, so it still points away from the part when
    // a ring is shifted by cx or cz.
    const Vec3 c = Vec3((r0.cx + r1.cx) * 0.5f, (r0.y + r1.y) * 0.5f, (r0.cz + r1.cz) * 0.5f);
    for (int j = 0; j < sides; ++j) {
      const Vec3 a0 = point(r0, j), a1 = point(r0, j + 1), b0 = point(r1, j), b1 = point(r1, j + 1);
      const Vec3 mid = (a0 + a1 + b0 + b1) * 0.25f;
      b.quad(a0, a1, b1, b0, Vec3(mid.x - c.x, 0.0f, mid.z - c.z));
    }
  }
  auto cap = [&](const Ring& r, float dir) {
    std::vector<Vec3> pts;
    for (int j = 0; j < sides; ++j) pts.push_back(point(r, j));
    b.polygon(pts, Vec3(0, dir, 0));
  };
  if (rings.size() >= 2) {
    // Rings may be listed in either direction, so the caps' facing is worked out from the heights.
    // A leg runs top to bottom: dir is -1, the first cap faces up and the last one down.
    const float dir = rings.back().y > rings.front().y ? 1.0f : -1.0f;
    if (cap_first) cap(rings.front(), -dir);
    if (cap_last) cap(rings.back(), dir);
  }
}

// A faceted ellipsoid cut below `lowest` (radians of latitude, -pi/2 = whole),
// closed by a flat floor: hair caps.
void dome(MeshBuilder& b, const Vec3& c, const Vec3& r, int segments, int rings, float lowest) {
  auto at = [&](float lat, float lon) {
    return c + Vec3(std::cos(lat) * std::sin(lon) * r.x, std::sin(lat) * r.y, std::cos(lat) * std::cos(lon) * r.z);
  };
  const float top = 1.5707963f;
  for (int i = 0; i < rings; ++i) {
    // Latitude is split evenly between the cut and the pole, so a higher cut gives flatter bands
    // and not fewer of them.
    const float l0 = lowest + (top - lowest) * float(i) / float(rings);
    const float l1 = lowest + (top - lowest) * float(i + 1) / float(rings);
    for (int j = 0; j < segments; ++j) {
      const float o0 = float(j) / float(segments) * 6.2831853f, o1 = float(j + 1) / float(segments) * 6.2831853f;
      const Vec3 p00 = at(l0, o0), p01 = at(l0, o1), p10 = at(l1, o0), p11 = at(l1, o1);
      const Vec3 out = at((l0 + l1) * 0.5f, (o0 + o1) * 0.5f) - c;
      // At the pole the upper two corners fall together, so the last band is made of triangles; a
      // quad there would have an edge of no length.
      if (i + 1 == rings) {
        const Vec3 tri[3] = {p00, p01, p10};
        b.polygon(tri, out);
      } else {
        b.quad(p00, p01, p11, p10, out);
      }
    }
  }
  std::vector<Vec3> floor;
  for (int j = 0; j < segments; ++j) floor.push_back(at(lowest, float(j) / float(segments) * 6.2831853f));
  b.polygon(floor, Vec3(0, -1, 0));
}

// Gathers finished parts into one mesh. It holds only a reference, so the mesh must outlive it,
// and each add() appends without touching earlier parts.
class SkinBuilder {
 public:
  explicit SkinBuilder(SkinnedMesh& out) : out_(out) {}
  // Appends `part`'s faces: each vertex takes `region`, its paint colour as
  // the shade, and weights from `weights` at its position.
  void add(const MeshBuilder& geometry, SkinRegion region, const std::function<Influences(const Vec3&)>& weights,
           PersonPart part = PersonPart{}, float texture = 0.0f) {
    const Mesh m = geometry.buildValue("part");
    // Taken before any vertex is appended: the part's indices count from 0 and must be shifted
    // past the vertices already there.
    const uint32_t base = uint32_t(out_.vertices.size());
    for (const Vertex& v : m.vertices) {
      SkinnedVertex s;
      s.position = v.position;
      s.normal = v.normal;
      // Box mapping in metres (one repeat every 0.25 m), so cloth patterns
      // keep their size across the faces of the body.
      const Vec3 an = glm::abs(v.normal);
      // The larger sideways part of the normal picks the plane: faces looking along x use z and y,
      // the others x and y. Four units a metre gives the 0.25 m repeat.
      s.uv = (an.x > an.z ? Vec2(v.position.z, v.position.y) : Vec2(v.position.x, v.position.y)) * 4.0f;
      s.color[0] = v.color[0];
      s.color[1] = v.color[1];
      s.color[2] = v.color[2];
      s.color[3] = uint8_t(region);
      s.extra[0] = uint8_t(part);
      s.extra[1] = uint8_t(std::clamp(texture, 0.0f, 1.0f) * 255.0f + 0.5f);
      // Weights are looked up at the rest position, vertex by vertex. A loft has vertices only on
      // its rings, so a ramp takes effect only at those heights and the surface between is
      // interpolated.
      const Influences w = weights(v.position);
      setSkinWeights(s, w, 0);
      out_.vertices.push_back(s);
    }
    for (uint32_t i : m.indices) out_.indices.push_back(base + i);
  }

 private:
  SkinnedMesh& out_;
};

}  // namespace

// Parents are added before their children because each add() needs the parent's index.
// Translations are relative to the parent, and each bone is also registered under its role, which
// is how the mesh builder finds it.
anim::Skeleton buildHumanoidSkeleton(const BodyShape& shape_in) {
  const BodyShape shape = sane(shape_in);
  const float s = shape.height / 1.8f;
  // Lengths and heights scale with s, sideways offsets with w. A heavier build thus gets wider
  // shoulders and hips without longer limbs; height 1.62 m and build 1.2 give s = 0.9 and w =
  // 1.08.
  const float w = shape.build * s;
  anim::Skeleton k;
  auto add = [&](HumanBone role, int parent, Vec3 t) {
    const int i = k.addBone(anim::humanBoneName(role), parent, t);
    k.setRole(role, i);
    return i;
  };
  const int hips = add(HumanBone::Hips, anim::kNoBone, {0, kHipY * s, 0});
  const int spine = add(HumanBone::Spine, hips, {0, kSpineUp * s, 0});
  const int chest = add(HumanBone::Chest, spine, {0, kChestUp * s, 0});
  const int upper = add(HumanBone::UpperChest, chest, {0, kUpperChestUp * s, 0});
  const int neck = add(HumanBone::Neck, upper, {0, kNeckUp * s, 0});
  add(HumanBone::Head, neck, {0, kHeadUp * s, 0});
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? -1.0f : 1.0f;  // left is -x
    const bool left = side == 0;
    const int sh = add(left ? HumanBone::LeftShoulder : HumanBone::RightShoulder, upper,
                       {x * kShoulderIn * w, kShoulderUp * s, 0});
    const int ua = add(left ? HumanBone::LeftUpperArm : HumanBone::RightUpperArm, sh, {x * kClavicle * w, kClavicleUp * s, 0});
    // No sideways offset, so the arm hangs straight down and the elbow and wrist keep the
    // shoulder's x.
    const int la = add(left ? HumanBone::LeftLowerArm : HumanBone::RightLowerArm, ua, {0, -kUpperArm * s, 0});
    add(left ? HumanBone::LeftHand : HumanBone::RightHand, la, {0, -kLowerArm * s, 0});
  }
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? -1.0f : 1.0f;
    const bool left = side == 0;
    const int ul = add(left ? HumanBone::LeftUpperLeg : HumanBone::RightUpperLeg, hips,
                       {x * kLegOut * w * shape.hips, -kLegDown * s, 0});
    const int ll = add(left ? HumanBone::LeftLowerLeg : HumanBone::RightLowerLeg, ul, {0, -kUpperLeg * s, 0});
    const int ft = add(left ? HumanBone::LeftFoot : HumanBone::RightFoot, ll, {0, -kLowerLeg * s, 0});
    add(left ? HumanBone::LeftToes : HumanBone::RightToes, ft, {0, -kToesDown * s, kToesForward * s});
  }
  return k;
}

// Positions are in model space with the ground at y = 0. Alternative parts such as the hair styles
// are all present at once and overlap; only their PersonPart tag tells them apart.
SkinnedMesh buildHumanoidMesh(const anim::Skeleton& k, const BodyShape& shape_in, std::string name) {
  const BodyShape shape = sane(shape_in);
  const float s = shape.height / 1.8f;
  const float w = shape.build * s;
  SkinnedMesh mesh;
  mesh.name = std::move(name);
  mesh.id = Mesh::nextId();
  // These matrices must come from the same skeleton as the rest pose below, as the vertices are
  // placed around those joints.
  mesh.inverse_bind = anim::inverseBindMatrices(k);
  std::vector<Mat4> rest;
  anim::modelSpace(k, anim::restPose(k), rest);
  auto bone = [&](HumanBone r) { return k.find(r); };
  auto joint = [&](HumanBone r) {
    const int i = k.find(r);
    // Column 3 of a model-space matrix is its translation, the joint's position. A role the
    // skeleton lacks gives the origin.
    return i == anim::kNoBone ? Vec3(0.0f) : Vec3(rest[size_t(i)][3]);
  };
  auto rigid = [&](HumanBone r) {
    const int b = bone(r);
    // The bone index is copied into the returned function, as b is gone by the time it is called.
    return [b](const Vec3&) { return Influences{{b, 1.0f}}; };
  };
  SkinBuilder out(mesh);
  const Paint plain = Paint::body();

  // --- torso: pelvis to the base of the neck --------------------------------
  const float hy = joint(HumanBone::Hips).y, sy = joint(HumanBone::Spine).y, cy = joint(HumanBone::Chest).y;
  const float uy = joint(HumanBone::UpperChest).y, ny = joint(HumanBone::Neck).y;
  const float hipw = 0.165f * w * shape.hips, belly = shape.belly * 0.035f * w, bust = shape.chest * 0.035f * w;
  const int b_hips = bone(HumanBone::Hips), b_spine = bone(HumanBone::Spine), b_chest = bone(HumanBone::Chest);
  const int b_upper = bone(HumanBone::UpperChest), b_neck = bone(HumanBone::Neck), b_head = bone(HumanBone::Head);
  const float belt_y = hy + 0.035f * s;
  // Belly adds to the depth and also shifts the centre forwards, so most of the growth shows in
  // front. The last ring is the waist, which the shirt and belt reuse.
  const Ring lower[] = {
      {hy - 0.15f * s, 0.09f * w * shape.hips, 0.075f * w},
      {hy - 0.08f * s, hipw * 0.98f, 0.105f * w},
      {hy, hipw, 0.115f * w + belly * 0.3f, 0.0f, belly * 0.2f},
      {belt_y, hipw * 0.97f + belly * 0.4f, 0.112f * w + belly * 0.6f, 0.0f, belly * 0.3f},
  };
  // Starting from the trousers' last ring makes the two garments meet edge to edge with no cap
  // between. With s = w = 1, a full belly (0.035) moves the second ring's front from 0.105 to
  // 0.161 m but its back only to 0.119 m. The collar ring scales with s alone, matching the neck,
  // which does not widen with build.
  const Ring upper_rings[] = {
      lower[3],
      {sy + 0.02f * s, 0.148f * w + belly, 0.105f * w + belly, 0.0f, belly * 0.6f},
      {cy, 0.158f * w + belly * 0.6f, 0.112f * w + belly * 0.5f + bust * 0.5f, 0.0f, belly * 0.3f + bust * 0.4f},
      {uy - 0.01f * s, 0.18f * w, 0.122f * w + bust, 0.0f, bust * 0.9f},
      {uy + 0.09f * s, 0.205f * w, 0.118f * w + bust * 0.4f, 0.0f, bust * 0.3f},
      {ny - 0.03f * s, 0.195f * w, 0.1f * w},
      {ny + 0.015f * s, 0.08f * s, 0.066f * s},
  };
  // Listed upwards. Each spine joint is shared half and half, with a full-weight key above it, so
  // bending is spread over several centimetres instead of creasing at one height.
  const WeightRamp torso_ramp{{
      {sy - 0.06f * s, {{b_hips, 1}}},
      {sy, {{b_hips, 0.5f}, {b_spine, 0.5f}}},
      {sy + 0.06f * s, {{b_spine, 1}}},
      {cy, {{b_spine, 0.5f}, {b_chest, 0.5f}}},
      {cy + 0.07f * s, {{b_chest, 1}}},
      {uy, {{b_chest, 0.5f}, {b_upper, 0.5f}}},
      {uy + 0.06f * s, {{b_upper, 1}}},
      {ny, {{b_upper, 0.6f}, {b_neck, 0.4f}}},
  }};
  const int b_lsh = bone(HumanBone::LeftShoulder), b_rsh = bone(HumanBone::RightShoulder);
  const float shoulder_y = joint(HumanBone::LeftUpperArm).y;
  auto torso_weights = [=](const Vec3& p) {
    Influences in = torso_ramp.at(p.y);
    // The shoulder tops ride on the clavicles, so a raised arm lifts them.
    const float side = std::clamp((std::abs(p.x) - 0.08f * w) / (0.1f * w), 0.0f, 1.0f);
    // With s = w = 1 the ramp rises from 1.40 to 1.48 m. The widest corner at 1.42 m has side 1
    // and high 0.25, so f is 0.15; the one at 1.49 m reaches the full 0.6.
    const float high = std::clamp((p.y - (shoulder_y - 0.09f * s)) / (0.08f * s), 0.0f, 1.0f);
    const float f = side * high * 0.6f;
    if (f > 0.0f) {
      // The torso's share is scaled down by what the clavicle takes, which keeps the total at 1.
      for (auto& [b, wt] : in) wt *= 1.0f - f;
      in.push_back({p.x < 0 ? b_lsh : b_rsh, f});
    }
    return in;
  };
  {
    MeshBuilder b;
    b.paint(plain);
    loft(b, lower, 8, true, false);
    out.add(b, SkinRegion::Trousers, torso_weights);
  }
  {
    MeshBuilder b;
    b.paint(plain);
    loft(b, upper_rings, 8, false, true);
    out.add(b, SkinRegion::Shirt, torso_weights, PersonPart{}, 1.0f);
  }
  {
    // Belt and buckle, a little proud of the waist.
    MeshBuilder b;
    b.paint(plain);
    const Ring belt[] = {{belt_y - 0.03f * s, lower[3].rx * 1.04f, lower[3].rz * 1.06f, 0, lower[3].cz},
                         {belt_y + 0.015f * s, lower[3].rx * 1.05f, lower[3].rz * 1.07f, 0, lower[3].cz}};
    // Eight sides, as in the torso, so the facets lie parallel. With another count the waist's
    // corners could poke through a band only a few percent wider.
    loft(b, belt, 8, false, false);
    out.add(b, SkinRegion::Accent, torso_weights, PersonPart::Belt);
    // A builder of its own, because add() gives everything in one builder the same region and
    // part. Fixed paint is paired with SkinRegion::Fixed throughout, body paint with the other
    // regions.
    MeshBuilder buckle;
    buckle.paint(Paint::fixed({0.78f, 0.68f, 0.35f}));
    buckle.box({0, belt_y - 0.008f * s, lower[3].cz + lower[3].rz * 1.07f + 0.004f}, Vec3(0.05f, 0.035f, 0.012f) * s);
    out.add(buckle, SkinRegion::Fixed, torso_weights, PersonPart::Belt);
    MeshBuilder badge;
    badge.paint(Paint::fixed({0.85f, 0.74f, 0.3f}));
    // upper_rings[3] is the ring nearest the badge's height. Its front moves by 1.9 times bust (1
    // in depth, 0.9 in centre), and the badge moves with it.
    badge.box({-0.085f * w, uy + 0.01f * s, upper_rings[3].cz + upper_rings[3].rz - 0.004f},
              Vec3(0.035f, 0.042f, 0.014f) * s);
    out.add(badge, SkinRegion::Fixed, torso_weights, PersonPart::Badge);
  }

  // --- neck and head ---------------------------------------------------------
  const float head_y = joint(HumanBone::Head).y;
  {
    // The lower ring starts inside the collar, which reaches 0.015 m above the neck joint, so no
    // caps are needed. With two rings only the ramp's end keys apply: the bottom follows the neck
    // by 0.7 and the top follows the head fully.
    const Ring neck[] = {{ny - 0.02f * s, 0.056f * s, 0.052f * s}, {head_y + 0.04f * s, 0.05f * s, 0.048f * s, 0, -0.005f}};
    const WeightRamp ramp{{{ny, {{b_upper, 0.3f}, {b_neck, 0.7f}}},
                           {ny + 0.05f * s, {{b_neck, 1}}},
                           {head_y, {{b_neck, 0.5f}, {b_head, 0.5f}}},
                           {head_y + 0.03f * s, {{b_head, 1}}}}};
    MeshBuilder b;
    b.paint(plain);
    loft(b, neck, 6, false, false);
    out.add(b, SkinRegion::Skin, [&](const Vec3& p) { return ramp.at(p.y); });
  }
  const auto head = rigid(HumanBone::Head);
  const Vec3 hc(0, head_y + 0.1f * s, 0.012f * s);
  const Vec3 hr = Vec3(0.098f, 0.124f, 0.11f) * s;
  {
    MeshBuilder b;
    b.paint(plain).ellipsoid(hc, hr, 8, 6);
    b.paint(Paint::body({0.93f, 0.9f, 0.9f})).box(hc + Vec3(0, -0.012f, hr.z - 0.002f) * s, Vec3(0.026f, 0.042f, 0.036f) * s);
    b.paint(plain).box(hc + Vec3(-hr.x, -0.004f, -0.004f), Vec3(0.022f, 0.045f, 0.03f) * s);
    b.paint(plain).box(hc + Vec3(hr.x, -0.004f, -0.004f), Vec3(0.022f, 0.045f, 0.03f) * s);
    out.add(b, SkinRegion::Skin, head);
    MeshBuilder eyes;
    eyes.paint(Paint::fixed({0.06f, 0.05f, 0.05f}));
    for (float x : {-0.034f, 0.034f})
      eyes.box(hc + Vec3(x * s, 0.012f * s, hr.z - 0.012f * s), Vec3(0.022f, 0.016f, 0.014f) * s);
    out.add(eyes, SkinRegion::Fixed, head);
    MeshBuilder brows;
    // Brows sit in the hair region so they follow the hair colour, at 0.8 of its brightness. They
    // keep the default part tag and so belong to no single hair style.
    brows.paint(Paint::body({0.8f, 0.8f, 0.8f}));
    for (float x : {-0.036f, 0.036f})
      brows.box(hc + Vec3(x * s, 0.036f * s, hr.z - 0.016f * s), Vec3(0.03f, 0.008f, 0.014f) * s);
    out.add(brows, SkinRegion::Hair, head);
    MeshBuilder mouth;
    mouth.paint(Paint::fixed({0.5f, 0.25f, 0.22f}));
    mouth.box(hc + Vec3(0, -0.055f * s, hr.z - 0.022f * s), Vec3(0.034f, 0.01f, 0.012f) * s);
    out.add(mouth, SkinRegion::Fixed, head);
  }
  // Hair: a dome over the skull from the brows back, and what each style adds.
  auto hair_dome = [&](MeshBuilder& b) {
    // The cut at 0.22 rad puts the dome's floor 0.006 + 0.134 * sin(0.22), about 0.035 m, above
    // the head's centre, level with the brows at 0.036 m. Lowering it would cover the eyes.
    dome(b, hc + Vec3(0, 0.006f, -0.008f) * s, hr * Vec3(1.12f, 1.08f, 1.13f), 8, 4, 0.22f);
    // The dome ends at brow height all round, so the skull behind needs this block.
    b.box(hc + Vec3(0, -0.02f, -0.062f) * s, Vec3(0.17f, 0.1f, 0.09f) * s);  // the back of the head
  };
  {
    MeshBuilder b;
    b.paint(plain);
    hair_dome(b);
    // Each style carries its own copy of the dome, because a vertex holds just one part tag.
    out.add(b, SkinRegion::Hair, head, PersonPart::HairShort);
  }
  {
    MeshBuilder b;
    b.paint(plain);
    hair_dome(b);
    b.box(hc + Vec3(0, -0.09f, -0.075f) * s, Vec3(0.19f, 0.2f, 0.06f) * s);  // down to the shoulders
    for (float x : {-1.0f, 1.0f}) b.box(hc + Vec3(x * 0.088f, -0.05f, -0.02f) * s, Vec3(0.03f, 0.15f, 0.1f) * s);
    // Long hair is fully weighted to the head as well, so it turns stiffly with it and does not
    // bend at the neck.
    out.add(b, SkinRegion::Hair, head, PersonPart::HairLong);
  }
  {
    MeshBuilder b;
    b.paint(plain);
    hair_dome(b);
    b.ellipsoid(hc + Vec3(0, 0.085f, -0.1f) * s, Vec3(0.05f, 0.045f, 0.05f) * s, 6, 4);
    out.add(b, SkinRegion::Hair, head, PersonPart::HairBun);
  }
  {
    MeshBuilder b;
    b.paint(plain);
    b.cylinder(hc + Vec3(0, 0.045f, -0.005f) * s, {0, 1, 0}, 0.104f * s, 0.075f * s, 8);
    b.cone(hc + Vec3(0, 0.115f, -0.005f) * s, {0, 1, 0}, 0.104f * s, 0.112f * s, 0.025f * s, 8);
    // The peak uses body paint at 0.6, so it stays a darker shade of the accent colour shared by
    // cap and belt.
    b.paint(Paint::body({0.6f, 0.6f, 0.6f})).box(hc + Vec3(0, 0.05f, 0.125f) * s, Vec3(0.15f, 0.012f, 0.07f) * s);
    out.add(b, SkinRegion::Accent, head, PersonPart::Cap);
    MeshBuilder crest;
    crest.paint(Paint::fixed({0.85f, 0.74f, 0.3f}));
    crest.box(hc + Vec3(0, 0.09f, 0.106f) * s, Vec3(0.03f, 0.03f, 0.012f) * s);
    out.add(crest, SkinRegion::Fixed, head, PersonPart::Cap);
  }
  {
    MeshBuilder b;
    b.paint(plain);
    b.box(hc + Vec3(0, -0.07f, 0.05f) * s, Vec3(0.15f, 0.07f, 0.085f) * s);
    out.add(b, SkinRegion::Hair, head, PersonPart::Beard);
  }

  // --- arms ---------------------------------------------------------------------
  for (int side = 0; side < 2; ++side) {
    const bool left = side == 0;
    const HumanBone sh_r = left ? HumanBone::LeftShoulder : HumanBone::RightShoulder;
    const HumanBone ua_r = left ? HumanBone::LeftUpperArm : HumanBone::RightUpperArm;
    const HumanBone la_r = left ? HumanBone::LeftLowerArm : HumanBone::RightLowerArm;
    const HumanBone hd_r = left ? HumanBone::LeftHand : HumanBone::RightHand;
    const Vec3 js = joint(ua_r), je = joint(la_r), jw = joint(hd_r);
    const int b_sh = bone(sh_r), b_ua = bone(ua_r), b_la = bone(la_r), b_hd = bone(hd_r);
    const float x = js.x, ex = je.x, wx = jw.x;
    const float a = 0.062f * w;  // upper arm radius
    // Top to bottom, from just above the shoulder to just below the elbow. The first ring is drawn
    // slightly inwards to tuck into the torso.
    const Ring sleeve[] = {
        {js.y + 0.025f * s, a * 0.9f, a * 0.95f, x * 0.97f},
        {js.y - 0.02f * s, a * 1.05f, a * 1.05f, x},
        {js.y - 0.12f * s, a * 0.95f, a, x},
        {je.y + 0.06f * s, a * 0.8f, a * 0.84f, ex},
        {je.y - 0.01f * s, a * 0.78f, a * 0.8f, ex},
    };
    // Reuses the sleeve's last ring. Same positions and same ramp give the same weights, so the
    // seam stays closed when the elbow bends.
    const Ring forearm[] = {
        sleeve[4],
        {je.y - 0.07f * s, a * 0.8f, a * 0.82f, ex},
        {jw.y + 0.05f * s, a * 0.58f, a * 0.64f, wx},
        {jw.y - 0.005f * s, a * 0.5f, a * 0.6f, wx},
    };
    // Listed downwards. The sleeve's top ring, 0.025 m above the joint, falls halfway between the
    // first two keys: 0.425 clavicle and 0.575 upper arm. That shared weight keeps it near the
    // torso's shoulder, which also follows the clavicle.
    const WeightRamp ramp{{
        {js.y + 0.05f * s, {{b_sh, 0.55f}, {b_ua, 0.45f}}},
        {js.y, {{b_sh, 0.3f}, {b_ua, 0.7f}}},
        {js.y - 0.08f * s, {{b_ua, 1}}},
        {je.y + 0.06f * s, {{b_ua, 1}}},
        {je.y, {{b_ua, 0.5f}, {b_la, 0.5f}}},
        {je.y - 0.06f * s, {{b_la, 1}}},
        {jw.y + 0.05f * s, {{b_la, 1}}},
        {jw.y, {{b_la, 0.6f}, {b_hd, 0.4f}}},
    }};
    auto weights = [ramp](const Vec3& p) { return ramp.at(p.y); };
    {
      MeshBuilder b;
      b.paint(plain);
      loft(b, sleeve, 6, true, false);
      // The shoulder's cap, so a lifted arm shows no hole at the joint.
      b.ellipsoid(Vec3(x * 0.94f, js.y - 0.012f * s, -0.005f * s), Vec3(a * 1.02f, a * 1.0f, a * 1.05f), 6, 4);
      out.add(b, SkinRegion::Shirt, weights, PersonPart{}, 1.0f);
    }
    {
      MeshBuilder b;
      b.paint(plain);
      loft(b, forearm, 6, false, true);
      // The forearm has a region apart from the shirt and leaves texture at 0, so it can be
      // coloured separately and carries no cloth pattern.
      out.add(b, SkinRegion::Sleeve, weights);
    }
    {
      // Hand: palm, fingers bent a little forwards, thumb in front.
      const float in = left ? 1.0f : -1.0f;  // towards the body
      MeshBuilder b;
      b.paint(plain);
      b.box({wx, jw.y - 0.05f * s, 0.004f * s}, Vec3(0.034f * w, 0.085f * s, 0.08f * w));
      b.box({wx + in * 0.002f, jw.y - 0.115f * s, 0.012f * s}, Vec3(0.03f * w, 0.055f * s, 0.072f * w));
      b.box({wx + in * 0.012f * w, jw.y - 0.05f * s, 0.045f * w}, Vec3(0.022f * w, 0.055f * s, 0.024f * w));
      // The whole hand is stiff; the wrist's give lies in the forearm's last ring, weighted 0.6 to
      // the forearm and 0.4 to the hand.
      out.add(b, SkinRegion::Skin, [b_hd](const Vec3&) { return Influences{{b_hd, 1.0f}}; });
    }
  }

  // --- legs ---------------------------------------------------------------------
  for (int side = 0; side < 2; ++side) {
    const bool left = side == 0;
    const HumanBone ul_r = left ? HumanBone::LeftUpperLeg : HumanBone::RightUpperLeg;
    const HumanBone ll_r = left ? HumanBone::LeftLowerLeg : HumanBone::RightLowerLeg;
    const HumanBone ft_r = left ? HumanBone::LeftFoot : HumanBone::RightFoot;
    const HumanBone to_r = left ? HumanBone::LeftToes : HumanBone::RightToes;
    const Vec3 jh = joint(ul_r), jk = joint(ll_r), ja = joint(ft_r);
    const int b_ul = bone(ul_r), b_ll = bone(ll_r), b_ft = bone(ft_r), b_to = bone(to_r);
    // Only part of the hip width reaches the leg's thickness: hips of 1.3 move the joint out by
    // 30% but thicken the leg by 0.15 * 0.3 = 4.5%.
    const float r = 0.09f * w * (0.85f + 0.15f * shape.hips);
    const float x = jh.x;
    // The top ring is pulled towards the middle so that it hides inside the pelvis. Small z shifts
    // bring the knee forwards and the calf back.
    const Ring leg[] = {
        {jh.y + 0.03f * s, r * 0.92f, r * 0.92f, x * 0.8f},
        {jh.y - 0.04f * s, r * 1.02f, r, x},
        {jk.y + 0.18f * s, r * 0.82f, r * 0.84f, x},
        {jk.y + 0.05f * s, r * 0.66f, r * 0.7f, x, 0.005f},
        {jk.y - 0.03f * s, r * 0.64f, r * 0.68f, x, 0.004f},
        {jk.y - 0.13f * s, r * 0.66f, r * 0.72f, x, -0.008f},
        {ja.y + 0.1f * s, r * 0.48f, r * 0.5f, x},
        {ja.y + 0.02f * s, r * 0.46f, r * 0.5f, x},
    };
    // The rings 0.05 m above and 0.03 m below the knee share its bend: the upper one takes about
    // 0.19 of the shin's motion, the lower one about 0.69.
    const WeightRamp ramp{{
        {jh.y + 0.07f * s, {{b_hips, 0.7f}, {b_ul, 0.3f}}},
        {jh.y, {{b_hips, 0.3f}, {b_ul, 0.7f}}},
        {jh.y - 0.1f * s, {{b_ul, 1}}},
        {jk.y + 0.08f * s, {{b_ul, 1}}},
        {jk.y, {{b_ul, 0.5f}, {b_ll, 0.5f}}},
        {jk.y - 0.08f * s, {{b_ll, 1}}},
        {ja.y + 0.08f * s, {{b_ll, 1}}},
        {ja.y, {{b_ll, 0.5f}, {b_ft, 0.5f}}},
    }};
    {
      MeshBuilder b;
      b.paint(plain);
      // Both ends are closed because pelvis and shoe are separate shapes that share no ring with
      // the leg.
      loft(b, leg, 6, true, true);
      out.add(b, SkinRegion::Trousers, [ramp](const Vec3& p) { return ramp.at(p.y); });
    }
    {
      // Shoe: heel and instep on the foot, the toe cap on the toes; a darker sole.
      MeshBuilder b;
      b.paint(plain);
      // The shoe reaches z = 0.105 m and the toe cap starts at 0.10 m (s = 1). This small overlap
      // keeps the two stiff pieces joined in the rest pose; moving either one can open a gap.
      b.box({x, ja.y * 0.55f, 0.02f * s}, Vec3(0.1f * w, ja.y * 1.1f, 0.17f * s));
      b.paint(Paint::body({0.55f, 0.55f, 0.55f})).box({x, 0.008f * s, 0.02f * s}, Vec3(0.104f * w, 0.016f * s, 0.175f * s));
      out.add(b, SkinRegion::Shoes, [b_ft](const Vec3&) { return Influences{{b_ft, 1.0f}}; });
      MeshBuilder t;
      t.paint(plain);
      t.box({x, 0.036f * s, 0.14f * s}, Vec3(0.094f * w, 0.064f * s, 0.08f * s));
      t.paint(Paint::body({0.55f, 0.55f, 0.55f})).box({x, 0.008f * s, 0.14f * s}, Vec3(0.098f * w, 0.016f * s, 0.084f * s));
      out.add(t, SkinRegion::Shoes, [b_to](const Vec3&) { return Influences{{b_to, 1.0f}}; });
    }
  }
  // Bounds depend on the vertices, so this must follow the last add().
  mesh.computeBounds();
  return mesh;
}

}  // namespace engine
