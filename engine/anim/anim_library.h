#pragma once
// Clips and controllers by name: registered procedural clips first, then
// JSON files under the assets folder, read through the checked readers and
// cached. A bad file is refused whole with one error line naming the file,
// the place in it and the field; whoever asked keeps what it had.
//
// Clip file, assets/anim/clips/<name>.json:
//
//   { "length": 1.0,                 s, 0.001..600
//     "loop": true,                  default false
//     "tracks": {                    bone by role ("LeftUpperLeg") or bone name
//       "LeftUpperLeg": { "rot": [[0.0, [20, 0, 0]], [0.5, [-20, 0, 0]]],
//                         "pos": [[0.0, [0, 0, 0]], [0.5, [0, 0.02, 0]]] } },
//     "root": { "pos": [[0, [0, 0, 0]], [1.0, [0, 0, 1.4]]],      root motion, m
//               "rot": [[0, [0, 0, 0]], [1.0, [0, 90, 0]]] },
//     "events": [{ "time": 0.25, "method": "FootL" }] }
//
//   Keys are [time, value] pairs in rising time order, times in 0..length.
//   "rot" values are Euler degrees [pitch x, yaw y, roll z] (applied y, x, z)
//   or a quaternion [x, y, z, w], relative to the bone's rest rotation;
//   "pos" values are metres added to the bone's rest position (a track
//   usually keys "rot" only; the hips may bob with "pos"). A loop blends from
//   its last key back to its first; root tracks never wrap, so a looping
//   walk keys its root at 0 and at its length. Up to 256 tracks, 4096 keys a
//   track, 256 events.
//
// Controller file, assets/anim/controllers/<name>.json:
//
//   { "parameters": { "velocity": "float", "armed": "bool", "die": "trigger",
//                     "gear": { "type": "int", "default": 2 } },
//     "layers": [
//       { "name": "Base",
//         "default": "Locomotion",               the state it starts in (needed with several)
//         "states": {
//           "Locomotion": { "blend1d": { "param": "velocity",
//                                        "points": [{ "clip": "idle", "at": 0 },
//                                                   { "clip": "walk", "at": 1 },
//                                                   { "clip": "run", "at": 1.5, "speed": 1.1 }] } },
//           "Strafe": { "blend2d": { "x": "horizontal", "y": "vertical",
//                                    "points": [{ "clip": "idle", "at": [0, 0] },
//                                               { "clip": "walk", "at": [0, 1] }] } },
//           "Roll": { "clip": "roll", "speed": 1.2, "speed_param": "rollspeed" },
//           "Nothing": {} },                     plays nothing (upper layers: lets the base show)
//         "transitions": [
//           { "from": "Locomotion", "to": "Roll", "when": ["roll"], "blend": 0.1 },
//           { "from": "any", "to": "Die", "when": ["die"], "blend": 0.2 },
//           { "from": "Roll", "to": "Locomotion", "exit_time": 0.9, "blend": 0.2 },
//           { "from": "Idle", "to": "Walk", "when": [["velocity", ">", 0.1], "!armed"] }] },
//       { "name": "Armed", "weight": 0, "mask": ["Spine"], "mask_exclude": ["Head"],
//         "additive": false, "states": { ... }, "transitions": [ ... ] }] }
//
//   Parameter types: "bool", "float", "int", "trigger"; "default" 0 unless given.
//   A state holds one of "clip", "blend1d", "blend2d" or nothing; "speed"
//   (default 1) and "speed_param" (a float parameter multiplying it).
//   Conditions, all of which must hold: "name" (bool or trigger set), "!name"
//   (bool clear), [name, op, number] with op ">", "<", "==", "!=" (floats
//   and ints). A transition with a trigger among its conditions clears the
//   trigger when it fires. "blend" is the cross-fade in seconds (default
//   0.25); "exit_time" (normalised time of the source state: below 1 in every
//   cycle, 1 or more once) makes it wait; a transition needs "when" or
//   "exit_time". "offset" starts the target at that normalised time. "from":
//   "any" transitions are looked at first, from every state (not into the
//   state already playing unless "to_self": true). Layer 0 always plays at
//   full weight; other layers start at "weight" (default 1) and cover only the
//   bones of "mask" (role or bone names, with everything below them; none:
//   all bones) minus "mask_exclude".
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/anim/clip.h"
#include "engine/anim/controller.h"
#include "engine/core/system.h"

namespace engine {
class FileSystem;
class World;
}  // namespace engine

namespace engine::anim {

inline constexpr size_t kMaxClipTracks = 256;
inline constexpr size_t kMaxTrackKeys = 4096;
inline constexpr size_t kMaxClipEvents = 256;
inline constexpr float kMaxClipLength = 600.0f;  // s
inline constexpr size_t kMaxControllerParams = 256;
inline constexpr size_t kMaxControllerLayers = 16;
inline constexpr size_t kMaxLayerStates = 256;
inline constexpr size_t kMaxLayerTransitions = 1024;
inline constexpr size_t kMaxBlendPoints = 64;

using ClipFactory = std::function<Clip()>;
// Finds a clip by name for a controller being read; null with `error` set.
using ClipLookup = std::function<std::shared_ptr<const Clip>(std::string_view name, std::string& error)>;

// Reads a clip document; null with `error` set (one line: file, place, field).
std::shared_ptr<Clip> parseClip(std::string_view text, const std::string& file, std::string name, std::string& error);
std::shared_ptr<Controller> parseController(std::string_view text, const std::string& file, std::string name,
                                            const ClipLookup& clips, std::string& error);

class AnimLibrary : public System {
 public:
  AnimLibrary(std::filesystem::path assets_dir, FileSystem& fs);

  // The world's library (installAnimation), or one shared by worlds that
  // have none, on their assets folder and the real file system.
  static AnimLibrary& of(World& world);

  // Procedural clips every library knows; register beside the code that
  // builds them (a static registrar), before the first lookup of that name.
  static void registerGlobalClip(std::string name, ClipFactory factory);
  // Clips and controllers of this library only (tests, generated content).
  void addClip(std::shared_ptr<const Clip> clip);
  void addController(std::shared_ptr<const Controller> controller);

  // Null with `error` set when there is none of that name or its file is bad.
  std::shared_ptr<const Clip> clip(std::string_view name, std::string& error);
  std::shared_ptr<const Controller> controller(std::string_view name, std::string& error);

  // "anim/clips/walk.json" under the assets folder.
  std::filesystem::path clipPath(std::string_view name) const;
  std::filesystem::path controllerPath(std::string_view name) const;

 private:
  std::filesystem::path assets_dir_;
  FileSystem& fs_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const Clip>, std::less<>> clips_;
  std::map<std::string, std::shared_ptr<const Controller>, std::less<>> controllers_;
};

// Adds the world's AnimLibrary (engine/app/modules.cpp).
void installAnimation(World& world);

}  // namespace engine::anim
