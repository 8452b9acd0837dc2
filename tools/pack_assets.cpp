// Packs a folder of assets into one archive the game reads with
// --assets FILE (engine/core/asset_archive.h has the format):
//
//   pack_assets assets/ build/assets.pak
//
// The build runs it on assets/ (target assets_archive -> build/assets.pak).
#include <cstdio>
#include <string>

#include "engine/core/asset_archive.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pack_assets FOLDER ARCHIVE\n");
    return 2;
  }
  std::string error;
  if (!engine::packAssets(argv[1], argv[2], error)) {
    std::fprintf(stderr, "pack_assets: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
