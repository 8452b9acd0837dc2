#pragma once
// Timed props: AutoDestroy removes its object after a while, AutoDisable
// deactivates it, AutoSpawner copies a template at its own pose once or at
// a steady rate.
#include "engine/core/behaviour.h"
#include "engine/core/template.h"

class AutoDestroy : public engine::Behaviour {
 public:
  float SecondsToDestroy = 0.0f;  // s of game time
  void onCreate() override;
};

class AutoDisable : public engine::Behaviour {
 public:
  float SecondsToDisable = 0.0f;  // s of game time
  void onCreate() override;
  void Disable();
};

class AutoSpawner : public engine::Behaviour {
 public:
  engine::TemplateRef Template;
  float TimeToSpawn = 2.0f;    // s before the first copy
  bool Repeat = false;
  float RepeatingTime = 1.0f;  // s between copies; 0 or less spawns once (with a warning)
  void onCreate() override;
  void SpawnTemplate();
};
