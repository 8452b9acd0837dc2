#pragma once
// Vehicle: a car or motorcycle the walking character rides without leaving
// its own mode. The character stands in the vehicle's "VehicleArea" volume,
// presses enter, and is carried at PlayerLocation while it steers with the
// move axes it walks with. While ridden (IsOn, set by the character every
// frame) the vehicle drives itself on its wheel colliders: speed limit,
// anti-roll bar (cars), lean into turns (motorcycles), righting itself when
// it lies on its side, and killing its rider on a hard frontal crash.
//
// Every frame: ground ray, overturn recovery, input, visible wheels. Every
// physics step: the collision copy follows the body; then the motorcycle lean
// or the car anti-roll bar; then the wheel control.
#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/layers.h"
#include "engine/physics/queries.h"
#include "engine/render/render_types.h"  // EnumCodec

namespace engine {
class MeshCollider;
class RigidBody;
class WheelCollider;
struct Collision;
}  // namespace engine
class ThirdPersonController;

enum class VehicleType : uint8_t { Car = 0, Motorcycle = 1 };
template <>
struct engine::EnumNames<VehicleType> {
  static constexpr std::pair<VehicleType, const char*> items[] = {{VehicleType::Car, "car"},
                                                                  {VehicleType::Motorcycle, "motorcycle"}};
};
template <>
struct engine::FieldCodec<VehicleType> : engine::EnumCodec<VehicleType> {
  static const char* typeName() { return "vehicle type"; }
};

class Vehicle : public engine::Behaviour {
 public:
  // --- scene data -------------------------------------------------------------
  engine::Handle<ThirdPersonController> pl;  // the rider; the first in the scene when unset
  VehicleType TypeOfVehicle = VehicleType::Car;
  engine::Handle<engine::Object> SteeringWheel;  // optional, turns with the front wheels
  float MaxVelocity = 60.0f;           // units/s
  float TorqueForce = 2000.0f;         // N*m per driven wheel at full throttle
  float BreakForce = 8000.0f;          // N*m per wheel while braking
  float Friction = 200.0f;             // N*m per wheel at zero throttle
  float AntiRoll = 50000.0f;           // N per unit of travel difference (cars)
  float WheelRotationVelocity = 5.0f;  // steering smoothing, 1/s
  float WheelAngleMax = 45.0f;         // degrees
  float MotocycleAngleMax = 30.0f;     // largest lean, degrees
  engine::Handle<engine::Object> MotorcycleBodyPivot;  // detached, aligned to the ground
  engine::Handle<engine::Object> MotorcycleRotZ;       // lean node below the pivot
  engine::Handle<engine::Object> PlayerLocation;       // the rider's seat
  engine::Handle<engine::Object> LeftHandPositionIK, RightHandPositionIK;
  engine::Handle<engine::Object> LeftFootPositionIK, RightFootPositionIK;
  bool AirControl = false;             // steering and throttle also as body torques
  float InAirForce = 0.0f;
  engine::LayerMask WhatIsGround;      // ground ray and overturn box
  engine::Handle<engine::Object> CenterOfMassPosition;  // centre of mass and ground ray origin
  std::vector<engine::Handle<engine::WheelCollider>> WheelColliders;  // cars: 0, 1 steered front
  std::vector<engine::Handle<engine::Object>> Wheels;  // visible wheels, same order
  bool KillPlayerWhenHitsTooHard = false;
  float VelocityToKillPLayer = 30.0f;  // forward units/s
  bool CheckOverturned = false;
  engine::Vec3 OverturnedCheckOfsset{0.0f};  // along right, up, forward
  engine::Vec3 OverturnedCheckScale{1.0f};   // half extents
  bool GenerateOnStart = false;        // build the collision copy when first active
  engine::Handle<engine::Object> VehicleMesh;  // the visible body

  // --- run-time state -----------------------------------------------------------
  float _horizontal = 0.0f;            // steering, -1..1
  float _vertical = 0.0f;              // throttle, -1 (reverse)..1
  bool _break = false;
  float RotZ = 0.0f;                   // current lean, degrees
  float SmothSteeringWheel = 0.0f;     // degrees
  engine::Handle<engine::RigidBody> rb;
  engine::RaycastHit hit;              // the last ground hit
  bool IsOverturned = false;
  bool IsOn = false;                   // ridden; set by the character every frame
  bool OnFloor = false;
  bool ControllRotation = false;       // the lean is controlled (not on a "Loop")
  engine::Handle<engine::MeshCollider> MeshColliderCorrect;  // the collision copy
  engine::Vec3 pos{0.0f};
  engine::Quat rot{1, 0, 0, 0};

  static constexpr float kGroundRayLength = 5.0f;  // units
  static constexpr float kOverturnLimit = 45.0f;   // degrees of roll left alone

  // Builds the body's collision copy: an undrawn mesh collider on layer 12
  // that follows VehicleMesh. Does nothing when one exists.
  void GenerateMeshColliderCorrection();

  void onStart() override;
  void update() override;
  void fixedUpdate() override;
  void onCollisionEnter(const engine::Collision& collision) override;

 private:
  void groundRay(float dt);
  void overturnRecovery(float dt);
  void readInput();
  void placeWheels();
  void leanAndAlign(float dt);
  void antiRoll();
  void wheelControl(float dt);
  void turnUpright(float factor);
  float forward_speed_before_step_ = 0.0f;  // units/s along the vehicle's forward
};
