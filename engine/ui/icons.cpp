/*
 * Each icon is a function from a point to a signed distance, built from a few primitives joined by
 * unite (min) and cut or intersect (max). These functions keep no state; a constant table pairs
 * them with names. A lookup scans the table, then the function is either evaluated at one point or
 * sampled over a texel grid to make a bitmap. Order matters where parts overlap: a cut removes
 * only what was united before it, so a part that must survive is added afterwards. Subtracting a
 * constant from a distance grows the shape by that much and rounds its outer corners.
 */
#include "engine/ui/icons.h"

#include <array>
#include <cmath>

#include "engine/ui/sdf_shapes.h"

namespace engine::ui {
namespace {

using namespace sdf;
constexpr float kPi = 3.14159265f;

// Two strokes share the tip at (-0.36, 0); their round ends make the joint smooth. The other
// arrows are this shape mirrored or turned, so a change here alters all four.
float chevron(Vec2 p) {  // pointing left
  return unite(segment(p, {0.3f, 0.72f}, {-0.36f, 0.0f}, 0.17f),
               segment(p, {-0.36f, 0.0f}, {0.3f, -0.72f}, 0.17f));
}
float arrowLeft(Vec2 p) { return chevron(p); }
float arrowRight(Vec2 p) { return chevron({-p.x, p.y}); }
// A positive angle turns the shape counter-clockwise, so -90 degrees brings the left tip to the
// top: the point (0, 1) is looked up at (-1, 0).
float arrowUp(Vec2 p) { return chevron(rotate(p, -kPi / 2)); }
float arrowDown(Vec2 p) { return chevron(rotate(p, kPi / 2)); }

float play(Vec2 p) {
  // The subtraction moves the left edge from -0.45 to -0.52 and the tip from 0.75 to 0.82, so the
  // drawn triangle is larger than its vertices.
  return polygon(p, {{-0.45f, 0.72f}, {-0.45f, -0.72f}, {0.75f, 0.0f}}) - 0.07f;
}

float pause(Vec2 p) {
  return unite(box(p, {-0.34f, 0.0f}, {0.17f, 0.72f}, 0.07f),
               box(p, {0.34f, 0.0f}, {0.17f, 0.72f}, 0.07f));
}

float settings(Vec2 p) {  // a gear of eight teeth
  float d = circle(p, {0, 0}, 0.6f);
  // The tooth is defined at the top, from y 0.54 to 0.94, so its foot overlaps the 0.6 disc. Each
  // pass turns it another 45 degrees clockwise.
  for (int k = 0; k < 8; ++k)
    d = unite(d, box(rotate(p, -float(k) * kPi / 4), {0.0f, 0.74f}, {0.15f, 0.2f}, 0.05f));
  return cut(d, circle(p, {0, 0}, 0.26f));
}

float closeX(Vec2 p) {
  return unite(segment(p, {-0.6f, -0.6f}, {0.6f, 0.6f}, 0.15f),
               segment(p, {-0.6f, 0.6f}, {0.6f, -0.6f}, 0.15f));
}

float lock(Vec2 p) {
  const float body = box(p, {0.0f, -0.32f}, {0.62f, 0.48f}, 0.12f);
  // 0.22 - p.y is negative above y = 0.22, so the intersection keeps only the upper half of the
  // ring.
  const float arc = intersect(ring(p, {0.0f, 0.22f}, 0.38f, 0.17f), 0.22f - p.y);
  // The stroke radius 0.085 is half the ring's thickness, so the legs continue the arc at the same
  // width. They end at -0.1, below the body's top edge at 0.16, and so run into it.
  const float legs = unite(segment(p, {-0.38f, 0.22f}, {-0.38f, -0.1f}, 0.085f),
                           segment(p, {0.38f, 0.22f}, {0.38f, -0.1f}, 0.085f));
  const float keyhole =
      unite(circle(p, {0.0f, -0.22f}, 0.13f), box(p, {0.0f, -0.44f}, {0.05f, 0.17f}));
  return unite(cut(body, keyhole), unite(arc, legs));
}

float check(Vec2 p) {
  return unite(segment(p, {-0.66f, 0.02f}, {-0.22f, -0.44f}, 0.15f),
               segment(p, {-0.22f, -0.44f}, {0.68f, 0.56f}, 0.15f));
}

float music(Vec2 p) {  // two beamed eighth notes
  const Vec2 q{p.x, p.y};
  // A corner radius equal to the half height, 0.18, turns each box into a tilted capsule. The
  // second note is the first shifted by (0.94, 0.14), stem included; move both parts together.
  float heads = unite(box(rotate(q - Vec2{-0.46f, -0.56f}, 0.35f), {0, 0}, {0.25f, 0.18f}, 0.18f),
                      box(rotate(q - Vec2{0.48f, -0.42f}, 0.35f), {0, 0}, {0.25f, 0.18f}, 0.18f));
  float stems = unite(segment(p, {-0.25f, -0.5f}, {-0.25f, 0.6f}, 0.065f),
                      segment(p, {0.69f, -0.36f}, {0.69f, 0.74f}, 0.065f));
  float beam = polygon(p, {{-0.31f, 0.44f}, {0.75f, 0.6f}, {0.75f, 0.86f}, {-0.31f, 0.7f}});
  return unite(heads, unite(stems, beam));
}

float sun(Vec2 p) {
  float d = circle(p, {0, 0}, 0.38f);
  for (int k = 0; k < 8; ++k) {
    // Sine for x and cosine for y put the first ray at the top and go clockwise. Rays reach
    // inwards to 0.6 - 0.085 = 0.515, which leaves a clear band around the 0.38 disc.
    const float a = float(k) * kPi / 4;
    const Vec2 dir{std::sin(a), std::cos(a)};
    d = unite(d, segment(p, dir * 0.6f, dir * 0.86f, 0.085f));
  }
  return d;
}

// The disc cut away lies up and to the right, leaving a crescent open on that side.
float moon(Vec2 p) { return cut(circle(p, {-0.05f, 0.0f}, 0.74f), circle(p, {0.36f, 0.3f}, 0.6f)); }

float video(Vec2 p) {  // a camera: body and lens
  const float body = box(p, {-0.2f, 0.0f}, {0.56f, 0.42f}, 0.12f);
  // Growing by 0.04 moves the tip from x = 0.4 to 0.36, exactly the body's right edge (-0.2 +
  // 0.56), so the two parts just touch.
  const float lens = polygon(p, {{0.4f, 0.0f}, {0.9f, 0.4f}, {0.9f, -0.4f}}) - 0.04f;
  return unite(body, lens);
}

float star(Vec2 p) {
  constexpr float kOuter = 0.92f, kInner = 0.38f;
  // Vertices lie 36 degrees apart, even ones on the outer radius and odd ones on the inner. The
  // 0.06 shift balances the height: unshifted, the top point is at 0.92 but the lowest ones only
  // at about -0.74.
  auto v = [](int i) {
    const float a = float(i) * kPi / 5;
    const float r = (i % 2 == 0) ? kOuter : kInner;
    return Vec2{r * std::sin(a), r * std::cos(a) - 0.06f};
  };
  return polygon(p, {v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9)}) - 0.03f;
}

float car(Vec2 p) {  // side view
  float body = box(p, {0.0f, -0.1f}, {0.92f, 0.24f}, 0.12f);
  body = unite(body, polygon(p, {{-0.56f, 0.1f}, {-0.3f, 0.52f}, {0.34f, 0.52f}, {0.62f, 0.1f}}));
  body = cut(body, polygon(p, {{-0.42f, 0.17f}, {-0.24f, 0.42f}, {-0.04f, 0.42f}, {-0.04f, 0.17f}}));
  body = cut(body, polygon(p, {{0.05f, 0.17f}, {0.05f, 0.42f}, {0.29f, 0.42f}, {0.48f, 0.17f}}));
  // The arches share the wheels' centres but are 0.08 larger in radius. The wheels are united
  // after these cuts; added earlier, they would be cut away and no gap would show.
  body = cut(body, circle(p, {-0.5f, -0.36f}, 0.3f));
  body = cut(body, circle(p, {0.5f, -0.36f}, 0.3f));
  const float wheels = unite(circle(p, {-0.5f, -0.36f}, 0.22f), circle(p, {0.5f, -0.36f}, 0.22f));
  return unite(body, wheels);
}

float steering(Vec2 p) {
  float d = ring(p, {0, 0}, 0.74f, 0.17f);
  d = unite(d, circle(p, {0, 0}, 0.2f));
  d = unite(d, segment(p, {-0.72f, 0.06f}, {0.72f, 0.06f}, 0.085f));
  return unite(d, segment(p, {0.0f, 0.0f}, {0.0f, -0.72f}, 0.085f));
}

float accelerator(Vec2 p) {  // tall pedal with grip grooves
  float d = box(p, {0, 0}, {0.36f, 0.86f}, 0.16f);
  // Grooves reach 0.22 to each side and the pedal 0.36, so they stay enclosed and never split it.
  for (float y : {-0.45f, -0.15f, 0.15f, 0.45f}) d = cut(d, box(p, {0.0f, y}, {0.22f, 0.045f}));
  return d;
}

float brake(Vec2 p) {  // wide pedal with grip grooves
  float d = box(p, {0, 0}, {0.8f, 0.5f}, 0.16f);
  for (float y : {-0.22f, 0.0f, 0.22f}) d = cut(d, box(p, {0.0f, y}, {0.6f, 0.045f}));
  return d;
}

float fist(Vec2 p) {
  float d = box(p, {0.05f, -0.28f}, {0.56f, 0.4f}, 0.22f);
  // Fingers are 0.24 wide at a spacing of 0.28, which leaves slits of 0.04. Their lower ends at
  // 0.08 overlap the palm, whose top is at 0.12.
  for (int i = 0; i < 4; ++i)
    d = unite(d, box(p, {-0.4f + float(i) * 0.28f, 0.3f}, {0.12f, 0.22f}, 0.115f));
  const float thumb = box(p, {-0.18f, -0.1f}, {0.4f, 0.1f}, 0.1f);
  d = cut(d, thumb - 0.05f);  // a gap around the thumb shows its outline
  // The thumb has to come back after the cut, which removed its own area as well as the gap.
  return unite(d, thumb);
}

float gun(Vec2 p) {  // pistol, muzzle to the right
  const float slide = box(p, {0.12f, 0.34f}, {0.74f, 0.16f}, 0.04f);
  const float grip =
      polygon(p, {{-0.62f, 0.22f}, {-0.2f, 0.22f}, {-0.34f, -0.8f}, {-0.74f, -0.8f}}) - 0.03f;
  // p.y - 0.16 is negative below y = 0.16, so only the lower part of the ring remains.
  const float guard = intersect(ring(p, {0.02f, 0.06f}, 0.2f, 0.08f), p.y - 0.16f);
  return unite(unite(slide, grip), guard);
}

float door(Vec2 p) {  // a car door: get in or out
  float d = polygon(p, {{-0.6f, -0.86f}, {0.6f, -0.86f}, {0.6f, 0.86f}, {-0.06f, 0.86f}, {-0.6f, 0.3f}});
  // The outline is grown before the window and handle are cut, so those openings keep the sizes
  // given.
  d -= 0.04f;
  d = cut(d, polygon(p, {{-0.42f, 0.32f}, {-0.04f, 0.68f}, {0.42f, 0.68f}, {0.42f, 0.32f}}));
  return cut(d, box(p, {0.28f, 0.04f}, {0.16f, 0.05f}, 0.04f));
}

float jump(Vec2 p) {  // an up arrow over the ground
  float d = polygon(p, {{-0.62f, 0.04f}, {0.62f, 0.04f}, {0.0f, 0.8f}}) - 0.03f;
  d = unite(d, box(p, {0.0f, -0.3f}, {0.2f, 0.38f}, 0.03f));
  return unite(d, segment(p, {-0.75f, -0.86f}, {0.75f, -0.86f}, 0.07f));
}

// --- the on-foot controls ---------------------------------------------------

float crosshair(Vec2 p) {  // aim: a ring with four ticks and a dot
  float d = unite(ring(p, {0, 0}, 0.52f, 0.13f), circle(p, {0, 0}, 0.09f));
  for (int k = 0; k < 4; ++k) {
    // One upward tick is reused by turning the point a quarter turn per pass. It runs from 0.3 to
    // 0.86 and so crosses the ring at 0.52.
    const Vec2 q = rotate(p, float(k) * kPi / 2);
    d = unite(d, segment(q, {0.0f, 0.3f}, {0.0f, 0.86f}, 0.07f));
  }
  return d;
}

float bullet(Vec2 p) {  // shoot: a cartridge standing up
  // The overlap of two offset discs forms a pointed arch. At y = 0.22 its half width is 0.86 - 0.6
  // = 0.26, the same as the cartridge below.
  const float nose = intersect(intersect(circle(p, {-0.6f, 0.22f}, 0.86f), circle(p, {0.6f, 0.22f}, 0.86f)),
                               0.22f - p.y);
  const float cartridge = box(p, {0.0f, -0.3f}, {0.26f, 0.46f}, 0.04f);
  const float rim = box(p, {0.0f, -0.8f}, {0.33f, 0.07f}, 0.03f);
  // The thin box is cut from the nose alone, which separates it from the cartridge: the gap runs
  // from 0.16 to 0.235.
  return unite(unite(cut(nose, box(p, {0.0f, 0.2f}, {0.4f, 0.035f})), cartridge), rim);
}

float reload(Vec2 p) {  // a circular arrow chasing its own gap
  constexpr float kR = 0.6f, kEnd = 0.35f;  // arrow tip side of the gap, radians from +x
  const Vec2 a{std::cos(kEnd), std::sin(kEnd)}, b{std::cos(1.35f), std::sin(1.35f)};
  // The wedge between the two angles opens the ring. Its corners lie at radius 2 so that its far
  // edge stays well outside the ring; a shorter wedge could leave part of the ring standing.
  const float arc = cut(ring(p, {0, 0}, kR, 0.17f), polygon(p, {{0.0f, 0.0f}, a * 2.0f, b * 2.0f}));
  // The tangent is a turned 90 degrees counter-clockwise, so the head points from the arc's end
  // into the gap.
  const Vec2 tip_base = a * kR, tangent{-a.y, a.x};
  const float head = polygon(p, {tip_base + a * 0.3f, tip_base + tangent * 0.36f, tip_base - a * 0.3f}) - 0.02f;
  return unite(arc, head);
}

// Limbs are strokes sharing end points at the joints; both legs start at the torso's lower end
// (-0.06, -0.1). Moving a joint means changing every stroke that meets there.
float run(Vec2 p) {  // a running figure
  float d = circle(p, {0.28f, 0.66f}, 0.17f);
  d = unite(d, segment(p, {0.14f, 0.38f}, {-0.06f, -0.1f}, 0.11f));                        // torso
  d = unite(d, unite(segment(p, {0.12f, 0.32f}, {0.42f, 0.12f}, 0.08f),
                     segment(p, {0.42f, 0.12f}, {0.64f, 0.32f}, 0.08f)));                 // front arm
  d = unite(d, unite(segment(p, {0.1f, 0.32f}, {-0.2f, 0.18f}, 0.08f),
                     segment(p, {-0.2f, 0.18f}, {-0.46f, 0.32f}, 0.08f)));                // back arm
  d = unite(d, unite(segment(p, {-0.06f, -0.1f}, {0.26f, -0.36f}, 0.09f),
                     segment(p, {0.26f, -0.36f}, {0.2f, -0.84f}, 0.09f)));                // front leg
  return unite(d, unite(segment(p, {-0.06f, -0.1f}, {-0.3f, -0.46f}, 0.09f),
                        segment(p, {-0.3f, -0.46f}, {-0.7f, -0.56f}, 0.09f)));            // back leg
}

float crouch(Vec2 p) {  // a figure down on its heels under a down arrow
  float d = circle(p, {0.2f, 0.12f}, 0.16f);
  d = unite(d, segment(p, {0.04f, -0.08f}, {-0.34f, -0.36f}, 0.11f));                       // back
  d = unite(d, unite(segment(p, {-0.34f, -0.36f}, {0.16f, -0.5f}, 0.09f),
                     segment(p, {0.16f, -0.5f}, {0.06f, -0.86f}, 0.09f)));                // legs
  d = unite(d, segment(p, {0.02f, -0.14f}, {0.38f, -0.36f}, 0.08f));                         // arm
  const float arrow = unite(segment(p, {-0.3f, 0.78f}, {0.0f, 0.5f}, 0.08f), segment(p, {0.0f, 0.5f}, {0.3f, 0.78f}, 0.08f));
  return unite(d, arrow);
}

float roll(Vec2 p) {  // a ball in a spin, with speed lines behind it
  const Vec2 c{0.22f, -0.08f};
  // The off-centre ring is cut from the ball only, leaving a curved groove; the lines are added
  // later and stay whole.
  float d = cut(circle(p, c, 0.5f), ring(p, c + Vec2{-0.32f, 0.3f}, 0.44f, 0.09f));
  for (float y : {0.2f, -0.08f, -0.36f})
    d = unite(d, segment(p, {-0.88f, y}, {-0.5f, y}, 0.065f));
  return unite(d, segment(p, {-0.7f, -0.74f}, {0.86f, -0.74f}, 0.06f));
}

float hand(Vec2 p) {  // pick up: an open hand
  float d = box(p, {0.04f, -0.36f}, {0.4f, 0.4f}, 0.16f);
  for (int i = 0; i < 4; ++i) {
    const float x = -0.26f + float(i) * 0.2f;
    // The two outer fingers are shorter than the middle ones.
    const float top = i == 0 || i == 3 ? 0.44f : 0.62f;
    d = unite(d, segment(p, {x, -0.2f}, {x, top}, 0.085f));
  }
  return unite(d, segment(p, {-0.3f, -0.4f}, {-0.72f, 0.02f}, 0.1f));  // thumb
}

float scope(Vec2 p) {  // a telescopic sight: dark around a round view, fine cross lines
  constexpr float kView = 0.8f, kLine = 0.012f, kGap = 0.1f;  // view radius: 0.8 of the half box
  float d = cut(box(p, {0, 0}, {1.0f, 1.0f}), circle(p, {0, 0}, kView));
  for (int k = 0; k < 4; ++k) {
    const Vec2 q = rotate(p, float(k) * kPi / 2);
    // Pass 2 is a half turn, so the line below the centre is the thicker one. All four start at
    // kGap, keeping the aiming point open.
    d = unite(d, segment(q, {0.0f, kGap}, {0.0f, kView}, k == 2 ? kLine * 2.5f : kLine));
  }
  return d;
}

float horn(Vec2 p) {  // a horn's bell opening to the right, two sound waves beyond it
  const float body =
      polygon(p, {{-0.74f, 0.13f}, {-0.74f, -0.13f}, {-0.2f, -0.13f}, {0.22f, -0.46f}, {0.22f, 0.46f}, {-0.2f, 0.13f}}) -
      0.05f;
  // Both rings are centred on (0.2, 0), also the apex of the cone below, so the arcs spread evenly
  // about the axis.
  const float waves = unite(ring(p, {0.2f, 0.0f}, 0.42f, 0.09f), ring(p, {0.2f, 0.0f}, 0.68f, 0.09f));
  // Only the arcs right of the bell, within a cone of the opening.
  const float beyond = intersect(0.4f - p.x, std::abs(p.y) - 0.8f * (p.x - 0.2f));
  return unite(body, intersect(waves, beyond));
}

// A plain function pointer suffices because the shapes need no state; a lambda in the table must
// therefore capture nothing.
struct Icon {
  std::string_view name;
  float (*distance)(Vec2);
};

// Keep the count equal to the number of rows. Too many rows fail to compile, but too few leave
// entries with an empty name and a null function, which a lookup of "" would find.
constexpr std::array<Icon, 33> kIcons{{
    {"arrow_left", arrowLeft}, {"arrow_right", arrowRight}, {"arrow_up", arrowUp},
    {"arrow_down", arrowDown}, {"play", play},              {"pause", pause},
    {"settings", settings},    {"close", closeX},           {"lock", lock},
    {"check", check},          {"music", music},            {"sun", sun},
    {"moon", moon},            {"video", video},            {"star", star},
    {"car", car},              {"steering", steering},      {"accelerator", accelerator},
    {"brake", brake},          {"fist", fist},              {"gun", gun},
    {"door", door},            {"jump", jump},              {"circle", [](Vec2 p) { return circle(p, {0, 0}, 0.9f); }},
    {"crosshair", crosshair},  {"bullet", bullet},          {"reload", reload},
    {"run", run},              {"crouch", crouch},          {"roll", roll},
    {"hand", hand},            {"scope", scope},            {"horn", horn},
}};

// Built from kIcons so that names and order cannot drift apart. iconNames() hands out a view of
// this array.
const std::array<std::string_view, kIcons.size()> kNames = [] {
  std::array<std::string_view, kIcons.size()> n{};
  for (size_t i = 0; i < kIcons.size(); ++i) n[i] = kIcons[i].name;
  return n;
}();

// Exact, case-sensitive match by linear scan. The result points into the constant table, so it
// stays valid and is not owned by the caller.
const Icon* findIcon(std::string_view name) {
  for (const Icon& i : kIcons)
    if (i.name == name) return &i;
  return nullptr;
}

}  // namespace

std::span<const std::string_view> iconNames() { return kNames; }

bool isIcon(std::string_view name) { return findIcon(name) != nullptr; }

std::optional<float> iconDistance(std::string_view name, Vec2 p) {
  const Icon* icon = findIcon(name);
  if (!icon) return std::nullopt;
  return icon->distance(p);
}

std::optional<GlyphBitmap> iconBitmap(std::string_view name, int box, int padding) {
  const Icon* icon = findIcon(name);
  // These checks also keep the divisions below from dividing by zero.
  if (!icon || box <= 0 || padding < 1) return std::nullopt;
  GlyphBitmap out;
  out.width = out.height = box + 2 * padding;
  out.x_offset = out.y_offset = -float(padding);
  out.pixels.resize(size_t(out.width) * size_t(out.height));
  // The design box is 2 units wide, so 80 texels give 40 per unit.
  const float texels_per_unit = float(box) / 2.0f;
  // The field falls from the edge value to 0 across the padding: with an edge value of 128 and a
  // padding of 8, that is 16 per texel.
  const float value_per_texel = Font::kSdfOnEdge / float(padding);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // Samples are taken at texel centres, and y is flipped because rows run downwards. With box
      // 80 and padding 8, column 8 gives x = 0.5 / 40 - 1 = -0.9875, and column 0 lies outside the
      // box at -1.1875.
      const Vec2 p{(float(x) + 0.5f - float(padding)) / texels_per_unit - 1.0f,
                   1.0f - (float(y) + 0.5f - float(padding)) / texels_per_unit};
      const float d = icon->distance(p) * texels_per_unit;
      // Distance is negative inside, so subtracting it makes the inside brighter. At 16 per texel,
      // 4 texels outside gives 128 - 64 = 64. Clamping must precede the narrowing to a byte.
      const float v = std::clamp(Font::kSdfOnEdge - d * value_per_texel, 0.0f, 255.0f);
      out.pixels[size_t(y) * size_t(out.width) + size_t(x)] = uint8_t(v + 0.5f);
    }
  }
  return out;
}

}  // namespace engine::ui
