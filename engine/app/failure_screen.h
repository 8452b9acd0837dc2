#pragma once
// What a player sees when the scene flow cannot go on (a scene the game asked
// for cannot be read): a plain message over the last frame's place, in the
// system language, and the game closes on the next touch, click or key.
// Headless and scripted runs never show it: they exit with an error at once.
namespace engine {

class World;

// Opens the message screen in place of the current scene. False when even
// that cannot be shown (then the caller exits at once).
bool showFailureScreen(World& world);

}  // namespace engine
