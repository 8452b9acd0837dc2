/*
 * Stores where each leaf stands at creation, derives its open position from that, and then eases
 * the leaf towards one of the two every frame. onCreate() has to run before update(), which reads
 * these positions. They are world positions, so leaves of a door moved later would return to the
 * old place.
 */
#include "player/sci_fi_door.h"

#include "engine/core/game_math.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "player/third_person_controller.h"

ENGINE_REGISTER(SciFiDoor) {
  t.field("PlayerDistanceToOpen", &SciFiDoor::PlayerDistanceToOpen);
  t.field("DoorMovementLenght", &SciFiDoor::DoorMovementLenght);
  t.field("DoorSpeed", &SciFiDoor::DoorSpeed);
  t.field("LeftDoor", &SciFiDoor::LeftDoor);
  t.field("RightDoor", &SciFiDoor::RightDoor);
}

void SciFiDoor::onCreate() {
  const engine::Object* left = LeftDoor.get();
  const engine::Object* right = RightDoor.get();
  if (!left || !right)
    engine::Log::warning("SciFiDoor on '" + object().path() + "': " + (left ? "RightDoor" : "LeftDoor") +
                         " is not set; that leaf stays put");
  if (left) {
    LeftDoorStart = left->position();
    // With DoorMovementLenght 2, a leaf at x = 0 whose right axis is +x opens to x = -2.
    LeftDoorOpened = LeftDoorStart - left->right() * DoorMovementLenght;
  }
  if (right) {
    RightDoorStart = right->position();
    RightDoorOpened = RightDoorStart + right->right() * DoorMovementLenght;
  }
  player = engine::Handle<ThirdPersonController>(world().findObjectOfType<ThirdPersonController>());
}

void SciFiDoor::update() {
  // Looked up again while there is none (the character may come later).
  if (!player) player = engine::Handle<ThirdPersonController>(world().findObjectOfType<ThirdPersonController>());
  const ThirdPersonController* c = player.get();
  // No character counts as out of range, so the door closes.
  const bool open = c && glm::distance(c->object().position(), object().position()) < PlayerDistanceToOpen;
  // At 8 per second a 0.02 s frame gives 0.16 of the remaining way, so leaves slow down near the
  // end.
  const float t = DoorSpeed * time().deltaTime;
  auto ease = [&](engine::Object* leaf, const engine::Vec3& start, const engine::Vec3& opened) {
    if (leaf) leaf->setPosition(engine::lerpClamped(leaf->position(), open ? opened : start, t));
  };
  ease(LeftDoor.get(), LeftDoorStart, LeftDoorOpened);
  ease(RightDoor.get(), RightDoorStart, RightDoorOpened);
}
