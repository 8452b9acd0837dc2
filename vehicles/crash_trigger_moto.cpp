/*
 * Detects a ridden motorbike hitting a listed obstacle, marks its rider as crashed and steps the
 * camera through two timed rounds of switches. The contact is filtered first, then the rider's
 * state decides whether it counts as a new crash.
 */
#include "vehicles/crash_trigger_moto.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/message.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/kits/motorbike_physics_controller.h"
#include "engine/kits/motorbike_rider.h"
#include "engine/physics/collider.h"

ENGINE_REGISTER(CrashTrigger_Moto) {
  t.field("rider", &CrashTrigger_Moto::rider);
  t.field("camera_moto", &CrashTrigger_Moto::camera_moto);
}

// Compares whole names, so a listed name with anything added to it does not match.
bool CrashTrigger_Moto::isObstacle(std::string_view name) {
  return std::find(kObstacles.begin(), kObstacles.end(), name) != kObstacles.end();
}

// Takes an unset rider from the bike controller above this object and keeps it for later contacts.
engine::Object* CrashTrigger_Moto::riderObject() {
  if (!rider.get())
    if (auto* bike = object().getComponentInParent<engine::kits::MotorbikePhysicsController>())
      rider = bike->rider;
  return rider.get();
}

void CrashTrigger_Moto::update() {
  // Retried every frame while empty, because the look-up finds active objects only.
  if (!camera_moto.get()) camera_moto = world().find(kCameraName);
}

void CrashTrigger_Moto::onTriggerEnter(const engine::TriggerContact& c) {
  if (c.self && c.self->gameObject() != &object()) return;  // another collider of the bike
  if (!c.other_object || !isObstacle(c.other_object->name())) return;
  engine::Object* r = riderObject();
  if (!r || !r->activeInHierarchy()) return;  // nobody rides it
  auto* seat = r->getComponent<engine::kits::MotorbikeRider>();
  // A bike sliding on after its rider was thrown off runs into the other
  // blocks of a barrier: that is still the one crash, with its one round of
  // camera steps.
  if (seat && (seat->crashed || seat->thrown())) return;
  // Set before the camera sequence starts, so the next contact is stopped by the check above.
  if (seat) seat->crashed = true;
  engine::Log::info("CrashTrigger_Moto on '" + object().path() + "': crashed into '" + c.other_object->name() + "'");
  startSequence(Crash_Camera(), "Crash_Camera");
}

void CrashTrigger_Moto::switchCamera() {
  if (engine::Object* cam = camera_moto.get())
    cam->sendMessage(kCameraSwitch, {}, engine::MessageMode::Required);
}

engine::Sequence CrashTrigger_Moto::Crash_Camera() {
  for (int round = 0; round < 2; ++round) {
    co_await engine::wait(kStepWait);
    // The last switch of a round stands outside the loop, so no step wait follows it. With 3 steps
    // a round runs switch, wait, switch, wait, switch.
    for (int i = 0; i < kStepsPerRound - 1; ++i) {
      switchCamera();
      co_await engine::wait(kStepWait);
    }
    switchCamera();
    if (round == 0) co_await engine::wait(kSecondRound);
  }
}
