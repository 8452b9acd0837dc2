#pragma once
// Automation scripts (--script FILE): drive a run like a player and check
// expectations. One command per line; '#' starts a comment.
//
//   wait <seconds>                      let that much (unscaled) time pass
//   frames <n>                          let n frames pass
//   press <Object>                      press and release an interface element
//   hold <Object> / release <Object>    press and keep it down / let it go
//   key <Name> down|up|press            a keyboard key (press = down, then up next frame)
//   tilt <x> <y> <z>                    device acceleration in g
//   set <Class.field> <json>            write a shared-state field
//   set component <Object> <Type>.<field> <json>   write a behaviour's field
//   pref <key> int|float <value>        write a saved preference
//   load <Scene>                        synchronous scene load
//   watch <Class.field>                 trace the field whenever it changes
//   screenshot <file.png>
//   expect scene <Name>
//   expect object <Name> exists|absent
//   expect field <Class.field> <op> <json>          op: == != < <= > >=
//   expect component <Object> <Type>.<field> <op> <json>
//   expect pref <key> <op> <number>
//   expect log <text>                   a log line containing the text
//   quit
// A failed expectation stops the run with "script <file>:<line>: ..." and a
// non-zero exit.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class World;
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
    std::string rest;  // text after the first two words (json values)
  };
  State fail(const Command& c, const std::string& what);
  State run(const Command& c, World& world, const ScriptHost& host);

  std::string name_;
  std::vector<Command> commands_;
  size_t next_ = 0;
  double wait_until_ = -1.0;
  int64_t wait_frames_ = 0;
  std::vector<std::string> keys_to_release_;
  std::string failure_;
};

}  // namespace engine
