// Particle effects and flares, simulated headless.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

// Runs particle effects and lens flares in a bare World and checks when they start, how their
// particles move and when they end. Each test gets its own fixture and so its own world. Time
// advances in two ways: world.frame() runs the whole world, which is what starts play_on_awake,
// while simulate() steps a single system, so tests using it call play() first. The last test
// passes the same components through a Renderer that has GL switched off and reads the sprite and
// light counts that prepareFrame() leaves in its stats.
class Particles : public ::testing::Test {
 protected:
  // The effect is assigned only after addComponent() has returned, so a system that fixed its
  // effect at creation would run the wrong one. The first test relies on this order.
  ParticleSystem* add(ParticleEffect effect, Vec3 at = {0, 0, 0}) {
    Object* o = world.createObject("Fx");
    o->setPosition(at);
    auto* ps = o->addComponent<ParticleSystem>();
    ps->effect = effect;
    return ps;
  }
  World world;
};

TEST_F(Particles, PlayOnAwakeStartsBeforeTheFirstFrameWithTheEffectSetByCode) {
  ParticleSystem* ps = add(ParticleEffect::Explosion);
  EXPECT_FALSE(ps->isPlaying()) << "not at creation: the effect was set after it";
  world.frame(1.0f / 60);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_GT(ps->particles().size(), 40u);
  ps->object().setActive(false);
  // Clearing play_on_awake between creation and the first frame is early enough, because playback
  // starts in the frame and not in addComponent().
  ParticleSystem* quiet = add(ParticleEffect::Sparks);
  quiet->play_on_awake = false;
  world.frame(1.0f / 60);
  EXPECT_FALSE(quiet->alive());
}

TEST_F(Particles, BurstsEndWhenTheirLastParticleDies) {
  struct Case {
    ParticleEffect effect;
    float longest;  // s a burst may last
  };
  for (const Case c : {Case{ParticleEffect::Sparks, 0.8f}, Case{ParticleEffect::MuzzleFlash, 0.1f},
                       Case{ParticleEffect::Explosion, 4.6f}}) {
    ParticleSystem* ps = add(c.effect);
    ps->play();
    ASSERT_FALSE(ps->particles().empty());
    float t = 0;
    // The 10 s cap turns a burst that never ends into a failed check instead of an endless loop.
    while (ps->alive() && t < 10) {
      ps->simulate(1.0f / 60);
      t += 1.0f / 60;
    }
    EXPECT_FALSE(ps->alive());
    // Time is counted in whole steps, so a burst may overshoot a little: 0.05 s is three steps,
    // which lets sparks run for 51 steps instead of 48.
    EXPECT_LE(t, c.longest + 0.05f);
  }
}

TEST_F(Particles, SmokeRisesAndKeepsComingUntilStopped) {
  ParticleSystem* ps = add(ParticleEffect::Smoke, {0, 1, 0});
  ps->play();
  for (int i = 0; i < 120; ++i) ps->simulate(1.0f / 60);
  ASSERT_GT(ps->particles().size(), 10u);
  float mean_y = 0;
  for (const Particle& p : ps->particles()) mean_y += p.position.y;
  // The emitter sits at y = 1, so after 2 s the particles must have risen by more than half a
  // metre on average.
  EXPECT_GT(mean_y / float(ps->particles().size()), 1.5f);
  ps->stop();
  for (int i = 0; i < 60 * 5; ++i) ps->simulate(1.0f / 60);
  EXPECT_TRUE(ps->particles().empty());
}

TEST_F(Particles, SparksFallAndTimeScaleZeroFreezesThem) {
  ParticleSystem* ps = add(ParticleEffect::Sparks, {0, 5, 0});
  ps->play();
  // A copy, since simulate() changes the live list and the old velocities are needed below.
  const std::vector<Particle> before = ps->particles();
  ps->simulate(0.0f);
  ASSERT_EQ(ps->particles().size(), before.size());
  EXPECT_EQ(ps->particles()[0].position, before[0].position);
  // 1/6 s, before the first spark burns out (0.3 s): every one slowed upward
  // (or sped downward) by gravity.
  for (int i = 0; i < 10; ++i) ps->simulate(1.0f / 60);
  ASSERT_EQ(ps->particles().size(), before.size());
  // Gravity takes 9.8 * 10/60 = 1.63 m/s in ten steps; 90 % of it, 1.47, is demanded. Pairing by
  // index needs the equal sizes asserted above.
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_LT(ps->particles()[i].velocity.y, before[i].velocity.y - 9.8f * (10.0f / 60) * 0.9f);
}

TEST_F(Particles, FlareFollowsItsObjectAndBrightness) {
  ParticleSystem* ps = add(ParticleEffect::Flare, {1, 2, 3});
  ps->play();
  ps->brightness = 0.5f;
  // Moved after play(), so the particle must take its position from the object at each step and
  // not from where it was started.
  ps->object().setPosition({4, 5, 6});
  ps->simulate(1.0f / 60);
  ASSERT_EQ(ps->particles().size(), 1u);
  EXPECT_EQ(ps->particles()[0].position, Vec3(4, 5, 6));
  const float half = ps->particles()[0].color0.r;
  ps->brightness = 1.0f;
  ps->simulate(1.0f / 60);
  EXPECT_NEAR(ps->particles()[0].color0.r, half * 2, 1e-4f);
  ps->stop();
  ps->simulate(1.0f / 60);
  EXPECT_TRUE(ps->particles().empty());
}

TEST_F(Particles, ExplosionsFlashLight) {
  ParticleSystem* ps = add(ParticleEffect::Explosion);
  ps->play();
  float range = 0;
  const Vec4 first = ps->flashLight(range);
  EXPECT_GT(range, 10.0f);
  EXPECT_GT(first.w, 0.0f);
  // 90 steps are 1.5 s, past the end of the flash.
  for (int i = 0; i < 90; ++i) ps->simulate(1.0f / 60);
  EXPECT_EQ(ps->flashLight(range).w, 0.0f) << "gone after 1.2 s";
  ParticleSystem* smoke = add(ParticleEffect::Smoke);
  smoke->play();
  EXPECT_EQ(smoke->flashLight(range).w, 0.0f);
}

TEST_F(Particles, SpritesReachTheRendererOnlyWhenLitAndInView) {
  Object* cam = world.createObject("Cam");
  cam->setPosition({0, 1, -10});
  cam->addComponent<Camera>();
  Renderer& r = world.addSystem<Renderer>(RendererOptions{.use_gl = false, .view_size = {}});
  Object* lamp = world.createObject("Brakelight");
  auto* flare = lamp->addComponent<LensFlare>();
  flare->brightness = 0.4f;
  r.prepareFrame(world);
  EXPECT_EQ(r.stats().sprites, 1);
  flare->brightness = 0.0f;
  r.prepareFrame(world);
  EXPECT_EQ(r.stats().sprites, 0);
  flare->brightness = 1.0f;
  lamp->setPosition({0, 0, -50});  // behind the camera
  r.prepareFrame(world);
  EXPECT_EQ(r.stats().sprites, 0);
  ParticleSystem* ps = add(ParticleEffect::Explosion, {0, 1, 10});
  ps->play();
  r.prepareFrame(world);
  // The flare is still behind the camera at full brightness, so the count is exactly the
  // explosion's particles.
  EXPECT_EQ(r.stats().sprites, int(ps->particles().size()));
  EXPECT_EQ(r.stats().point_lights, 1) << "the explosion's flash";
}

}  // namespace
}  // namespace engine
