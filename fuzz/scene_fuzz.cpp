// Fuzz input: a scene file, loaded through the whole registry (every engine
// and game behaviour) into a headless world with every module, then run a
// few frames. The game's own templates are there for it to name, and the
// fuzz-only "Everything" behaviour reaches every field codec of the core.
// The loader must give an error line or a scene, never a crash, a hang or
// undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_types.h"
#include "fuzz/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzWorld f;
  f.assets.files["assets/scenes/Fuzz.json"] = std::string(reinterpret_cast<const char*>(data), size);
  if (f.world->loadSceneNow("Fuzz"))
    for (int i = 0; i < 3; ++i) f.world->frame(1.0f / 60.0f);
  return 0;
}
