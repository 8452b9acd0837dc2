// Fuzz input: a template file, named by a fixed scene both as an object's
// template and as a field, instantiated twice afterwards, the world running
// a few frames around it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_types.h"
#include "fuzz/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzWorld f;
  f.assets.files["assets/templates/Fuzz.json"] = std::string(reinterpret_cast<const char*>(data), size);
  f.assets.files["assets/scenes/Uses.json"] =
      R"({"objects":[{"name":"Placed","template":"Fuzz"},
                     {"name":"Holder","components":[{"type":"Everything","prefab":"Fuzz"}]}]})";
  engine::World& world = *f.world;
  if (world.loadSceneNow("Uses")) {
    world.frame(1.0f / 60.0f);
    if (auto* holder = world.find("Holder"))
      if (auto* e = holder->getComponent<fuzz::Everything>()) {
        world.instantiate(e->prefab);
        world.instantiate(e->prefab, holder);
      }
    for (int i = 0; i < 2; ++i) world.frame(1.0f / 60.0f);
  }
  return 0;
}
