#pragma once
// Simple particle effects, simulated on the CPU in world space with scaled
// game time and drawn as soft camera-facing sprites in one call per blend
// mode. Each effect is a tuned preset; scene data picks one and scales it.
//
//   smoke         grey puffs rising and spreading (loops)
//   sparks        a burst of hot points thrown out and falling
//   muzzle_flash  a very short bright flash along +z, with a flash of light
//   explosion     fireball, sparks and a smoke cloud, with a flash of light
//   flare         one steady glow (lamps, beacons), `brightness` sets it
//
// Scene data:
//   {"type": "ParticleSystem", "effect": "explosion", "size": 1.5, "play_on_awake": true}
#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/render/render_types.h"

namespace engine {

enum class ParticleEffect { Smoke, Sparks, MuzzleFlash, Explosion, Flare };
template <>
struct EnumNames<ParticleEffect> {
  static constexpr std::pair<ParticleEffect, const char*> items[] = {
      {ParticleEffect::Smoke, "smoke"},
      {ParticleEffect::Sparks, "sparks"},
      {ParticleEffect::MuzzleFlash, "muzzle_flash"},
      {ParticleEffect::Explosion, "explosion"},
      {ParticleEffect::Flare, "flare"}};
};
template <>
struct FieldCodec<ParticleEffect> : EnumCodec<ParticleEffect> {
  static const char* typeName() { return "particle effect"; }
};

struct Particle {
  Vec3 position{0.0f};
  Vec3 velocity{0.0f};
  float age = 0.0f;       // s
  float life = 1.0f;      // s
  float size0 = 1.0f;     // m at birth
  float size1 = 1.0f;     // m at death
  float rotation = 0.0f;  // radians
  float spin = 0.0f;      // radians per second
  Vec4 color0{1.0f};      // linear rgb, alpha
  Vec4 color1{1.0f};
  float drag = 0.0f;      // 1/s
  float gravity = 0.0f;   // m/s^2, downward
  bool additive = true;
};

class ParticleSystem : public Behaviour {
 public:
  ParticleEffect effect = ParticleEffect::Smoke;
  bool play_on_awake = true;  // plays before its first frame
  bool loop = false;          // smoke and flare loop whatever this says
  float size = 1.0f;          // scale of the whole effect
  float rate = 1.0f;          // multiplier of the effect's emission rate
  Color color{1, 1, 1, 1};    // tint
  float brightness = 1.0f;    // glow strength (flare, fire, flashes)

  void play();
  void stop();                // stops emitting; live particles fade out
  void clear();               // removes every particle at once
  void emit(int count);       // extra particles of the effect now
  bool isPlaying() const { return playing_; }
  bool alive() const { return playing_ || !particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }
  // Light this effect gives off now (explosions, muzzle flashes): rgb * intensity, range.
  Vec4 flashLight(float& range) const;

  void onEnable() override;
  void onStart() override;
  void onDisable() override;
  void update() override;
  ~ParticleSystem() override;
  uint32_t list_slot_ = UINT32_MAX;

  // One simulation step (update() calls it with the frame's scaled time).
  void simulate(float dt);

 private:
  void spawn(int count);
  float random01();
  bool loops() const;
  std::vector<Particle> particles_;
  bool playing_ = false;
  bool started_playing_ = false;
  float emit_accumulator_ = 0.0f;
  float play_time_ = 0.0f;  // s since play()
  uint32_t rng_ = 0x9e3779b9u;
};

// A steady glow around a lamp (brake lights, headlights, beacons): one
// additive sprite. `brightness` 0 hides it.
//   {"type": "LensFlare", "brightness": 0.4, "color": "#ff2010", "size": 0.5}
class LensFlare : public Behaviour {
 public:
  float brightness = 1.0f;  // 0..2
  Color color{1.0f, 0.9f, 0.7f, 1.0f};
  float size = 0.6f;        // m, sprite width at brightness 1

  void onEnable() override;
  void onDisable() override;
  ~LensFlare() override;
  uint32_t list_slot_ = UINT32_MAX;
};

}  // namespace engine
