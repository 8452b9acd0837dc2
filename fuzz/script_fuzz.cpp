// Fuzz input: an automation script. It is parsed, and when it parses it
// drives a headless world of the game (boot scene first) for at most 240
// frames: waits, presses, key holds, loads and expectations on fuzzed names
// and values. A script that fails ends the run; nothing crashes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/app/script.h"
#include "fuzz/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto script = engine::Script::parse(std::string(reinterpret_cast<const char*>(data), size),
                                      "fuzz.script", error);
  if (!script) return 0;
  fuzz::FuzzWorld f;
  engine::World& world = *f.world;
  if (!world.loadSceneNow("Boot")) return 0;
  const engine::ScriptHost host;  // no screenshots, no trace
  for (int frame = 0; frame < 240; ++frame) {
    if (script->beforeFrame(world, host) != engine::Script::State::Running) break;
    world.frame(1.0f / 60.0f);
  }
  return 0;
}
