/*
 * Writes roads, crossings, slabs, water, ramps and whole buildings as polygons into the
 * MeshBuilder the caller passes in. The drawing functions set a paint (colour and often an atlas
 * tile), then add geometry through the private helpers or the builder itself. The current paint is
 * state shared through the builder: wall and flat use whatever was set last, so paint must come
 * before geometry, and the caller finds it changed afterwards. Rect hands out corners in a fixed
 * order, on which the side bits and outward directions depend. Variation comes from hashing the
 * building's seed, so equal looks give equal geometry.
 */
#include "engine/render/content/city_kit.h"

#include <algorithm>
#include <cmath>

namespace engine::citykit {

using namespace city_atlas;

namespace {

// Scrambles the bits so that neighbouring inputs give unrelated results. Overflow in the
// multiplications wraps, as uint32_t defines, and 0 maps to 0.
uint32_t mix(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  return h ^ (h >> 16);
}
// Keeps the low 16 bits and divides by 65535, so the result lies in 0..1 with both ends possible.
// Callers vary the salt to draw several values from one seed.
float unit(uint32_t seed, uint32_t salt) { return float(mix(seed * 2654435761u + salt) & 0xffff) / 65535.0f; }

Color scaled(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
// Towards white by `k` (0..1).
Color pastel(const Color& c, float k) { return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a}; }

// A vertical wall from p0 to p1 between y0 and y1, facing `out`, uv in
// (u0..u1, v0..v1).
void wall(MeshBuilder& b, Vec2 p0, Vec2 p1, float y0, float y1, Vec2 out, Vec2 u, Vec2 v) {
  // A Vec2 holds world x and z, so its y goes into the third component here. u.x and v.x belong to
  // the bottom corner at p0.
  const Vec3 pts[4] = {at(p0, y0), at(p1, y0), at(p1, y1), at(p0, y1)};
  const Vec2 uvs[4] = {{u.x, v.x}, {u.y, v.x}, {u.y, v.y}, {u.x, v.y}};
  b.polygon(pts, Vec3(out.x, 0, out.y), uvs);
}

// A world-anchored flat polygon (uv = xz / repeat).
void flat(MeshBuilder& b, const Vec2* corners, int n, float y, float repeat, const Vec3& facing = {0, 1, 0}) {
  // n must be at most 8: the buffers hold 8 points, but the spans below pass on n. With a repeat
  // of 6, a corner at x = 12 gets u = 2 wherever the piece starts, which is what makes neighbours
  // line up.
  Vec3 pts[8];
  Vec2 uvs[8];
  for (int i = 0; i < n && i < 8; ++i) {
    pts[i] = at(corners[i], y);
    uvs[i] = corners[i] / repeat;
  }
  b.polygon(std::span<const Vec3>(pts, size_t(n)), facing, std::span<const Vec2>(uvs, size_t(n)));
}

// A box with its base on a rect (oriented), plain-tiled.
void orientedBox(MeshBuilder& b, const Rect& r, float y0, float y1) {
  Vec2 c[4];
  for (int i = 0; i < 4; ++i) c[i] = r.corner(i);
  for (int i = 0; i < 4; ++i) {
    const Vec2 a = c[i], d = c[(i + 1) % 4];
    // The vector from the centre to the middle of a side points straight out of a rect, so it
    // serves as the facing. No bottom face is added and no paint is set, so the caller paints
    // first and rests the box on something.
    const Vec2 mid = (a + d) * 0.5f;
    wall(b, a, d, y0, y1, mid - r.center, {0, 1}, {0, 1});
  }
  flat(b, c, 4, y1, 4.0f);
}

}  // namespace

// At yaw 90 this is (0, -1) and axisZ is (1, 0); the two stay perpendicular unit vectors at every
// yaw.
Vec2 Rect::axisX() const {
  const float a = glm::radians(yaw);
  return {std::cos(a), -std::sin(a)};
}
Vec2 Rect::axisZ() const {
  const float a = glm::radians(yaw);
  return {std::sin(a), std::cos(a)};
}
Vec2 Rect::corner(int i) const {
  static constexpr float sx[4] = {-1, 1, 1, -1}, sz[4] = {-1, -1, 1, 1};
  // i & 3 wraps the index, so corner(4) is corner(0). Loops over the sides rely on that when they
  // ask for corner(i + 1).
  return center + axisX() * (half.x * sx[i & 3]) + axisZ() * (half.y * sz[i & 3]);
}

void groundRect(MeshBuilder& b, const Rect& r, float y, int tile, const Color& color, float repeat) {
  b.paint(Paint::tiled(color, tile));
  Vec2 c[4];
  for (int i = 0; i < 4; ++i) c[i] = r.corner(i);
  flat(b, c, 4, y, repeat);
}

void slab(MeshBuilder& b, const Rect& r, float y0, float y1, int top_tile, const Color& top, int side_tile,
          const Color& side, float repeat) {
  // groundRect sets its own paint, so the side paint has to be set after this call. The slab gets
  // no underside.
  groundRect(b, r, y1, top_tile, top, repeat);
  b.paint(Paint::tiled(side, side_tile));
  for (int i = 0; i < 4; ++i) {
    const Vec2 a = r.corner(i), d = r.corner(i + 1);
    const float len = glm::length(d - a);
    wall(b, a, d, y0, y1, (a + d) * 0.5f - r.center, {0, len / repeat}, {0, (y1 - y0) / repeat});
  }
}

void paintLine(MeshBuilder& b, Vec2 a, Vec2 c, float width, float y, const Color& color, float dash, float gap) {
  const float len = glm::length(c - a);
  // Keeps the division by len below from seeing zero.
  if (len < 1e-3f) return;
  const Vec2 dir = (c - a) / len;
  const Vec2 side(-dir.y * width * 0.5f, dir.x * width * 0.5f);
  b.paint(Paint::fixed(color));
  auto piece = [&](float s0, float s1) {
    const Vec2 p0 = a + dir * s0, p1 = a + dir * s1;
    const Vec2 q[4] = {p0 - side, p1 - side, p1 + side, p0 + side};
    flat(b, q, 4, y, 1.0f);
  };
  if (dash <= 0.0f) {
    piece(0.0f, len);
    return;
  }
  // Dashes centred on the stretch so both ends look alike.
  const float period = dash + std::max(gap, 0.1f);
  // The last dash needs no gap after it, so n dashes take n * period - gap, and gap is added to
  // len before dividing. For 20 m with dash 3 and gap 6: n = int(26 / 9) = 2, start = (20 - 12) /
  // 2 = 4, and the dashes cover 4..7 and 13..16.
  const int n = std::max(1, int((len + gap) / period));
  const float start = (len - (n * period - gap)) * 0.5f;
  for (int i = 0; i < n; ++i) piece(start + i * period, std::min(len, start + i * period + dash));
}

void zebra(MeshBuilder& b, Vec2 from, Vec2 to, float depth, float y) {
  const float len = glm::length(to - from);
  if (len < 0.5f) return;
  const Vec2 dir = (to - from) / len;
  const Vec2 along(-dir.y, dir.x);  // along the road
  const float bar = 0.55f, gap = 0.55f;
  // Fits as many bars as leave a small margin at the kerbs. For 7 m: int(6.4 / 1.1) + 1 = 6 bars
  // covering 6.05 m, so start is 0.475 m.
  const int n = int((len - 0.6f) / (bar + gap)) + 1;
  const float start = (len - (n * (bar + gap) - gap)) * 0.5f;
  b.paint(Paint::fixed({0.93f, 0.93f, 0.9f}));
  for (int i = 0; i < n; ++i) {
    const Vec2 p0 = from + dir * (start + i * (bar + gap)), p1 = p0 + dir * bar;
    const Vec2 q[4] = {p0 - along * (depth * 0.5f), p1 - along * (depth * 0.5f), p1 + along * (depth * 0.5f),
                       p0 + along * (depth * 0.5f)};
    flat(b, q, 4, y, 1.0f);
  }
}

void road(MeshBuilder& b, Vec2 a, Vec2 c, const RoadLook& look) {
  const float len = glm::length(c - a);
  if (len < 0.1f) return;
  const Vec2 dir = (c - a) / len;
  const Vec2 side(dir.y, -dir.x);  // to the right of a -> c
  const float hw = look.width * 0.5f;
  b.paint(Paint::tiled({0.78f, 0.78f, 0.8f}, kAsphalt));
  const Vec2 q[4] = {a - side * hw, c - side * hw, c + side * hw, a + side * hw};
  flat(b, q, 4, 0.0f, kGroundRepeat);

  const float y = kMarkingLift;
  const Color white{0.92f, 0.92f, 0.9f}, yellow{0.95f, 0.76f, 0.2f};
  // At least one lane, so lane_w never divides by zero. A single lane gets no divider, because the
  // loop below starts at 1.
  const int lanes = std::max(1, look.lanes_forward + look.lanes_backward);
  const float lane_w = (look.width - 1.0f) / float(lanes);  // 0.5 m gutters
  if (look.edge_lines) {
    paintLine(b, a + side * (hw - 0.45f), c + side * (hw - 0.45f), 0.14f, y, white);
    paintLine(b, a - side * (hw - 0.45f), c - side * (hw - 0.45f), 0.14f, y, white);
  }
  // Lanes from the right edge: forward lanes first, then the centre line.
  const float right = hw - 0.5f;
  for (int i = 1; i < lanes; ++i) {
    const float off = right - lane_w * float(i);
    const Vec2 o = side * off;
    // The divider between directions follows the lane counts, not the middle of the road. With
    // width 11.5, two lanes forward and one back, lanes are 3.5 m wide, so i = 1 is white at 1.75
    // and i = 2 is yellow at -1.75. With no backward lanes every divider is white.
    if (i == look.lanes_forward && look.lanes_backward > 0) {
      if (look.median) {
        paintLine(b, a + o + side * 0.12f, c + o + side * 0.12f, 0.12f, y, yellow);
        paintLine(b, a + o - side * 0.12f, c + o - side * 0.12f, 0.12f, y, yellow);
      } else {
        paintLine(b, a + o, c + o, 0.13f, y, yellow, 3.0f, 3.0f);
      }
    } else {
      paintLine(b, a + o, c + o, 0.12f, y, white, 3.0f, 6.0f);
    }
  }
}

void building(MeshBuilder& b, const BuildingLook& L) {
  const Rect& r = L.footprint;
  Vec2 c[4];
  for (int i = 0; i < 4; ++i) c[i] = r.corner(i);
  const float shop_h = kShopHeight;
  const bool any_shop = L.shop_sides != 0;
  // Whole floors above the ground floor, then a band to the roof line.
  const float base = any_shop ? shop_h : 0.0f;
  // Counts the floors that fit under a band of at least 0.4 m. Height 12 without shops gives
  // int(11.6 / 3.2) = 3 floors and a 2.4 m band; with shops it gives int(7.1 / 3.2) = 2.
  const int floors = std::max(1, int((L.height - base - 0.4f) / kFloorHeight));
  const float top_windows = base + floors * kFloorHeight;
  // The minimum of one floor can push the roof above the requested height: height 5 with shops
  // gives windows up to 7.7 m and a top at 8.1 m.
  const float top = std::max(L.height, top_windows + 0.4f);

  for (int i = 0; i < 4; ++i) {
    const Vec2 p0 = c[i], p1 = c[(i + 1) % 4];
    const float len = glm::length(p1 - p0);
    if (len < 0.5f) continue;
    const Vec2 dir = (p1 - p0) / len;
    const Vec2 out(dir.y, -dir.x);  // with the corners in that order, outward is (dir.z, -dir.x)
    const bool shop = (L.shop_sides >> i) & 1;
    // Windows 3 m apart, a whole number of them on this side.
    const float windows = std::max(1.0f, std::round(len / 3.0f));
    // One tile holds four windows, hence the division. A 20 m side rounds to 7 windows, so u runs
    // to 1.75 and no window is cut at a corner.
    const Vec2 u(0.0f, windows / 4.0f);
    if (shop) {
      const float shops = std::max(1.0f, std::round(len / kShopWidth));
      b.paint(Paint::tiled(pastel(L.shop, 0.45f), kShopFront));
      wall(b, p0, p1, 0.0f, shop_h, out, {0.0f, shops}, {0.0f, 1.0f});
      // Each shop: an awning over its window and a lit sign on the band.
      const float w = len / shops;
      for (int s = 0; s < int(shops); ++s) {
        // Seeds each shop by side and position, so its colour and sign stay the same on every
        // build. The step of 7 keeps sides apart for up to seven shops each; an eighth shares its
        // value with the next side's first.
        const uint32_t h = mix(L.seed * 31u + uint32_t(i * 7 + s));
        const Color tones[5] = {L.shop, {0.80f, 0.22f, 0.18f}, {0.16f, 0.45f, 0.32f},
                                {0.18f, 0.32f, 0.62f}, {0.92f, 0.62f, 0.12f}};
        const Color awning = tones[h % 5];
        const Vec2 s0 = p0 + dir * (w * (s + 0.05f)), s1 = p0 + dir * (w * (s + 0.68f));
        const float y_wall = 3.35f, y_edge = 2.75f, reach = 1.3f;
        b.paint(Paint::tiled(awning, kAwning));
        const Vec3 aw[4] = {at(s0, y_wall), at(s1, y_wall), at(s1 + out * reach, y_edge), at(s0 + out * reach, y_edge)};
        const float stripes = glm::length(s1 - s0) / 1.0f;
        const Vec2 auv[4] = {{0, 0}, {stripes, 0}, {stripes, 1}, {0, 1}};
        // The awning drops 0.6 m over a reach of 1.3 m, so its normal points about two parts up
        // for one part out.
        b.polygon(aw, Vec3(out.x, 2.0f, out.y), auv);
        b.polygon(aw, -Vec3(out.x, 2.0f, out.y), auv);  // seen from below too
        wall(b, s0 + out * reach, s1 + out * reach, y_edge - 0.3f, y_edge, out, {0, stripes}, {0, 0.3f});
        // Sign: a panel proud of the band, as wide as the window.
        if (h & 8) {
          // One bit of the same hash decides, so only some shops get a sign. The panel spans 3.72
          // to 4.32 m, between the top of the awning at 3.35 and the cornice at 4.35.
          b.paint(Paint::tiled(pastel(awning, 0.5f), kSign));
          const Vec2 g0 = p0 + dir * (w * (s + 0.1f)) + out * 0.12f, g1 = p0 + dir * (w * (s + 0.62f)) + out * 0.12f;
          wall(b, g0, g1, 3.72f, 4.32f, out, {0, 1}, {0, 1});
        }
      }
      // Cornice between the shops and the floors above.
      b.paint(Paint::tiled(L.trim, kPlain));
      // Lengthening by the same 0.2 m as the overhang makes the cornices of two adjoining shop
      // sides meet exactly at the corner.
      const Vec2 k0 = p0 + out * 0.2f - dir * 0.2f, k1 = p1 + out * 0.2f + dir * 0.2f;
      wall(b, k0, k1, shop_h - 0.15f, shop_h + 0.2f, out, {0, 1}, {0, 1});
      const Vec3 lid[4] = {at(p0, shop_h + 0.2f), at(p1, shop_h + 0.2f), at(k1, shop_h + 0.2f), at(k0, shop_h + 0.2f)};
      b.polygon(lid, {0, 1, 0});
      const Vec3 under[4] = {at(p0, shop_h - 0.15f), at(p1, shop_h - 0.15f), at(k1, shop_h - 0.15f), at(k0, shop_h - 0.15f)};
      b.polygon(under, {0, -1, 0});
      b.paint(Paint::tiled(L.wall, L.facade));
      wall(b, p0, p1, shop_h, top_windows, out, u, {0.0f, floors / 3.0f});
    } else {
      // When other sides have shops, v starts below zero so that v = 0 falls at 4.5 m. Floors then
      // line up around the corners with those above the shops.
      b.paint(Paint::tiled(L.wall, L.facade));
      // Without shops the floors start at the ground (a plinth band first).
      wall(b, p0, p1, 0.0f, top_windows, out, u, {-base / kFacadeHeight, floors / 3.0f});
      if (base > 0.0f) {
        // The ground-floor band of a shop building's plain sides: no
        // windows drawn half-cut at the cornice line.
      }
    }
    // The band from the last floor to the roof line.
    b.paint(Paint::tiled(scaled(L.wall, 0.92f), kPlain));
    wall(b, p0, p1, top_windows, top, out, {0, 1}, {0, 1});
  }

  if (L.roof == Roof::Pitched) {
    // A gable along the longer axis, with 0.4 m eaves.
    const bool along_x = r.half.x >= r.half.y;
    // From here ax follows the ridge and az the slope, so the rest works for either orientation of
    // the footprint.
    const Vec2 ax = along_x ? r.axisX() : r.axisZ(), az = along_x ? r.axisZ() : r.axisX();
    const float hl = (along_x ? r.half.x : r.half.y) + 0.3f, hs = (along_x ? r.half.y : r.half.x) + 0.4f;
    // Half sizes of 8 and 5 m give hs = 5.4 and 0.75 * 5.4 = 4.05, capped to a rise of 4 m.
    const float rise = std::min(hs * 0.75f, 4.0f);
    const Vec2 ridge0 = r.center - ax * hl, ridge1 = r.center + ax * hl;
    b.paint(Paint::tiled(L.roof_color, kRoof));
    for (float s : {-1.0f, 1.0f}) {
      const Vec3 pts[4] = {at(ridge0 + az * (hs * s), top - 0.2f), at(ridge1 + az * (hs * s), top - 0.2f),
                           at(ridge1, top + rise), at(ridge0, top + rise)};
      const Vec2 uvs[4] = {{0, 0}, {hl / 3.0f, 0}, {hl / 3.0f, hs / 3.0f}, {0, hs / 3.0f}};
      b.polygon(pts, Vec3(az.x * s, 1.0f, az.y * s), uvs);
      b.polygon(pts, -Vec3(az.x * s, 1.0f, az.y * s), uvs);  // eaves from below
    }
    b.paint(Paint::tiled(scaled(L.wall, 0.95f), kPlain));
    for (float e : {-1.0f, 1.0f}) {
      const Vec2 m = r.center + ax * ((hl - 0.3f) * e);
      // Taking off the 0.3 and 0.4 m overhangs puts the gable back in the wall plane. Its tip is
      // lowered in proportion, here 4 * 5 / 5.4 = 3.7 m, so that it stays below the ridge.
      const Vec3 tri[3] = {at(m + az * (hs - 0.4f), top), at(m - az * (hs - 0.4f), top), at(m, top + rise * (hs - 0.4f) / hs)};
      b.polygon(tri, Vec3(ax.x * e, 0, ax.y * e));
    }
    return;
  }

  // Flat roof inside a parapet, with a few boxes on it.
  b.paint(Paint::tiled(L.roof_color, kRoof));
  // The roof lies 5 cm below top, and the parapet's inner faces start at that same height, so no
  // gap opens along the edge.
  flat(b, c, 4, top - 0.05f, kGroundRepeat);
  b.paint(Paint::tiled(L.trim, kPlain));
  const float t = 0.3f, ph = 0.7f;
  for (int i = 0; i < 4; ++i) {
    const Vec2 p0 = c[i], p1 = c[(i + 1) % 4];
    const float len = glm::length(p1 - p0);
    // Unlike the wall loop, this one does not skip short sides, so the length is kept above zero
    // for the division.
    const Vec2 dir = (p1 - p0) / std::max(len, 1e-3f);
    const Vec2 out(dir.y, -dir.x);
    // Outside face flush with the wall, top, inside face.
    wall(b, p0, p1, top, top + ph, out, {0, 1}, {0, 1});
    // Moving in by t along both directions gives adjoining sides the same inner corner, so their
    // caps meet in a mitre.
    const Vec2 i0 = p0 - out * t + dir * t, i1 = p1 - out * t - dir * t;
    wall(b, i1, i0, top - 0.05f, top + ph, -out, {0, 1}, {0, 1});
    const Vec3 cap[4] = {at(p0, top + ph), at(p1, top + ph), at(i1, top + ph), at(i0, top + ph)};
    b.polygon(cap, {0, 1, 0});
  }
  const int boxes = 1 + int(mix(L.seed) % 3);
  for (int k = 0; k < boxes; ++k) {
    // The salts are spaced by 10 while k stays below 3, so no two properties of the boxes draw the
    // same value. fx and fz lie in -0.6..0.6.
    const float fx = unit(L.seed, 10 + k) * 1.2f - 0.6f, fz = unit(L.seed, 20 + k) * 1.2f - 0.6f;
    Rect box;
    box.yaw = r.yaw;
    box.half = {0.8f + unit(L.seed, 30 + k) * 1.6f, 0.8f + unit(L.seed, 40 + k) * 1.2f};
    box.half = glm::min(box.half, r.half * 0.35f);
    // The free space is measured after taking off the box's half size and the parapet. With half.x
    // 10 and a box half of 2.4, the centre moves at most 0.6 * 7.3 = 4.38 m, so the box ends at
    // 6.78, well inside 9.7. Boxes may overlap one another.
    box.center = r.center + r.axisX() * (fx * (r.half.x - box.half.x - t)) + r.axisZ() * (fz * (r.half.y - box.half.y - t));
    const float bh = k == 0 && r.half.x > 6.0f ? 2.6f : 0.9f + unit(L.seed, 50 + k) * 0.9f;
    b.paint(Paint::tiled(k == 0 ? scaled(L.trim, 0.9f) : Color{0.68f, 0.7f, 0.72f}, kPlain));
    orientedBox(b, box, top - 0.05f, top + bh);
  }
  // The pitched branch has already returned, so a tank appears only on flat brick roofs, and only
  // when the hash is odd.
  if (L.facade == kBrick && (mix(L.seed + 5) & 1)) {
    // A water tank on legs, the old-town skyline.
    const Vec2 p = r.center + r.axisX() * (r.half.x * 0.4f) - r.axisZ() * (r.half.y * 0.3f);
    b.paint(Paint::fixed({0.36f, 0.27f, 0.2f}));
    b.cylinder(at(p, top + 1.6f), {0, 1, 0}, 1.3f, 2.2f, 8);
    b.cone(at(p, top + 3.8f), {0, 1, 0}, 1.4f, 0.0f, 0.9f, 8, false);
    b.paint(Paint::fixed({0.25f, 0.25f, 0.27f}));
    for (int leg = 0; leg < 4; ++leg) {
      // Bit 0 of leg picks the x sign and bit 1 the z sign. The offsets follow the world axes, not
      // the yaw, and lie 1.13 m from the centre, under the tank's 1.3 m radius.
      const Vec2 o = Vec2(leg & 1 ? 0.8f : -0.8f, leg & 2 ? 0.8f : -0.8f);
      b.box(at(p + o, top + 0.8f), {0.15f, 1.6f, 0.15f});
    }
  }
}

void water(MeshBuilder& b, const Rect& r, float y, float y_quay, uint32_t walls) {
  groundRect(b, r, y, kWater, {0.36f, 0.55f, 0.66f}, 9.0f);
  b.paint(Paint::tiled({0.62f, 0.6f, 0.56f}, kConcrete));
  for (int i = 0; i < 4; ++i) {
    // Only the sides whose bit is set get a wall, so water can continue into a neighbouring rect
    // without one in between.
    if (!((walls >> i) & 1)) continue;
    const Vec2 p0 = r.corner(i), p1 = r.corner(i + 1);
    // The wall starts 0.5 m under the surface, so no gap shows at the waterline.
    const float len = glm::length(p1 - p0);
    // Faces the water (inward).
    wall(b, p0, p1, y - 0.5f, y_quay, r.center - (p0 + p1) * 0.5f, {0, len / 4.0f}, {0, (y_quay - y) / 4.0f});
  }
}

void ramp(MeshBuilder& b, const Rect& r, float height, const Color& color) {
  const Vec2 c[4] = {r.corner(0), r.corner(1), r.corner(2), r.corner(3)};
  b.paint(Paint::tiled(color, kConcrete));
  const Vec3 slope[4] = {at(c[0], 0.0f), at(c[1], 0.0f), at(c[2], height), at(c[3], height)};
  const float len = r.half.y * 2.0f, w = r.half.x * 2.0f;
  const Vec2 uvs[4] = {{0, 0}, {w / 3, 0}, {w / 3, len / 3}, {0, len / 3}};
  const Vec2 up = r.axisZ();
  // A slope that climbs height over len has a normal of len upwards and height back against the
  // climb. With len 6 and height 1.5 that is 6 up and 1.5 towards the low edge.
  b.polygon(slope, Vec3(-up.x * height, len, -up.y * height), uvs);
  const Vec3 back[4] = {at(c[2], 0.0f), at(c[3], 0.0f), at(c[3], height), at(c[2], height)};
  b.polygon(back, Vec3(up.x, 0, up.y));
  b.paint(Paint::tiled({0.95f, 0.75f, 0.15f}, kPlain));
  for (int s : {0, 1}) {
    // s = 0 takes corners 0 and 3 (the -x side), s = 1 corners 1 and 2. Both go from the low end
    // to the high end, so the third point stands above e1.
    const Vec2 e0 = c[s == 0 ? 0 : 1], e1 = c[s == 0 ? 3 : 2];
    const Vec3 tri[3] = {at(e0, 0.0f), at(e1, 0.0f), at(e1, height)};
    const Vec2 out = s == 0 ? -r.axisX() : r.axisX();
    b.polygon(tri, Vec3(out.x, 0, out.y));
  }
}

}  // namespace engine::citykit
