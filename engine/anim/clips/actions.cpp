// The action clips of the set, as key stances (keyed.h). Positions are in
// the root's space of the authoring rig (feet on the origin, +z forward,
// left -x), metres; angles in degrees. Shoulder joints stand at about
// (+-0.23, 1.49, 0), the hips at 0.93 when standing easy.
#include <cmath>

#include "engine/anim/clips/clip_set.h"
#include "engine/anim/clips/keyed.h"

namespace engine::anim::clips {
namespace {

constexpr float kHipsRest = 0.95f;  // m, the hips joint in the rest pose

// Standing easy: knees soft, feet a little apart and turned out.
Stance easy(float drop = 0.02f) {
  Stance s;
  s.hips = {0, -drop, 0};
  s.left_leg = Limb::foot({-0.11f, kAnkleHeight, 0.0f}, {0, -8, 0});
  s.right_leg = Limb::foot({0.11f, kAnkleHeight, 0.0f}, {0, 8, 0});
  s.left_arm = Limb::angles({2, 0, -7}, {-12, 0, 0}, {-4, 0, 0});
  s.right_arm = Limb::angles({2, 0, 7}, {-12, 0, 0}, {-4, 0, 0});
  return s;
}

// Hands forward: fingers along +z, palms facing in.
constexpr Vec3 kFingersForward{-90, 0, 0};

// Rifle carried across the chest, muzzle forward and a little down.
void rifleReady(Stance& s) {
  s.right_arm = Limb::hand({0.15f, 1.13f, 0.22f}, {-80, -10, 0}, {0.7f, -0.5f, -0.5f});
  s.left_arm = Limb::hand({-0.02f, 1.17f, 0.44f}, {-75, 20, 60}, {-0.6f, -0.8f, 0.0f});
  s.spine = {2, 6, 0};
  s.chest = {1, 4, 0};
}

// Rifle at the shoulder, sights at the eye.
void rifleAim(Stance& s) {
  s.spine = {3, 10, 0};
  s.chest = {2, 8, 0};
  s.upper_chest = {0, 4, 0};
  s.neck = {4, -10, 4};
  s.head = {6, -10, 6};
  s.right_arm = Limb::hand({0.12f, 1.33f, 0.24f}, {-90, -8, 0}, {0.8f, -0.4f, -0.4f});
  s.left_arm = Limb::hand({-0.02f, 1.35f, 0.46f}, {-88, 15, 70}, {-0.5f, -0.9f, 0.0f});
}

// Pistol held low in both hands.
void pistolReady(Stance& s) {
  s.right_arm = Limb::hand({0.1f, 1.05f, 0.3f}, {-60, -10, 0}, {0.5f, -0.6f, -0.6f});
  s.left_arm = Limb::hand({0.03f, 1.02f, 0.27f}, {-55, 20, 50}, {-0.5f, -0.6f, -0.6f});
}

// Pistol aimed in both hands at eye height, arms nearly straight.
void pistolAim(Stance& s) {
  s.spine = {2, 0, 0};
  s.head = {4, 0, 0};
  s.right_arm = Limb::hand({0.07f, 1.38f, 0.47f}, kFingersForward, {0.6f, -0.6f, -0.3f});
  s.left_arm = Limb::hand({0.02f, 1.35f, 0.44f}, {-90, 10, 50}, {-0.6f, -0.6f, -0.3f});
}

// Fists up, left foot forward.
Stance guard() {
  Stance s = easy(0.06f);
  s.left_leg = Limb::foot({-0.13f, kAnkleHeight, 0.16f}, {0, -10, 0});
  s.right_leg = Limb::foot({0.15f, kAnkleHeight, -0.16f}, {0, 25, 0});
  s.hips_turn = {0, 12, 0};
  s.spine = {6, 6, 0};
  s.chest = {4, 4, 0};
  s.head = {-4, -18, 0};
  s.left_arm = Limb::hand({-0.13f, 1.42f, 0.3f}, {-100, 0, 80}, {-0.5f, -0.8f, 0.0f});
  s.right_arm = Limb::hand({0.1f, 1.40f, 0.2f}, {-100, 0, -80}, {0.5f, -0.8f, 0.0f});
  return s;
}

KeyedSettings keyed(const char* name, float length, bool loop) {
  KeyedSettings k;
  k.name = name;
  k.length = length;
  k.loop = loop;
  return k;
}

void breathe(KeyedSettings& k, Stance base, float amount) {
  Stance in = base, out = base;
  in.chest.x -= amount;
  in.upper_chest.x -= amount * 0.6f;
  in.head.x += amount * 0.8f;
  in.hips.x += 0.008f;
  out.chest.x += amount * 0.4f;
  out.hips.x -= 0.008f;
  k.keys = {{0.0f, base}, {k.length * 0.4f, in}, {k.length * 0.7f, out}};
}

// ---- standing, crouching, in the air ----

Clip idle() {
  KeyedSettings k = keyed(clip::kIdle, 3.0f, true);
  breathe(k, easy(), 1.5f);
  return makeKeyed(k);
}

Clip upperUnarmed() {
  KeyedSettings k = keyed(clip::kUpperUnarmed, 3.0f, true);
  breathe(k, easy(), 1.2f);
  return makeKeyed(k);
}

Stance crouch() {
  Stance s = easy(0.38f);
  s.hips_turn = {12, 0, 0};
  s.spine = {10, 0, 0};
  s.chest = {6, 0, 0};
  s.neck = {-12, 0, 0};
  s.head = {-10, 0, 0};
  s.left_leg = Limb::foot({-0.14f, kAnkleHeight, 0.06f}, {0, -12, 0}, {-0.2f, 0, 1});
  s.right_leg = Limb::foot({0.14f, kAnkleHeight, -0.06f}, {0, 12, 0}, {0.2f, 0, 1});
  s.left_arm = Limb::angles({-25, 0, -12}, {-45, 0, 0});
  s.right_arm = Limb::angles({-25, 0, 12}, {-45, 0, 0});
  return s;
}

Clip crouchIdle() {
  KeyedSettings k = keyed(clip::kCrouchIdle, 3.0f, true);
  breathe(k, crouch(), 1.5f);
  return makeKeyed(k);
}

Clip jump() {
  // Take-off crouch, push, then legs tucked as the body rises. The rigid
  // body lifts the character; the clip only shapes it.
  KeyedSettings k = keyed(clip::kJump, 0.5f, false);
  Stance a = easy(0.02f);
  Stance b = easy(0.14f);
  b.hips_turn = {14, 0, 0};
  b.spine = {8, 0, 0};
  b.left_arm = Limb::angles({25, 0, -10}, {-20, 0, 0});
  b.right_arm = Limb::angles({25, 0, 10}, {-20, 0, 0});
  Stance c = easy(0.0f);
  c.hips = {0, 0.02f, 0};
  c.left_leg = Limb::foot({-0.1f, 0.16f, -0.1f}, {30, -6, 0});
  c.right_leg = Limb::foot({0.1f, 0.18f, -0.12f}, {35, 6, 0});
  c.left_arm = Limb::angles({-60, 0, -20}, {-30, 0, 0});
  c.right_arm = Limb::angles({-60, 0, 20}, {-30, 0, 0});
  Stance d = c;
  d.hips = {0, 0.0f, 0};
  d.left_leg = Limb::foot({-0.11f, 0.32f, 0.12f}, {10, -6, 0});
  d.right_leg = Limb::foot({0.11f, 0.26f, 0.02f}, {15, 6, 0});
  d.spine = {6, 0, 0};
  d.left_arm = Limb::angles({-40, 0, -30}, {-40, 0, 0});
  d.right_arm = Limb::angles({-40, 0, 30}, {-40, 0, 0});
  k.keys = {{0.0f, a}, {0.12f, b}, {0.24f, c}, {0.5f, d}};
  return makeKeyed(k);
}

Clip fall() {
  KeyedSettings k = keyed(clip::kFall, 1.2f, true);
  Stance a = easy(0.0f);
  a.left_leg = Limb::foot({-0.13f, 0.2f, 0.1f}, {15, -8, 0});
  a.right_leg = Limb::foot({0.13f, 0.16f, -0.02f}, {20, 8, 0});
  a.left_arm = Limb::angles({-30, 0, -55}, {-35, 0, 0});
  a.right_arm = Limb::angles({-20, 0, 60}, {-30, 0, 0});
  a.spine = {4, 0, 0};
  a.head = {-6, 0, 0};
  Stance b = a;
  b.left_leg = Limb::foot({-0.13f, 0.15f, -0.02f}, {20, -8, 0});
  b.right_leg = Limb::foot({0.13f, 0.21f, 0.1f}, {15, 8, 0});
  b.left_arm = Limb::angles({-20, 0, -62}, {-28, 0, 0});
  b.right_arm = Limb::angles({-32, 0, 52}, {-38, 0, 0});
  k.keys = {{0.0f, a}, {0.6f, b}};
  return makeKeyed(k);
}

Clip land() {
  KeyedSettings k = keyed(clip::kLand, 0.45f, false);
  Stance a = easy(0.04f);
  a.left_arm = Limb::angles({-30, 0, -30}, {-30, 0, 0});
  a.right_arm = Limb::angles({-30, 0, 30}, {-30, 0, 0});
  Stance b = easy(0.24f);
  b.hips_turn = {18, 0, 0};
  b.spine = {10, 0, 0};
  b.head = {-14, 0, 0};
  b.left_arm = Limb::angles({-20, 0, -18}, {-40, 0, 0});
  b.right_arm = Limb::angles({-20, 0, 18}, {-40, 0, 0});
  k.keys = {{0.0f, a}, {0.1f, b}, {0.45f, easy()}};
  k.events = {{0.02f, "nomove"}, {0.3f, "move"}};
  return makeKeyed(k);
}

// A forward roll. The body travels 3 m between the `roll` and `rollout`
// events, 4 m/s like the roll's ground motion, plus a little before and
// after; the root's track carries it for characters moved by root motion.
Clip roll() {
  KeyedSettings k = keyed(clip::kRoll, 1.0f, false);
  k.root_motion = true;
  Stance a = easy(0.02f);
  Stance dip = crouch();
  dip.root = {0, 0, 0.12f};
  dip.hips_turn = {35, 0, 0};
  dip.spine = {20, 0, 0};
  dip.left_arm = Limb::angles({-70, 0, -10}, {-20, 0, 0});
  dip.right_arm = Limb::angles({-70, 0, 10}, {-20, 0, 0});
  // Tucked: the legs folded against the chest, head down, the body turning
  // over its shoulders.
  auto tucked = [](float pitch, float height, float z) {
    Stance s;
    s.root = {0, 0, z};
    s.hips = {0, height - kHipsRest, 0};
    s.hips_turn = {pitch, 0, 0};
    s.spine = {25, 0, 0};
    s.chest = {20, 0, 0};
    s.neck = {25, 0, 0};
    s.head = {20, 0, 0};
    s.left_leg = Limb::angles({-115, 0, -6}, {130, 0, 0}, {30, 0, 0});
    s.right_leg = Limb::angles({-115, 0, 6}, {130, 0, 0}, {30, 0, 0});
    s.left_arm = Limb::angles({-100, 0, -20}, {-80, 0, 0});
    s.right_arm = Limb::angles({-100, 0, 20}, {-80, 0, 0});
    s.settle = 1.0f;
    s.clearance = 0.1f;
    return s;
  };
  Stance b = tucked(90.0f, 0.55f, 0.12f + 4.0f * 0.2f);
  Stance c = tucked(200.0f, 0.4f, 0.12f + 4.0f * 0.4f);
  Stance d = tucked(300.0f, 0.45f, 0.12f + 4.0f * 0.6f);
  Stance e = crouch();
  e.hips_turn = {372.0f, 0, 0};  // a full turn and the crouch's lean
  e.root = {0, 0, 0.12f + 3.0f};
  Stance f = easy();
  f.hips_turn = {360.0f, 0, 0};
  f.root = {0, 0, 0.12f + 3.1f};
  k.keys = {{0.0f, a}, {0.05f, dip}, {0.25f, b}, {0.45f, c}, {0.65f, d}, {0.8f, e}, {1.0f, f}};
  k.events = {{0.05f, "roll"}, {0.8f, "rollout"}};
  return makeKeyed(k);
}

// ---- weapons ----

Clip upperPose(const char* name, void (*hold)(Stance&)) {
  KeyedSettings k = keyed(name, 3.0f, true);
  Stance s = easy();
  hold(s);
  breathe(k, s, 0.8f);
  return makeKeyed(k);
}

Clip aimPose(const char* name, void (*hold)(Stance&)) {
  // Feet apart, the left one forward, for a steady stance.
  KeyedSettings k = keyed(name, 3.0f, true);
  Stance s = easy(0.04f);
  s.left_leg = Limb::foot({-0.14f, kAnkleHeight, 0.12f}, {0, -6, 0});
  s.right_leg = Limb::foot({0.16f, kAnkleHeight, -0.12f}, {0, 22, 0});
  hold(s);
  breathe(k, s, 0.5f);
  return makeKeyed(k);
}

Clip fire(const char* name, void (*hold)(Stance&), float kick) {
  // The shot kicks the hands back and up and the chest back, then settles.
  KeyedSettings k = keyed(name, 0.3f, false);
  Stance s = easy(0.04f);
  s.left_leg = Limb::foot({-0.14f, kAnkleHeight, 0.12f}, {0, -6, 0});
  s.right_leg = Limb::foot({0.16f, kAnkleHeight, -0.12f}, {0, 22, 0});
  hold(s);
  Stance hit = s;
  for (Limb* arm : {&hit.left_arm, &hit.right_arm}) {
    arm->target += Vec3(0, 0.5f, -1.0f) * kick;
    arm->turn.x += 60.0f * kick;
  }
  hit.upper_chest.x -= 40.0f * kick;
  hit.head.x -= 30.0f * kick;
  // No events: pedestrians and officers play these, and the weapon throws
  // its own casings.
  k.keys = {{0.0f, s}, {0.04f, hit}, {0.3f, s}};
  return makeKeyed(k);
}

Clip reload() {
  // Rifle magazine change: the left hand leaves the grip (IK off), pulls the
  // magazine down, reaches to the belt, seats the new one and slaps it home
  // (`reload` refills the weapon), then takes the grip again (IK on).
  KeyedSettings k = keyed(clip::kReload, 2.0f, false);
  Stance s = easy();
  rifleReady(s);
  const Vec3 mag{0.06f, 1.08f, 0.32f};
  auto leftAt = [&](Vec3 wrist, Vec3 turn) {
    Stance x = s;
    x.left_arm = Limb::hand(wrist, turn, {-0.6f, -0.8f, -0.1f});
    x.head = {18, 8, 0};
    return x;
  };
  Stance grab = leftAt(mag, {-30, 30, 80});
  Stance down = leftAt(mag + Vec3(-0.02f, -0.12f, -0.02f), {-20, 30, 80});
  Stance belt = leftAt({-0.16f, 1.0f, 0.1f}, {-10, 10, 40});
  Stance seat = leftAt(mag + Vec3(0, -0.05f, 0), {-30, 30, 80});
  Stance slap = leftAt(mag + Vec3(0, 0.02f, 0), {-30, 30, 80});
  k.keys = {{0.0f, s}, {0.25f, grab}, {0.5f, down}, {0.85f, belt}, {1.2f, seat}, {1.4f, slap},
            {1.75f, s}, {2.0f, s}};
  k.events = {{0.05f, "noik"}, {1.4f, "reload"}, {1.8f, "ik"}};
  return makeKeyed(k);
}

Clip pullBolt() {
  // Bolt action: the right hand lets go of the grip (IK off), lifts the bolt,
  // pulls it back (the spent case flies: `bulletcasing`), pushes it home and
  // returns to the grip (IK on).
  KeyedSettings k = keyed(clip::kPullBolt, 0.8f, false);
  Stance s = easy(0.04f);
  rifleAim(s);
  auto rightAt = [&](Vec3 wrist, Vec3 turn) {
    Stance x = s;
    x.right_arm = Limb::hand(wrist, turn, {0.8f, -0.5f, -0.2f});
    return x;
  };
  Stance lift = rightAt({0.12f, 1.38f, 0.32f}, {-60, 0, -40});
  Stance back = rightAt({0.14f, 1.39f, 0.2f}, {-60, 0, -40});
  Stance home = rightAt({0.12f, 1.38f, 0.32f}, {-60, 0, -40});
  k.keys = {{0.0f, s}, {0.15f, lift}, {0.35f, back}, {0.5f, home}, {0.7f, s}, {0.8f, s}};
  k.events = {{0.02f, "noik"}, {0.35f, "bulletcasing"}, {0.72f, "ik"}};
  return makeKeyed(k);
}

// ---- punches: a left jab, a right cross, a left uppercut ----

Clip punch(const char* name, float length, float hit_time, const char* event, Stance strike) {
  KeyedSettings k = keyed(name, length, false);
  const Stance g = guard();
  k.keys = {{0.0f, g}, {hit_time, strike}, {hit_time + 0.12f, strike}, {length, g}};
  k.events = {{hit_time, event}};
  return makeKeyed(k);
}

Clip punch1() {
  Stance s = guard();
  s.hips_turn = {0, 22, 0};
  s.spine = {8, 10, 0};
  s.chest = {4, 8, 0};
  s.left_arm = Limb::hand({-0.06f, 1.43f, 0.62f}, {-95, 0, 80}, {-1.0f, -0.2f, 0.0f});
  return punch(clip::kPunch1, 0.45f, 0.12f, "Lpunch", s);
}

Clip punch2() {
  Stance s = guard();
  s.hips_turn = {0, -10, 0};
  s.spine = {10, -16, 0};
  s.chest = {6, -12, 0};
  s.right_leg = Limb::foot({0.15f, kAnkleHeight + 0.03f, -0.14f}, {12, 25, 0});  // heel up, on the ball
  s.right_arm = Limb::hand({0.0f, 1.42f, 0.62f}, {-95, 0, -80}, {1.0f, -0.2f, 0.0f});
  s.left_arm = Limb::hand({-0.14f, 1.38f, 0.22f}, {-100, 0, 80}, {-0.5f, -0.8f, 0.0f});
  return punch(clip::kPunch2, 0.5f, 0.15f, "Rpunch", s);
}

Clip punch3() {
  KeyedSettings k = keyed(clip::kPunch3, 0.7f, false);
  const Stance g = guard();
  Stance load = guard();
  load.hips = {0, -0.14f, 0};
  load.hips_turn = {8, 20, 0};
  load.spine = {14, 10, 8};
  load.left_arm = Limb::hand({-0.16f, 1.08f, 0.28f}, {-40, 0, 80}, {-0.6f, -0.6f, -0.4f});
  Stance up = guard();
  up.hips = {0, -0.02f, 0};
  up.hips_turn = {0, -6, 0};
  up.spine = {-4, -10, -4};
  up.head = {-10, -10, 0};
  up.left_arm = Limb::hand({-0.04f, 1.62f, 0.42f}, {-150, 0, 80}, {-0.4f, -0.9f, 0.2f});
  k.keys = {{0.0f, g}, {0.14f, load}, {0.24f, up}, {0.36f, up}, {0.7f, g}};
  k.events = {{0.02f, "nomove"}, {0.24f, "uppunch"}, {0.6f, "move"}};
  return makeKeyed(k);
}

// ---- hits and deaths ----

Clip hit(const char* name, float dir) {
  // dir +1: hit in the front, the body snaps back; -1: from behind.
  KeyedSettings k = keyed(name, 0.5f, false);
  Stance s = easy();
  Stance h = easy(0.05f);
  h.hips = {0, -0.05f, -0.04f * dir};
  h.spine = {-8 * dir, 0, 0};
  h.chest = {-8 * dir, 0, 0};
  h.head = {-14 * dir, 0, 0};
  h.left_arm = Limb::angles({-25 * dir, 0, -20}, {-40, 0, 0});
  h.right_arm = Limb::angles({-20 * dir, 0, 20}, {-35, 0, 0});
  k.keys = {{0.0f, s}, {0.08f, h}, {0.5f, s}};
  k.events = {{0.0f, "nomove"}, {0.45f, "move"}};
  return makeKeyed(k);
}

// Lying on the ground: the hips 0.13 m up, turned `pitch` (-90 on the back,
// 90 face down), `z` along the root's z from where the body stood.
Stance lying(float pitch, float z) {
  Stance s;
  s.hips = {0.02f, 0.13f - kHipsRest, z};
  s.hips_turn = {pitch, 8, 0};
  s.spine = {pitch > 0 ? -4.0f : 2.0f, 0, 2};
  s.neck = {pitch > 0 ? -20.0f : 8.0f, 0, 0};
  s.head = {0, pitch > 0 ? 60.0f : 25.0f, 0};
  s.left_leg = Limb::angles({-4, 0, -8}, {10, 0, 0}, {pitch > 0 ? 85.0f : 40.0f, 0, 0});
  s.right_leg = Limb::angles({-30, 0, 6}, {50, 0, 0}, {pitch > 0 ? 85.0f : 40.0f, 0, 0});
  s.settle = 1.0f;
  s.clearance = 0.07f;
  s.left_arm = Limb::angles({pitch > 0 ? -10.0f : 10.0f, 0, -75}, {-30, 0, 0});
  s.right_arm = Limb::angles({pitch > 0 ? 10.0f : -20.0f, 0, 60}, {-50, 0, 0});
  return s;
}

Clip deathBack() {
  // Falls on the back: the knees give, the body tips back, lands and settles.
  KeyedSettings k = keyed(clip::kDeathBack, 1.4f, false);
  Stance a = easy();
  Stance buckle = easy(0.3f);
  buckle.hips = {0, -0.3f, -0.06f};
  buckle.hips_turn = {-15, 0, 0};
  buckle.spine = {-10, 0, 0};
  buckle.head = {-20, 0, 0};
  buckle.left_arm = Limb::angles({-40, 0, -30}, {-30, 0, 0});
  buckle.right_arm = Limb::angles({-50, 0, 35}, {-30, 0, 0});
  Stance tip = lying(-55.0f, -0.35f);
  tip.hips = {0.01f, -0.6f, -0.3f};
  tip.left_leg = Limb::angles({-60, 0, -6}, {80, 0, 0}, {20, 0, 0});
  tip.right_leg = Limb::angles({-70, 0, 6}, {90, 0, 0}, {20, 0, 0});
  Stance down = lying(-88.0f, -0.65f);
  Stance rest = lying(-92.0f, -0.68f);
  // No events: every character dies with it (the player's dead frame turns
  // its IK off itself).
  k.keys = {{0.0f, a}, {0.3f, buckle}, {0.75f, tip}, {1.05f, down}, {1.4f, rest}};
  return makeKeyed(k);
}

Clip deathFront() {
  // Falls face down: knees to the ground, then the chest, arms out in front.
  KeyedSettings k = keyed(clip::kDeathFront, 1.4f, false);
  Stance a = easy();
  Stance knees = easy(0.45f);
  knees.hips = {0, -0.45f, 0.08f};
  knees.hips_turn = {-5, 0, 0};
  knees.left_leg = Limb::foot({-0.12f, 0.12f, -0.42f}, {60, -5, 0});
  knees.right_leg = Limb::foot({0.12f, 0.12f, -0.4f}, {60, 5, 0});
  knees.spine = {10, 0, 0};
  knees.head = {10, 0, 0};
  knees.left_arm = Limb::angles({-30, 0, -15}, {-20, 0, 0});
  knees.right_arm = Limb::angles({-30, 0, 15}, {-20, 0, 0});
  Stance tip = lying(50.0f, 0.3f);
  tip.hips = {0.01f, -0.6f, 0.25f};
  tip.left_leg = Limb::angles({-40, 0, -6}, {70, 0, 0}, {50, 0, 0});
  tip.right_leg = Limb::angles({-30, 0, 6}, {60, 0, 0}, {50, 0, 0});
  tip.left_arm = Limb::angles({-120, 0, -20}, {-20, 0, 0});
  tip.right_arm = Limb::angles({-120, 0, 20}, {-20, 0, 0});
  Stance down = lying(88.0f, 0.55f);
  Stance rest = lying(91.0f, 0.58f);
  k.keys = {{0.0f, a}, {0.35f, knees}, {0.8f, tip}, {1.05f, down}, {1.4f, rest}};
  return makeKeyed(k);
}

// ---- cars ----
// The seated models have their root on the car's floor under the front edge
// of the seat; the cushion is kSeatHeight above it.

Stance seated() {
  Stance s;
  s.hips = {0, kSeatHeight + 0.1f - kHipsRest, 0};
  s.hips_turn = {-18, 0, 0};
  s.spine = {4, 0, 0};
  s.chest = {4, 0, 0};
  s.neck = {6, 0, 0};
  s.head = {4, 0, 0};
  s.left_leg = Limb::foot({-0.14f, kAnkleHeight, 0.52f}, {-10, -4, 0});
  s.right_leg = Limb::foot({0.14f, kAnkleHeight, 0.55f}, {-14, 4, 0});
  s.left_arm = Limb::hand({-0.16f, kSeatHeight + 0.22f, 0.34f}, {-30, 10, 20}, {-0.6f, -0.2f, -0.8f});
  s.right_arm = Limb::hand({0.16f, kSeatHeight + 0.22f, 0.34f}, {-30, -10, -20}, {0.6f, -0.2f, -0.8f});
  return s;
}

// Hands at ten to two on the wheel, the wheel turned `turn` degrees (+ right).
Stance driving(float turn) {
  Stance s = seated();
  const Vec3 centre{0.0f, kSeatHeight + 0.55f, 0.42f};
  const float r = 0.18f;
  auto rim = [&](float clock) {  // degrees from the top, clockwise as seen by the driver
    const float a = glm::radians(clock + turn);
    return centre + Vec3(r * std::sin(a), r * std::cos(a) * 0.94f, -r * std::cos(a) * 0.34f);
  };
  s.left_arm = Limb::hand(rim(-60.0f) + Vec3(0, 0, -0.05f), {-70, 0, 20 - turn * 0.5f}, {-0.4f, -1.0f, -0.3f});
  s.right_arm = Limb::hand(rim(60.0f) + Vec3(0, 0, -0.05f), {-70, 0, -20 - turn * 0.5f}, {0.4f, -1.0f, -0.3f});
  s.spine = {4, 0, -turn * 0.04f};
  s.head = {4, turn * 0.15f, 0};
  return s;
}

Clip seatedLoop(const char* name, Stance base) {
  KeyedSettings k = keyed(name, 2.5f, true);
  breathe(k, base, 0.8f);
  return makeKeyed(k);
}

// Getting in by the driver's door (the car's left): standing outside, the
// right foot steps in, the body sits down sideways onto the seat and the
// left leg follows. The root moves kCarStepIn along +x, from the door to the
// seat, and sits on the car's floor.
std::vector<TimedStance> entering(float start) {
  Stance out = easy();
  out.root = {0, 0, 0};
  Stance step = easy(0.12f);
  step.root = {kCarStepIn * 0.35f, 0, 0};
  step.hips_turn = {10, -10, 8};
  step.spine = {14, 0, 0};
  step.head = {12, 0, 0};
  step.right_leg = Limb::foot({0.3f, kAnkleHeight + 0.05f, 0.22f}, {0, 10, 0}, {0.3f, 0, 1});
  step.left_arm = Limb::angles({-30, 0, -35}, {-30, 0, 0});
  step.right_arm = Limb::hand({0.18f, 1.25f, 0.35f}, {-60, 0, -30}, {0.6f, -0.5f, -0.5f});
  Stance sit = seated();
  sit.root = {kCarStepIn * 0.85f, 0, 0};
  sit.hips.x = -0.08f;
  sit.left_leg = Limb::foot({-0.3f, kAnkleHeight, 0.18f}, {0, -20, 0}, {-0.6f, 0, 1});
  sit.spine = {12, 0, 0};
  Stance in = seated();
  in.root = {kCarStepIn, 0, 0};
  return {{start, out}, {start + 0.2f, step}, {start + 0.42f, sit}, {start + 0.6f, in}};
}

Clip carEnter() {
  KeyedSettings k = keyed(clip::kCarEnter, 0.6f, false);
  k.root_motion = true;
  k.keys = entering(0.0f);
  return makeKeyed(k);
}

Clip carEnterPull() {
  // Pulls the driver out first (0.6 s: lean in, grab, haul back), then gets
  // in as car_enter does.
  KeyedSettings k = keyed(clip::kCarEnterPull, 1.2f, false);
  k.root_motion = true;
  Stance reach = easy(0.1f);
  reach.hips_turn = {20, 10, 0};
  reach.spine = {16, 10, 0};
  reach.left_arm = Limb::hand({0.1f, 1.15f, 0.45f}, {-80, 30, 60}, {-0.6f, -0.6f, -0.3f});
  reach.right_arm = Limb::hand({0.3f, 1.18f, 0.4f}, {-80, -20, -60}, {0.6f, -0.6f, -0.3f});
  reach.right_leg = Limb::foot({0.2f, kAnkleHeight, 0.18f}, {0, 12, 0});
  Stance haul = easy(0.15f);
  haul.hips = {-0.08f, -0.15f, -0.1f};
  haul.hips_turn = {-5, -20, 0};
  haul.spine = {-8, -14, 0};
  haul.left_leg = Limb::foot({-0.22f, kAnkleHeight, -0.05f}, {0, -20, 0});
  haul.right_leg = Limb::foot({0.14f, kAnkleHeight, 0.16f}, {0, 10, 0});
  haul.left_arm = Limb::hand({-0.2f, 1.05f, 0.25f}, {-60, 30, 60}, {-0.7f, -0.6f, -0.3f});
  haul.right_arm = Limb::hand({0.0f, 1.1f, 0.3f}, {-60, -20, -60}, {0.6f, -0.6f, -0.4f});
  k.keys = {{0.0f, easy()}, {0.2f, reach}, {0.45f, haul}};
  for (const TimedStance& s : entering(0.6f)) k.keys.push_back(s);
  return makeKeyed(k);
}

Clip carExit() {
  // The way in backwards: from the seat out of the driver's door, ending
  // standing kCarStepIn to the seat's left.
  KeyedSettings k = keyed(clip::kCarExit, 0.6f, false);
  k.root_motion = true;
  const std::vector<TimedStance> in = entering(0.0f);
  for (auto it = in.rbegin(); it != in.rend(); ++it) {
    Stance s = it->stance;
    s.root.x -= kCarStepIn;
    k.keys.push_back({0.6f - it->time, s});
  }
  return makeKeyed(k);
}

Clip officerExitCar() {
  // A police officer climbs out of the passenger side in 0.72 s and comes up
  // with the weapon at the shoulder (the standing officer's pose).
  KeyedSettings k = keyed(clip::kOfficerExitCar, 0.72f, false);
  k.root_motion = true;
  Stance s0 = seated();
  Stance out = seated();
  out.root = {-0.3f, 0, 0};
  out.left_leg = Limb::foot({-0.32f, kAnkleHeight, 0.3f}, {0, -30, 0}, {-0.6f, 0, 1});
  out.hips_turn = {-5, -20, 0};
  out.spine = {16, 0, 0};
  Stance rise = easy(0.14f);
  rise.root = {-0.6f, 0, 0};
  rise.spine = {18, 0, 0};
  rifleReady(rise);
  Stance up = easy(0.04f);
  up.root = {-kCarStepIn, 0, 0};
  up.left_leg = Limb::foot({-0.14f, kAnkleHeight, 0.12f}, {0, -6, 0});
  up.right_leg = Limb::foot({0.16f, kAnkleHeight, -0.12f}, {0, 22, 0});
  rifleAim(up);
  k.keys = {{0.0f, s0}, {0.22f, out}, {0.45f, rise}, {0.72f, up}};
  return makeKeyed(k);
}

// ---- motorbike ----

Stance riding(float lean) {
  // lean: -1 full left .. 1 full right. The rider hangs into the turn: hips
  // off the inside, inner knee out, head level.
  Stance s;
  s.hips = {0.06f * lean, 0.72f - kHipsRest, -0.12f};
  s.hips_turn = {-30, 0, -12.0f * lean};
  s.spine = {30, 0, -4.0f * lean};
  s.chest = {12, 0, -3.0f * lean};
  s.neck = {-22, 0, 8.0f * lean};
  s.head = {-14, 0, 6.0f * lean};
  const float inner_l = lean < 0.0f ? -lean : 0.0f;
  const float inner_r = lean > 0.0f ? lean : 0.0f;
  s.left_leg = Limb::foot({-0.2f, 0.32f, 0.02f}, {0, -5, 0}, {-0.3f - 0.6f * inner_l, 0, 1});
  s.right_leg = Limb::foot({0.2f, 0.32f, 0.02f}, {0, 5, 0}, {0.3f + 0.6f * inner_r, 0, 1});
  s.left_arm = Limb::hand({-0.3f, 1.0f, 0.46f - 0.03f * lean}, {-80, 0, 70}, {-0.8f, -0.3f, -0.4f});
  s.right_arm = Limb::hand({0.3f, 1.0f, 0.46f + 0.03f * lean}, {-80, 0, -70}, {0.8f, -0.3f, -0.4f});
  return s;
}

Clip ride(const char* name, float lean) {
  KeyedSettings k = keyed(name, 2.0f, true);
  breathe(k, riding(lean), 0.6f);
  return makeKeyed(k);
}

// Mounting from the bike's left in 0.3 s: the right leg swings over the
// seat; the root moves 0.45 m right onto the bike's middle line.
std::vector<TimedStance> mounting() {
  Stance a = easy();
  Stance swing = easy(0.0f);
  swing.root = {0.2f, 0, 0};
  swing.hips = {0.0f, 0.02f, 0};
  swing.hips_turn = {10, 0, -10};
  swing.spine = {20, 0, 8};
  swing.right_leg = Limb::foot({0.3f, 0.75f, -0.2f}, {20, 20, 0}, {1.0f, 0.5f, 0});
  swing.left_arm = Limb::hand({-0.15f, 1.05f, 0.42f}, {-80, 0, 70}, {-0.8f, -0.3f, -0.4f});
  swing.right_arm = Limb::hand({0.4f, 1.05f, 0.42f}, {-80, 0, -70}, {0.8f, -0.3f, -0.4f});
  Stance on = riding(0.0f);
  on.root = {0.45f, 0, 0};
  return {{0.0f, a}, {0.15f, swing}, {0.3f, on}};
}

Clip motoMount() {
  KeyedSettings k = keyed(clip::kMotoMount, 0.3f, false);
  k.root_motion = true;
  k.keys = mounting();
  return makeKeyed(k);
}

Clip motoDismount() {
  KeyedSettings k = keyed(clip::kMotoDismount, 0.3f, false);
  k.root_motion = true;
  const std::vector<TimedStance> m = mounting();
  for (auto it = m.rbegin(); it != m.rend(); ++it) {
    Stance s = it->stance;
    s.root.x -= 0.45f;
    k.keys.push_back({0.3f - it->time, s});
  }
  return makeKeyed(k);
}

// ---- pedestrians ----

Clip scream() {
  // Hands to the face, head thrown back, knees giving a little.
  KeyedSettings k = keyed(clip::kScream, 1.0f, false);
  Stance a = easy();
  Stance s = easy(0.08f);
  s.spine = {-6, 0, 0};
  s.chest = {-6, 0, 0};
  s.neck = {-14, 0, 0};
  s.head = {-18, 0, 0};
  s.left_arm = Limb::hand({-0.1f, 1.6f, 0.14f}, {-160, 0, 80}, {-1.0f, -0.3f, 0.0f});
  s.right_arm = Limb::hand({0.1f, 1.6f, 0.14f}, {-160, 0, -80}, {1.0f, -0.3f, 0.0f});
  Stance s2 = s;
  s2.head = {-12, 8, 0};
  k.keys = {{0.0f, a}, {0.2f, s}, {0.7f, s2}, {1.0f, s2}};
  return makeKeyed(k);
}

Clip pulledOut() {
  // A traffic driver hauled out of the seat: stumbles out low, arms up, and
  // comes to a stand with the hands raised.
  KeyedSettings k = keyed(clip::kPulledOut, 1.2f, false);
  Stance a = easy(0.3f);
  a.hips_turn = {25, -20, 10};
  a.spine = {15, 0, 10};
  a.left_leg = Limb::foot({-0.3f, kAnkleHeight, -0.1f}, {0, -20, 0});
  a.right_leg = Limb::foot({0.12f, 0.15f, 0.25f}, {0, 10, 0});
  a.left_arm = Limb::angles({-60, 0, -60}, {-40, 0, 0});
  a.right_arm = Limb::angles({-90, 0, 50}, {-30, 0, 0});
  Stance b = easy(0.15f);
  b.hips_turn = {10, -10, 0};
  b.left_arm = Limb::angles({-100, 0, -40}, {-70, 0, 0});
  b.right_arm = Limb::angles({-100, 0, 40}, {-70, 0, 0});
  Stance c = easy();
  c.spine = {-4, 0, 0};
  c.left_arm = Limb::angles({-20, 0, -60}, {-110, 0, 0});
  c.right_arm = Limb::angles({-20, 0, 60}, {-110, 0, 0});
  k.keys = {{0.0f, a}, {0.45f, b}, {1.0f, c}, {1.2f, c}};
  return makeKeyed(k);
}

}  // namespace

std::vector<Clip> actionClips() {
  std::vector<Clip> out;
  out.push_back(idle());
  out.push_back(crouchIdle());
  out.push_back(jump());
  out.push_back(fall());
  out.push_back(land());
  out.push_back(roll());
  out.push_back(upperUnarmed());
  out.push_back(upperPose(clip::kUpperPistol, pistolReady));
  out.push_back(upperPose(clip::kUpperRifle, rifleReady));
  out.push_back(aimPose(clip::kAimPistol, pistolAim));
  out.push_back(aimPose(clip::kAimRifle, rifleAim));
  out.push_back(fire(clip::kFirePistol, pistolAim, 0.05f));
  out.push_back(fire(clip::kFireRifle, rifleAim, 0.03f));
  out.push_back(reload());
  out.push_back(pullBolt());
  out.push_back(punch1());
  out.push_back(punch2());
  out.push_back(punch3());
  out.push_back(hit(clip::kHitFront, 1.0f));
  out.push_back(hit(clip::kHitBack, -1.0f));
  out.push_back(deathFront());
  out.push_back(deathBack());
  out.push_back(carEnter());
  out.push_back(carEnterPull());
  out.push_back(carExit());
  out.push_back(seatedLoop(clip::kSit, seated()));
  out.push_back(seatedLoop(clip::kDrive, driving(0.0f)));
  out.push_back(seatedLoop(clip::kDriveLeft, driving(-70.0f)));
  out.push_back(seatedLoop(clip::kDriveRight, driving(70.0f)));
  out.push_back(officerExitCar());
  out.push_back(ride(clip::kMotoRide, 0.0f));
  out.push_back(ride(clip::kMotoLeanLeft, -1.0f));
  out.push_back(ride(clip::kMotoLeanRight, 1.0f));
  out.push_back(motoMount());
  out.push_back(motoDismount());
  out.push_back(scream());
  out.push_back(pulledOut());
  return out;
}

}  // namespace engine::anim::clips
