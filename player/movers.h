#pragma once
// Props that move by themselves: AutoRotator spins at a steady rate;
// ShootTargetMovement slides a target sideways, turning back at obstacles.
#include "engine/core/behaviour.h"
#include "engine/render/render_types.h"  // EnumCodec
#include "engine/core/math.h"

enum class RotationSpace : uint8_t { Local, World };
template <>
struct engine::EnumNames<RotationSpace> {
  static constexpr std::pair<RotationSpace, const char*> items[] = {{RotationSpace::Local, "local"},
                                                                    {RotationSpace::World, "world"}};
};
template <>
struct engine::FieldCodec<RotationSpace> : engine::EnumCodec<RotationSpace> {
  static const char* typeName() { return "rotation space"; }
};

class AutoRotator : public engine::Behaviour {
 public:
  float Speed = 1.0f;
  engine::Vec3 RotateAxis{0.0f, 1.0f, 0.0f};  // degrees per second per unit of Speed
  RotationSpace Space = RotationSpace::Local;
  void update() override;
};

class ShootTargetMovement : public engine::Behaviour {
 public:
  float Speed = 3.0f;          // units/s
  bool rightmovement = false;  // moving towards its own +x
  static constexpr float kProbeLength = 0.5f;  // units, each side
  void update() override;
};
