#include "vehicles/player_position.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "state/game_names.h"

ENGINE_REGISTER(Player_Position) { t.field("player", &Player_Position::player); }

void Player_Position::update() {
  // The lookup sees active objects only, but a kept reference survives the
  // character being deactivated while it sits in a vehicle.
  if (!player.get()) player = engine::ObjectRef(world().find(objname::kPlayer));
  engine::Object* p = player.get();
  if (!p) return;
  if (p->parent()) {
    // Seated: the character hangs under the vehicle; its top object is the vehicle.
    engine::Object* vehicle = p->root();
    object().setPositionAndRotation(vehicle->position(), vehicle->rotation());
  } else {
    object().setPositionAndRotation(p->position() + engine::Vec3(0.0f, kChestHeight, 0.0f),
                                    p->rotation());
  }
}
