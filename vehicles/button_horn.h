#pragma once
// Button_Horn: the horn button of the car controls. It keeps its icon shown
// and, on press and release (Horning), puts the car horn clip on the
// button's own audio source; playing it is the button's scene setup (an
// "on_click" handler calling the source's Play). The truck, police and
// motorbike horn clips are held for scene data but never selected.
#include "engine/audio/clip_library.h"
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class Button_Horn : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::ObjectRef horn_image;  // the horn icon
  engine::AudioClipRef horn_car;
  engine::AudioClipRef horn_truck;
  engine::AudioClipRef horn_police;
  engine::AudioClipRef horn_moto;

  void update() override;
  // Button handler: 1 on press, 0 on release (the value does not matter).
  void Horning(int value);
};
