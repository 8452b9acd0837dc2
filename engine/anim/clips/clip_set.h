#pragma once
// The clip set of the game's people: every clip the player character,
// pedestrians, police officers, drivers and riders play, authored in code on
// the authoring rig (body_pose.h) and stored as data under assets/anim/clips/.
// tools/clipgen writes those files from buildClipSet(); a test checks that
// the stored files are what this code makes, so neither drifts.
#include <string>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/anim/clips/gait.h"

namespace engine::anim::clips {

// Clip names, as the state machines in assets/anim/ use them.
namespace clip {
inline constexpr const char* kIdle = "idle";
inline constexpr const char* kWalk = "walk";
inline constexpr const char* kRun = "run";
inline constexpr const char* kSprint = "sprint";
inline constexpr const char* kCrouchIdle = "crouch_idle";
inline constexpr const char* kCrouchWalk = "crouch_walk";
inline constexpr const char* kTurnLeft = "turn_left";
inline constexpr const char* kTurnRight = "turn_right";
inline constexpr const char* kPanicRun = "panic_run";
inline constexpr const char* kArmedWalkPrefix = "armed_walk_";  // + forward, back, left, right
inline constexpr const char* kArmedRunPrefix = "armed_run_";
inline constexpr const char* kJump = "jump";
inline constexpr const char* kFall = "fall";
inline constexpr const char* kLand = "land";
inline constexpr const char* kRoll = "roll";
inline constexpr const char* kUpperUnarmed = "upper_unarmed";
inline constexpr const char* kUpperPistol = "upper_pistol";
inline constexpr const char* kUpperRifle = "upper_rifle";
inline constexpr const char* kAimPistol = "aim_pistol";
inline constexpr const char* kAimRifle = "aim_rifle";
inline constexpr const char* kFirePistol = "fire_pistol";
inline constexpr const char* kFireRifle = "fire_rifle";
inline constexpr const char* kReload = "reload";
inline constexpr const char* kPullBolt = "pull_bolt";
inline constexpr const char* kPunch1 = "punch_1";
inline constexpr const char* kPunch2 = "punch_2";
inline constexpr const char* kPunch3 = "punch_3";
inline constexpr const char* kHitFront = "hit_front";
inline constexpr const char* kHitBack = "hit_back";
inline constexpr const char* kDeathFront = "death_front";
inline constexpr const char* kDeathBack = "death_back";
inline constexpr const char* kCarEnter = "car_enter";
inline constexpr const char* kCarEnterPull = "car_enter_pull";
inline constexpr const char* kCarExit = "car_exit";
inline constexpr const char* kSit = "sit";
inline constexpr const char* kDrive = "drive";
inline constexpr const char* kDriveLeft = "drive_turn_left";
inline constexpr const char* kDriveRight = "drive_turn_right";
inline constexpr const char* kOfficerExitCar = "officer_exit_car";
inline constexpr const char* kMotoMount = "moto_mount";
inline constexpr const char* kMotoDismount = "moto_dismount";
inline constexpr const char* kMotoRide = "moto_ride";
inline constexpr const char* kMotoLeanLeft = "moto_lean_left";
inline constexpr const char* kMotoLeanRight = "moto_lean_right";
inline constexpr const char* kScream = "scream";
inline constexpr const char* kPulledOut = "pulled_out";
}  // namespace clip

// The settings of every gait of the set (tests measure each at its speed).
std::vector<GaitSettings> gaitSettings();

// The clips authored as key stances (actions.cpp).
std::vector<Clip> actionClips();

// Every clip of the set, gaits first.
std::vector<Clip> buildClipSet();

// The seat geometry the car and motorbike clips are made for (root space of
// the seated model: origin on the car's floor under the seat's front edge).
inline constexpr float kSeatHeight = 0.3f;    // m, seat above the root
inline constexpr float kCarStepIn = 0.75f;    // m, from the door outside to the seat (along +x)

}  // namespace engine::anim::clips
