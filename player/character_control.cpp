/*
 * Turns look input into a pitch on the child camera and a yaw on the whole body, then walks along
 * the body's axes. The turn comes first, so a step already follows this frame's heading. A missing
 * camera or mover drops only its own part.
 */
#include "player/character_control.h"

#include <algorithm>

#include "engine/core/input.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/kits/third_person_input.h"

ENGINE_REGISTER(CharacterControl) {
  t.field("speed", &CharacterControl::speed);
  t.field("xRotation", &CharacterControl::xRotation);
}

void CharacterControl::onCreate() {
  motion_ = engine::Handle<engine::CharacterMotion>(gameObject()->getComponent<engine::CharacterMotion>());
  cam = engine::Handle<engine::Object>(gameObject()->findChild("Camera"));
}

void CharacterControl::update() {
  using engine::kits::TpAxis;
  engine::kits::ThirdPersonInput& in = engine::kits::thirdPersonInput(world());
  in.setLookWanted(true);  // the pointer stays locked while it walks

  // Look: the pitch input accumulates past the limit, so looking back has to
  // undo the excess first.
  xRotation -= in.axis(TpAxis::MouseY);
  // With 75 accumulated the camera shows 70, and the first 5 degrees back do not move the view.
  if (engine::Object* c = cam.get()) c->setLocalEulerAngles({std::clamp(xRotation, -kPitchLimit, kPitchLimit), 0, 0});
  object().rotate({0.0f, in.axis(TpAxis::MouseX), 0.0f});

  engine::Vec3 direction = object().right() * in.axis(TpAxis::MoveHorizontal) +
                           object().forward() * in.axis(TpAxis::MoveVertical);
  direction.y = 0.0f;
  // Right 1 and forward 1 have length 1.41 and shrink to 1; shorter input keeps its length and
  // walks slower.
  if (glm::length(direction) > 1.0f) direction = glm::normalize(direction);
  const float s = input().getKey(engine::Key::LeftShift) ? speed * kRunFactor : speed;
  if (engine::CharacterMotion* m = motion_.get()) m->move(direction * s, time().deltaTime);
}
