#pragma once
// CrashTrigger_Moto, a trigger volume at the front of the motorbike: running
// into an obstacle named "Collider1", "Collider2" or "Collider3" throws the
// rider off (the rider's crashed flag; the bike then falls and the rider
// goes limp) and steps the motorbike camera's views four times at once and
// four times again about 5 s later.
//
// Only a ridden bike crashes: a parked one pushed against an obstacle throws
// nobody (its rider is hidden, and would otherwise fall at the next mount),
// and a bike whose rider is already thrown slides on into the next block
// without a second round of camera steps. A rider seated again (mounted
// anew) crashes again, beside a round that may still run.
#include <array>
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/sequence.h"

class CrashTrigger_Moto : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::ObjectRef rider;        // seated rider (MotorbikeRider); empty: the rider of the bike above
  engine::ObjectRef camera_moto;  // the motorbike camera; looked up by name while unset

  static constexpr std::string_view kCameraName = "Camera_Moto";
  static constexpr std::string_view kCameraSwitch = "CameraSwitch";
  static constexpr std::array<std::string_view, 3> kObstacles = {"Collider1", "Collider2", "Collider3"};
  static constexpr float kStepWait = 0.01f;    // s: each camera step falls in its own frame
  static constexpr float kSecondRound = 5.0f;  // s between the two rounds of steps
  static constexpr int kStepsPerRound = 4;

  static bool isObstacle(std::string_view name);

  void update() override;
  void onTriggerEnter(const engine::TriggerContact& c) override;

 private:
  engine::Sequence Crash_Camera();
  void switchCamera();
  engine::Object* riderObject();
};
