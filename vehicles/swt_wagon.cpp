/*
 * Eases the part's world x toward its coupling, then aims it there.
 */
#include "vehicles/swt_wagon.h"

#include "engine/core/game_math.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"

ENGINE_REGISTER(SwtWagon) {
  t.field("TargetConnection", &SwtWagon::TargetConnection);
  t.field("Speed", &SwtWagon::Speed);
}

void SwtWagon::fixedUpdate() {
  engine::Object* coupled = TargetConnection.get();
  if (!coupled) return;
  const engine::Vec3 own = object().position();
  const engine::Vec3 coupling = coupled->position();
  const engine::Vec3 target{coupling.x, own.y, own.z};
  // With Speed 10 and a 0.02 s step, a fifth of the x gap closes.
  object().setPosition(engine::lerpClamped(own, target, Speed * time().deltaTime));
  object().lookAt(coupling);
}
