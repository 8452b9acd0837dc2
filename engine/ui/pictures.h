#pragma once
// Pictures by name for images: the built-in icon set (drawn from shapes at
// start-up, see icons.h) and colour pictures other code adds (procedural
// textures of the content library). Names added here win over icon names.
// Process-wide and thread-safe; added pictures stay until replaced.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::ui {

struct Picture {
  std::string name;
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
  uint64_t version = 0;       // bumped when replaced, so GPU copies are refreshed
};

class PictureLibrary {
 public:
  // Adds or replaces a picture. False (and nothing stored) when the pixel
  // count does not match the size.
  static bool add(std::string name, int width, int height, std::vector<uint8_t> rgba);
  static std::shared_ptr<const Picture> find(std::string_view name);
  // A colour picture or an icon of that name exists.
  static bool has(std::string_view name);
};

// The built-in icon names, comma-separated, for messages.
std::string iconNamesList();

}  // namespace engine::ui
