/*
 * Spawns particles from per-effect presets, moves and ages them, and computes the light that
 * flashes give off. play() restarts the clock and emits the opening burst; update() then drives
 * simulate(), which moves particles, drops dead ones, and either emits more for a looping effect
 * or ends a finished burst. New particles all come from spawn(), which enforces the cap. Lens
 * flares have no simulation here and are only listed while enabled.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/component_list.h"

namespace engine {

ENGINE_REGISTER(ParticleSystem) {
  t.field("effect", &ParticleSystem::effect);
  t.field("play_on_awake", &ParticleSystem::play_on_awake);
  t.field("loop", &ParticleSystem::loop);
  t.field("size", &ParticleSystem::size);
  t.field("rate", &ParticleSystem::rate);
  t.field("color", &ParticleSystem::color);
  t.field("brightness", &ParticleSystem::brightness);
  t.method("Play", &ParticleSystem::play);
  t.method("Stop", &ParticleSystem::stop);
}

ENGINE_REGISTER(LensFlare) {
  t.field("brightness", &LensFlare::brightness);
  t.field("color", &LensFlare::color);
  t.field("size", &LensFlare::size);
}

namespace {
constexpr size_t kMaxParticles = 600;  // per system: an explosion is ~80
}

// Xorshift step; the low 24 bits divided by 2^24 fit a float exactly, so the result lies in [0, 1)
// and never rounds up to 1.
float ParticleSystem::random01() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return float(rng_ & 0xffffff) / float(0x1000000);
}

bool ParticleSystem::loops() const {
  return loop || effect == ParticleEffect::Smoke || effect == ParticleEffect::Flare;
}

void ParticleSystem::onEnable() {
  // Mixes in the handle index so that systems sharing the same starting constant do not throw
  // identical particles.
  rng_ ^= handleId().index * 2654435761u;
  ComponentList<ParticleSystem>::add(this, list_slot_);
}

// Not at creation: code that adds the component sets its effect first.
void ParticleSystem::onStart() {
  // If code already called play() before the first frame, started_playing_ prevents a second
  // burst.
  if (play_on_awake && !started_playing_) play();
}

void ParticleSystem::onDisable() { ComponentList<ParticleSystem>::remove(this, list_slot_); }
ParticleSystem::~ParticleSystem() { ComponentList<ParticleSystem>::remove(this, list_slot_); }

// Live particles stay, so replaying a burst adds to the one in flight; only the flare clears
// first, to remain a single sprite. Counts truncate: sparks at rate 0.5 give 14, while a very
// small rate can give none. The muzzle flash and the opening smoke puffs ignore rate.
void ParticleSystem::play() {
  playing_ = true;
  started_playing_ = true;
  play_time_ = 0.0f;
  emit_accumulator_ = 0.0f;
  switch (effect) {
    case ParticleEffect::Sparks: spawn(int(28 * rate)); break;
    case ParticleEffect::MuzzleFlash: spawn(6); break;
    case ParticleEffect::Explosion: spawn(int(80 * rate)); break;
    case ParticleEffect::Flare:
      particles_.clear();
      spawn(1);
      break;
    case ParticleEffect::Smoke: spawn(2); break;
  }
}

void ParticleSystem::stop() { playing_ = false; }
void ParticleSystem::clear() {
  particles_.clear();
  playing_ = false;
}
// Leaves playing_ and the clock alone, so it works on a stopped system too: simulate() moves and
// ages particles before it checks playing_.
void ParticleSystem::emit(int count) { spawn(count); }

// Particles start from the object's pose at this moment and, except for the flare, do not follow
// it later. A count of zero or less adds nothing, and requests past the cap are cut short: with
// 590 alive, asking for 80 adds 10.
void ParticleSystem::spawn(int count) {
  const Vec3 origin = object().position();
  const Quat rot = object().rotation();
  const Vec3 tint = srgbToLinear(color);
  auto randDir = [&] {
    // Uniform on the sphere.
    const float z = random01() * 2 - 1, a = random01() * glm::two_pi<float>();
    const float r = std::sqrt(std::max(0.0f, 1 - z * z));
    return Vec3(r * std::cos(a), z, r * std::sin(a));
  };
  const float s = size;
  for (int i = 0; i < count && particles_.size() < kMaxParticles; ++i) {
    Particle p;
    p.position = origin;
    p.rotation = random01() * glm::two_pi<float>();
    switch (effect) {
      case ParticleEffect::Smoke: {
        p.position += Vec3(random01() - 0.5f, 0, random01() - 0.5f) * 0.3f * s;
        p.velocity = (Vec3(0, 1.1f, 0) + randDir() * 0.35f) * s;
        p.life = 2.5f + random01() * 1.5f;
        p.size0 = 0.5f * s;
        p.size1 = (2.2f + random01()) * s;
        const float g = 0.35f + random01() * 0.15f;
        p.color0 = Vec4(Vec3(g) * tint, 0.55f);
        p.color1 = Vec4(Vec3(g * 1.2f) * tint, 0.0f);
        p.drag = 0.4f;
        p.spin = (random01() - 0.5f) * 1.2f;
        p.additive = false;
        break;
      }
      case ParticleEffect::Sparks: {
        Vec3 d = randDir();
        // Folds the lower half upward and lifts it, so y runs from 0.2 to 1 and no spark starts
        // downward. That changes the length, hence the normalize before the speed is applied.
        d.y = std::abs(d.y) * 0.8f + 0.2f;
        p.velocity = glm::normalize(d) * (4.0f + random01() * 5.0f) * s;
        p.life = 0.3f + random01() * 0.45f;
        p.size0 = 0.09f * s;
        p.size1 = 0.03f * s;
        p.color0 = Vec4(Vec3(4.0f, 2.4f, 0.8f) * tint * brightness, 1.0f);
        p.color1 = Vec4(Vec3(1.5f, 0.3f, 0.05f) * tint * brightness, 1.0f);
        p.gravity = 9.8f;
        p.drag = 0.6f;
        break;
      }
      case ParticleEffect::MuzzleFlash: {
        // Scatters the sprites along the object's +z, so together they form a short streak rather
        // than one disc.
        const float along = random01() * 0.25f * s;
        p.position += rot * Vec3(0, 0, along);
        p.velocity = rot * Vec3(0, 0, 2.0f * s);
        p.life = 0.05f + random01() * 0.03f;
        p.size0 = (0.25f + random01() * 0.2f) * s;
        p.size1 = p.size0 * 1.3f;
        p.color0 = Vec4(Vec3(2.6f, 1.7f, 0.6f) * tint * brightness, 1.0f);
        p.color1 = Vec4(Vec3(1.2f, 0.45f, 0.1f) * tint * brightness, 1.0f);
        break;
      }
      case ParticleEffect::Explosion: {
        // One draw picks the kind: of 80 particles, about 32 become fireball, 24 smoke and 24
        // sparks.
        const float pick = random01();
        const Vec3 d = randDir();
        if (pick < 0.4f) {  // fireball
          p.position += d * 0.5f * s;
          p.velocity = (d * (2.0f + random01() * 5.0f) + Vec3(0, 1.5f, 0)) * s;
          p.life = 0.5f + random01() * 0.6f;
          p.size0 = (1.0f + random01()) * s;
          p.size1 = (3.0f + random01() * 1.5f) * s;
          p.color0 = Vec4(Vec3(2.6f, 1.1f, 0.3f) * tint * brightness, 1.0f);
          p.color1 = Vec4(Vec3(0.7f, 0.12f, 0.02f) * tint * brightness, 1.0f);
          p.drag = 2.5f;
          p.spin = (random01() - 0.5f) * 2.0f;
        } else if (pick < 0.7f) {  // smoke cloud left behind
          p.position += d * 0.8f * s;
          p.velocity = (d * 2.0f + Vec3(0, 2.5f, 0)) * s;
          p.life = 2.5f + random01() * 2.0f;
          p.size0 = 1.5f * s;
          p.size1 = (5.0f + random01() * 2.0f) * s;
          const float g = 0.12f + random01() * 0.08f;
          // Unlike the other explosion parts, this smoke takes neither tint nor brightness, so it
          // stays dark grey whatever the fire's colour.
          p.color0 = Vec4(Vec3(g), 0.75f);
          p.color1 = Vec4(Vec3(g * 1.5f), 0.0f);
          p.drag = 1.2f;
          p.spin = (random01() - 0.5f) * 0.8f;
          p.additive = false;
        } else {  // sparks and debris
          Vec3 dd = d;
          // Flipping y keeps the unit length, so no normalize is needed here.
          dd.y = std::abs(dd.y);
          p.velocity = dd * (8.0f + random01() * 10.0f) * s;
          p.life = 0.6f + random01() * 0.8f;
          p.size0 = 0.15f * s;
          p.size1 = 0.05f * s;
          p.color0 = Vec4(Vec3(5.0f, 2.5f, 0.7f) * tint * brightness, 1.0f);
          p.color1 = Vec4(Vec3(1.0f, 0.2f, 0.02f) * tint * brightness, 1.0f);
          p.gravity = 9.8f;
          p.drag = 0.5f;
        }
        break;
      }
      case ParticleEffect::Flare: {
        // Long enough that ageing never removes the glow in practice; simulate() clears it when
        // playback stops.
        p.life = 1e9f;
        p.size0 = p.size1 = s;
        p.color0 = p.color1 = Vec4(tint, 1.0f);
        break;
      }
    }
    particles_.push_back(p);
  }
}

void ParticleSystem::update() { simulate(time().deltaTime); }

void ParticleSystem::simulate(float dt) {
  if (dt > 0.0f && !particles_.empty()) {
    for (Particle& p : particles_) {
      p.age += dt;
      // The clamp keeps a long step from reversing the motion: drag 2.5 over 0.5 s would give a
      // factor of -0.25, and becomes 0.
      p.velocity *= std::max(0.0f, 1.0f - p.drag * dt);
      p.velocity.y -= p.gravity * dt;
      p.position += p.velocity * dt;
      p.rotation += p.spin * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
  }
  if (effect == ParticleEffect::Flare) {
    // The glow follows its object and its brightness.
    if (playing_ && particles_.empty()) spawn(1);
    // A stopped flare has to be removed here, since its lifetime would not end it.
    if (!playing_) particles_.clear();
    const Vec3 tint = srgbToLinear(color);
    for (Particle& p : particles_) {
      p.position = object().position();
      p.size0 = p.size1 = size;
      p.color0 = p.color1 = Vec4(tint * brightness, 1.0f);
    }
    return;
  }
  if (!playing_) return;
  play_time_ += dt;
  if (loops()) {
    const float per_second = effect == ParticleEffect::Smoke ? 9.0f : effect == ParticleEffect::Sparks ? 40.0f
                             : effect == ParticleEffect::MuzzleFlash ? 60.0f : 30.0f;
    // The fraction carries over between steps. Smoke at rate 1 and 60 frames per second gains 0.15
    // a step, so the seventh step reaches 1.05, emits one puff and keeps 0.05; without the carry
    // it would never emit.
    emit_accumulator_ += per_second * rate * dt;
    const int n = int(emit_accumulator_);
    emit_accumulator_ -= float(n);
    if (n > 0) spawn(n);
  } else if (play_time_ > 0.0f && particles_.empty()) {
    playing_ = false;  // a burst is over when its last particle is
  }
}

Vec4 ParticleSystem::flashLight(float& range) const {
  range = 0.0f;
  if (effect == ParticleEffect::Explosion && play_time_ < 1.2f && !particles_.empty()) {
    range = 18.0f * size;
    const float k = std::max(0.0f, 1.0f - play_time_ / 1.2f);
    return Vec4(1.0f, 0.55f, 0.2f, 6.0f * k * k * brightness);
  }
  if (effect == ParticleEffect::MuzzleFlash && play_time_ < 0.08f && !particles_.empty()) {
    range = 6.0f * size;
    return Vec4(1.0f, 0.8f, 0.45f, 3.0f * brightness);
  }
  return Vec4(0.0f);
}

void LensFlare::onEnable() { ComponentList<LensFlare>::add(this, list_slot_); }
void LensFlare::onDisable() { ComponentList<LensFlare>::remove(this, list_slot_); }
LensFlare::~LensFlare() { ComponentList<LensFlare>::remove(this, list_slot_); }

}  // namespace engine
