#pragma once
// Automation scripts (--script FILE): drive a run like a player and check
// expectations. One command per line; '#' starts a comment; words are
// separated by blanks, and a double-quoted word may hold blanks. Commands run
// before a frame, in order, until one waits; then the frame runs.
//
// <Object> is a name ("Button_Play") or a path of names from an object down
// ("Hud/Button_Pause", "Vehicles/Car_1/Body"; a leading '/' starts at a root,
// as World::findPath reads it); a name with blanks is written
// in double quotes ("Camera_Rig/Main Camera"). Only active objects are
// found, except by `expect inactive`. Numbers are plain decimals. Positions
// are world metres; canvas points are units of the interface's reference
// layout (1344 x 756 in the game's canvases), origin bottom-left, y up, as
// scene data writes them; they are mapped through the lowest root canvas.
//
// Time
//   wait <seconds>                      let that much unscaled time pass
//   frames <n>                          let n frames pass
// Interface elements by name (no hit test: the element is pressed directly)
//   press <Object>                      press and release an interface element
//   hold <Object> / release <Object>    press and keep it down / let it go
// Fingers (real pointer events through the interface's event system, which
// hits whatever is on top: a covered button or an ad takes the touch)
//   tap <x> <y>                         a finger down at a canvas point and up the
//                                       next frame; the script waits for the lift
//   tap <Object>                        the same at the middle of the element as
//                                       laid out now (whatever is on top there takes it)
//   drag <x1> <y1> <x2> <y2> <seconds>  down at the first point, moved every frame
//                                       to the second over that much unscaled time,
//                                       held still there one frame, then lifted;
//                                       the script waits for the lift
//   drag <Object> <dx> <dy> <seconds>   the same from the middle of the element,
//                                       by (dx, dy) canvas points (look by touch)
//   hold-touch <Object> <seconds> [<dx> <dy>]
//                                       a finger down at the middle of the element,
//                                       slid by (dx, dy) canvas points over 0.1 s
//                                       (a thumb on a stick), held there, lifted
//                                       after <seconds> in all; the script goes on
//                                       meanwhile (walk while tapping a button)
// Keys, sticks, tilt
//   key <Name> down|up|press            a keyboard key (press = down, then up next frame)
//   hold-key <Name> <seconds>           key down now, up after that much unscaled
//                                       time; the script goes on meanwhile (hold
//                                       the accelerator while steering)
//   axis <axis> <value> [<seconds>]     a gamepad axis: leftx lefty rightx righty
//                                       (-1..1, y up) lefttrigger righttrigger (0..1);
//                                       kept until set again, or back to 0 after
//                                       <seconds>; the script goes on meanwhile
//   pad <button> down|up|press          a gamepad button: a b x y leftshoulder
//                                       rightshoulder leftstick rightstick back start
//                                       dpadup dpaddown dpadleft dpadright
//   tilt <x> <y> <z>                    device acceleration in g
// The third-person input layer (the character on foot)
//   move <x> <y> [<seconds>]            hold the move axes at these values (-1..1,
//                                       x right, y forward; no dead zone), kept
//                                       until set again or back to 0 after <seconds>
//   look <yaw> <pitch> [<seconds>]      turn the look by these degrees per second
//                                       (yaw right, pitch up), the same way
// Application
//   background / foreground             the app leaves / comes back, as a phone
//                                       reports it: World::applicationPause(true /
//                                       false), held input released on leaving
//   load <Scene>                        synchronous scene load
//   quit
// State
//   set <Class.field> <json>            write a shared-state field
//   set component <Object> <Type>.<field> <json>   write a behaviour's field
//   pref <key> int|float <value>        write a saved preference
//   teleport <Object> <x> <y> <z>       put the object at that world position (a
//                                       rigid body on it goes along, as a warp)
// Trace (with --trace)
//   watch <Class.field>                 trace the field whenever it changes
//   watch position <Object>             trace the object's world position whenever
//                                       it moves (more than a millimetre)
//   screenshot <file.png>
// Expectations (op is one of == != < <= > >=)
//   expect scene <Name>
//   expect object <Object> exists|absent
//   expect active <Object>              an active object there
//   expect inactive <Object>            an object there, inactive in the hierarchy
//   expect field <Class.field> <op> <json>
//   expect component <Object> <Type>.<field> <op> <json>
//   expect pref <key> <op> <number>
//   expect log <text>                   a log line containing the text
//   expect position <Object> near <x> <y> <z> <tolerance>   world metres
//   expect distance <A> <B> <op> <metres>                   between world positions
//   expect timescale <op> <value>
//   expect count <what> <op> <n>        active objects: <what> is a registered
//                                       behaviour type ("AudioSource"; objects with
//                                       an enabled one), tag:<Tag> or name:<Name>
//
// With --trace, actions are "script" lines (a finger's lift names what it
// went down on: "pressed"), watched positions "position" lines; the trace
// also holds "timescale" changes and sound "audio" starts and "audio_stop"s.
//
// A line that cannot run (unknown command, missing or bad argument, unknown
// key, axis or operator) is refused before the run starts with
// "script <file>:<line>: ..." and exit code 2. A failed expectation, or an
// object or field that is not there when the line runs, stops the run with
// the same prefix and exit code 1.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class World;
enum class GamepadButton : uint8_t;  // engine/core/input.h
class Object;
class TraceWriter;

struct ScriptHost {
  std::function<bool(const std::filesystem::path&, std::string*)> screenshot;
  TraceWriter* trace = nullptr;
};

class Script {
 public:
  enum class State { Running, Done, Failed };

  // Reads and checks every line; nullopt with `error` on a bad script.
  static std::optional<Script> load(const std::filesystem::path& file, std::string& error);
  static std::optional<Script> parse(const std::string& text, const std::string& name,
                                     std::string& error);

  // Runs the commands due before this frame. Commands that wait end the turn.
  State beforeFrame(World& world, const ScriptHost& host);
  const std::string& failure() const { return failure_; }

 private:
  struct Command {
    int line = 0;
    std::vector<std::string> words;
  };
  // A finger the script put down (tap, drag), in canvas points.
  struct Finger {
    int id = 0;
    int line = 0;
    Vec2 from{0.0f}, to{0.0f};
    double start = 0.0;     // s, unscaled
    double seconds = 0.0;   // 0 for a tap
    bool arrived = false;   // at `to`
    bool lifted = false;    // up went in this frame; gone next frame
    double lift_at = -1.0;  // s, unscaled: held until then; < 0 lifts on arrival
    bool blocks = true;     // the script waits for the lift
    std::string what;       // "tap" / "drag" / "hold-touch"
  };
  // Something let go of at a time: a held key or a gamepad axis.
  struct Timed {
    double at = 0.0;  // s, unscaled
    std::string key;  // a key name, or empty for an axis
    int axis = -1;
  };

  State fail(const Command& c, const std::string& what);
  State run(const Command& c, World& world, const ScriptHost& host);
  State runExpect(const Command& c, World& world);
  // Moves the fingers on; false when one could not be placed (no interface).
  bool advanceFingers(World& world, const ScriptHost& host);
  bool fingerBlocks() const;  // a finger the script waits for is down
  void releaseTimed(World& world);

  std::string name_;
  std::vector<Command> commands_;
  size_t next_ = 0;
  double wait_until_ = -1.0;
  int64_t wait_frames_ = 0;
  std::vector<std::string> keys_to_release_;
  std::vector<GamepadButton> pads_to_release_;
  std::vector<Finger> fingers_;
  std::vector<Timed> timed_;
  int next_finger_ = 0;
  std::string failure_;
};

// The object a script names, in double quotes or not: World::findPath's
// reading of a name or path (active objects), or with `include_inactive` the
// same over every object. Null when there is none.
Object* findScriptObject(World& world, const std::string& written, bool include_inactive = false);

}  // namespace engine
