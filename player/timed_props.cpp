/*
 * Each behaviour starts its own timer in onCreate, so the delay fields must hold their values by
 * then. AutoDestroy hands its delay to the world, while the other two schedule a method by its
 * name. Those strings repeat the t.method names, and the compiler checks neither, so a rename must
 * change both.
 */
#include "player/timed_props.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

ENGINE_REGISTER(AutoDestroy) { t.field("SecondsToDestroy", &AutoDestroy::SecondsToDestroy); }
ENGINE_REGISTER(AutoDisable) {
  t.field("SecondsToDisable", &AutoDisable::SecondsToDisable);
  t.method("Disable", &AutoDisable::Disable);
}
ENGINE_REGISTER(AutoSpawner) {
  t.field("Template", &AutoSpawner::Template);
  t.field("TimeToSpawn", &AutoSpawner::TimeToSpawn);
  t.field("Repeat", &AutoSpawner::Repeat);
  t.field("RepeatingTime", &AutoSpawner::RepeatingTime);
  t.method("SpawnTemplate", &AutoSpawner::SpawnTemplate);
}

void AutoDestroy::onCreate() { world().destroy(gameObject(), SecondsToDestroy); }

void AutoDisable::onCreate() { invoke("Disable", SecondsToDisable); }

void AutoDisable::Disable() { gameObject()->setActive(false); }

void AutoSpawner::onCreate() {
  if (!Repeat) {
    invoke("SpawnTemplate", TimeToSpawn);
    return;
  }
  // A rate of 0 or less would spawn every frame without end (or never stop
  // asking): it spawns once instead, and says so.
  if (!(RepeatingTime > 0.0f)) {
    // The negated test also brings NaN here, which a plain "<= 0" would let through.
    engine::Log::warning("AutoSpawner on '" + gameObject()->path() + "': RepeatingTime " +
                         std::to_string(RepeatingTime) + " is not above 0; it spawns once");
    invoke("SpawnTemplate", TimeToSpawn);
    return;
  }
  // With Repeat on and the default times, copies are due at 2 s, 3 s, 4 s and so on.
  invokeRepeating("SpawnTemplate", TimeToSpawn, RepeatingTime);
}

void AutoSpawner::SpawnTemplate() {
  // The pose is read at each call, so a moving spawner leaves every copy where it stands at that
  // moment.
  world().instantiate(Template, gameObject()->position(), gameObject()->rotation());
}
