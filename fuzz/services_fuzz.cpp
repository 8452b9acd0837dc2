// Fuzz input: the advertising and analytics config file, read the way the
// game reads it at start. It gives a config or a warning with the built-in
// defaults, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/log.h"
#include "engine/services/services_config.h"
#include "fuzz/memory_assets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::Log::setEcho(false), true);
  (void)quiet;
  fuzz::MemoryAssets files;
  files.files["assets/config/ads.json"] = std::string(reinterpret_cast<const char*>(data), size);
  const auto config = engine::services::loadServicesConfig("assets/config/ads.json", files);
  (void)config;
  engine::Log::clear();
  return 0;
}
