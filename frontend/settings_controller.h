#pragma once
// Settings_Controller: the settings panel of the main menu and the pause
// panel of a city. It chooses the driving control scheme (on-screen buttons
// or tilt), sets the steering sensitivity from its slider, switches the music
// on and off and, as a pause panel, stops game time until the player
// continues or goes back to the main menu.
//
// The behaviour sits on the panel's root object: Continue and Close destroy
// that object.
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class Settings_Controller : public engine::Behaviour {
 public:
  // --- scene data ---
  bool pause = false;                        // the panel stops game time while it exists
  engine::ObjectRef sensibility_slider;      // Slider whose value is the steering sensitivity
  engine::ObjectRef ticker_music;            // check mark shown while music is on
  engine::ObjectRef ticker_button;           // check mark of the on-screen buttons scheme
  engine::ObjectRef ticker_tilt;             // check mark of the tilt scheme

  void onCreate() override;
  void onStart() override;
  void update() override;

  // --- button handlers ---
  void Controls_Buttons();
  void Controls_Tilt();
  void Button_Music();
  void PrivacyPolicy();
  void Continue();
  void Close();
  void MainMenu();

 private:
  void closePanel();
};
