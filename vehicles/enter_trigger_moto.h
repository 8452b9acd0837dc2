#pragma once
// Enter_Trigger_Moto, on the entry volume of a motorbike: the character
// walking in may mount the bike (the motorbike button shows), and the
// mounting and dismounting sequences of the rider.
//
// Mounting hangs the deactivated character on this volume (it keeps its
// place beside the bike and follows it every frame, but stays a top-level
// object, so taking the bike away never takes the character with it),
// plays the mounting model for 0.3 s, then shows the seated rider;
// dismounting plays the other way and stands the character up where it got
// on (upright, its heading kept). Either ends 0.1 s later by showing the
// button again.
//
// A bike deactivated or destroyed while ridden (or while mounting or
// dismounting) puts the character back on its feet at least 0.9 m beside
// where the bike was, upright and facing the bike's heading, hides the
// rider and asks the mode switch to go back on foot (exit_moto).
//
// The requests enter_animation / exit_animation are shared by every bike of
// a scene: only the bike the player is at acts on them (the one whose volume
// the player entered last, or the one ridden), and exit_animation only when
// it is ridden; a request no bike can serve is dropped, so it cannot mount
// the player on the next bike walked up to.
#include <string>
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/sequence.h"
#include "engine/core/shared_field.h"

class Enter_Trigger_Moto : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::ObjectRef player;                // the character; taken from the collider that entered
  engine::ObjectRef animation_enter_moto;  // mounting model
  engine::ObjectRef animation_exit_moto;   // dismounting model
  engine::ObjectRef rider;                 // seated rider; empty: the rider of the bike above

  // --- run-time state ---
  bool entering_exiting_moto = false;  // a mounting or dismounting sequence is running

  // --- shared state ---
  ENGINE_SHARED(Enter_Trigger_Moto, bool, player_on_trigger, false);  // the player stands at a motorbike and may mount it
  ENGINE_SHARED(Enter_Trigger_Moto, bool, enter_animation, false);    // one-shot request to play the mounting sequence
  ENGINE_SHARED(Enter_Trigger_Moto, bool, exit_animation, false);     // one-shot request to play the dismounting sequence

  static constexpr float kAnimationTime = 0.3f;  // s the mounting or dismounting model plays
  static constexpr float kSettleTime = 0.1f;     // s before the button shows again
  static constexpr std::string_view kPlayerName = "Player";

  // The player stands in this volume (a character deactivated in it never
  // leaves it), or is hung under it (mounting, riding, dismounting).
  bool playerInside() const { return player_inside_; }
  bool ridden() const { return ridden_; }

  void onCreate() override;
  void onStart() override;
  void update() override;
  void lateUpdate() override;
  void onDisable() override;
  void onTriggerEnter(const engine::TriggerContact& c) override;
  void onTriggerExit(const engine::TriggerContact& c) override;

 private:
  engine::Sequence Enter_Animation();
  engine::Sequence Exit_Animation();
  // The bike the requests are for: the one ridden, else the one whose
  // volume the player entered last; null when the player is at none.
  Enter_Trigger_Moto* holder() const;
  engine::Object* riderObject();
  void showRider();
  void rename(std::string_view name);
  void hang(engine::Object& p);
  void follow();
  void standBeside();

  bool player_inside_ = false;
  bool ridden_ = false;
  uint64_t entered_stamp_ = 0;  // order of the player's entries into bike volumes
  engine::Vec3 hung_position_{0.0f};  // the hung character, in this volume's space
  engine::Quat hung_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
};
