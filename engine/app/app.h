#pragma once
// The main loop: parses the command line, makes the world with every engine
// module installed, opens the first scene and runs frames until the game
// quits, the window closes, the script ends or the run's length is reached.
#include <functional>

#include "engine/app/app_config.h"

namespace engine {

class World;

// `setup` runs once the world exists, before the first scene loads (the game
// registers its scene generators there). Returns the process exit code.
int runApp(int argc, char** argv, const GameInfo& game,
           const std::function<void(World&, const AppConfig&)>& setup = {});

// The per-user data folder for the saved preferences when none is given.
std::filesystem::path defaultPrefsDir(const GameInfo& game);

}  // namespace engine
