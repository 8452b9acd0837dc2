// Procedural cloth of people's shirts. RGB is pale where the look's shirt
// colour shows through (the texture multiplies it); alpha 0 (no glow). Laid
// on the body by box mapping, one repeat every 0.25 m (see humanoid.cpp).
#include <algorithm>
#include <cmath>

#include "engine/render/content/library.h"

namespace engine {
namespace {

std::shared_ptr<Image> cloth(const char* name, int size) {
  auto img = std::make_shared<Image>();
  img->name = name;
  img->width = img->height = size;
  img->pixels.assign(size_t(size) * size * 4, 0);
  img->id = Mesh::nextId();
  return img;
}

void put(Image& img, int x, int y, float v) {
  uint8_t* p = img.at(x, y);
  const uint8_t b = uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
  p[0] = p[1] = p[2] = b;
  p[3] = 0;
}

// Flannel check: two crossing bands a repeat, darker where they cross.
ImagePtr makeCheck() {
  auto img = cloth("cloth_check", 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool bx = (x % 32) < 12, by = (y % 32) < 12;
      const bool thin = (x % 32) == 22 || (y % 32) == 22;
      float v = 1.0f;
      if (bx) v -= 0.3f;
      if (by) v -= 0.3f;
      if (thin) v -= 0.15f;
      put(*img, x, y, v);
    }
  return img;
}

// Pinstripes running down the body.
ImagePtr makeStripes() {
  auto img = cloth("cloth_stripes", 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) put(*img, x, y, (x % 16) < 4 ? 0.55f : 1.0f);
  return img;
}

}  // namespace

void registerClothTextures(ContentLibrary& lib) {
  lib.addTexture("cloth_check", makeCheck);
  lib.addTexture("cloth_stripes", makeStripes);
}

}  // namespace engine
