/*
 * Keeps the horn icon active and puts the car horn clip on the button's own source; the handler
 * prepares the clip and does not start it.
 */
#include "vehicles/button_horn.h"

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"

ENGINE_REGISTER(Button_Horn) {
  t.field("horn_image", &Button_Horn::horn_image);
  t.field("horn_car", &Button_Horn::horn_car);
  t.field("horn_truck", &Button_Horn::horn_truck);
  t.field("horn_police", &Button_Horn::horn_police);
  t.field("horn_moto", &Button_Horn::horn_moto);
  t.method("Horning", &Button_Horn::Horning);
}

void Button_Horn::update() {
  if (engine::Object* image = horn_image.get()) image->setActive(true);
}

void Button_Horn::Horning(int) {
  // The release finds horn_car already set, so it does not cut off the sound.
  engine::AudioSource* source = object().getComponent<engine::AudioSource>();
  // Setting the clip stops what the source plays: only when it changes.
  if (source && !(source->clip == horn_car)) source->setClip(horn_car);
}
