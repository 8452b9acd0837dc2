#pragma once
// The city selection screen: TimeSelection (next and back) and
// TimeSelection_Buttons (the day or night choice and its selector frame).
// The night city's unlock button is TimeSelection_Button_Unlock.
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class TimeSelection : public engine::Behaviour {
 public:
  // --- button handlers ---
  void Next();  // to the loader of the chosen city
  void Back();  // to the vehicle showroom
};

class TimeSelection_Buttons : public engine::Behaviour {
 public:
  // --- scene data (interface elements; siblings, so local positions match) ---
  engine::ObjectRef selector;   // the frame that marks the choice
  engine::ObjectRef button_01;  // day city
  engine::ObjectRef button_02;  // night city

  void onStart() override;
  void update() override;

  // --- button handlers ---
  void Button_01();
  void Button_02();
};
