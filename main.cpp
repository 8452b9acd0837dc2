// The desktop entry point: everything else is in the game and engine libraries.
#include "engine/app/app.h"

int main(int argc, char** argv) {
  engine::GameInfo game;
  game.name = "Street Heat";
  game.org = "StreetHeatStudio";
  game.version = STREETHEAT_VERSION;
  game.first_scene = "Boot";
  game.default_assets = STREETHEAT_ASSETS_DIR;
  return engine::runApp(argc, argv, game);
}
