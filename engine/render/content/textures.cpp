// Procedural textures of the content library. RGB is the albedo (pale where
// the material colour should show through), alpha marks what glows at night
// (lit windows): 0 everywhere else. Facades tile every 4 windows x 3 floors,
// so MeshRenderer.texture_scale = 12 (m) gives 3 m floors.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/content/city_atlas.h"
#include "engine/render/content/library.h"

namespace engine {
namespace {

// Unsigned arithmetic wraps, so negative coordinates are valid input and the same cell and seed
// give the same value on every run. The textures rely on this to come out identical each time.
uint32_t hash2(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
// Uses the low 16 bits, so both ends are reachable: 0 gives 0.0 and 65535 gives 1.0.
float rand01(int x, int y, uint32_t seed) { return float(hash2(x, y, seed) & 0xffff) / 65535.0f; }

// Noise that tiles with period `period` cells.
float tiledNoise(float x, float y, int period, uint32_t seed) {
  // floor, not a plain cast, keeps the fractions below in 0..1 for negative coordinates as well.
  const int xi = int(std::floor(x)), yi = int(std::floor(y));
  const float fx = x - xi, fy = y - yi;
  // Smoothstep weights have zero slope at the cell borders, which hides the lattice that straight
  // linear blending would show.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  // Wraps lattice points into 0..period-1; the second modulo handles negatives. With period 16,
  // point 16 reads point 0 and point -1 reads point 15. An image repeats without a seam when its
  // size divided by the cell size equals the period.
  auto r = [&](int i, int j) { return rand01(((i % period) + period) % period, ((j % period) + period) % period, seed); };
  const float a = r(xi, yi), b = r(xi + 1, yi), c = r(xi, yi + 1), d = r(xi + 1, yi + 1);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Channels are nominally 0..1 but may run over while a painter adds noise or highlights; put
// clamps them.
struct Rgb {
  float r, g, b;
};

std::shared_ptr<Image> blank(const char* name, int size) {
  auto img = std::make_shared<Image>();
  img->name = name;
  img->width = img->height = size;
  // Zero fill also sets alpha to 0, so nothing glows until a painter asks for it.
  img->pixels.assign(size_t(size) * size * 4, 0);
  // Images draw their ids from the same counter as meshes.
  img->id = Mesh::nextId();
  return img;
}

// Clamping comes before the conversion because casting an out-of-range float to uint8_t is
// undefined. Adding 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128. Calling it without glow
// resets alpha to 0.
void put(Image& img, int x, int y, Rgb c, float glow = 0.0f) {
  uint8_t* p = img.at(x, y);
  p[0] = uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
  p[1] = uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
  p[2] = uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
  p[3] = uint8_t(std::clamp(glow, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Grainy grey: asphalt, concrete.
Rgb grain(int x, int y, int size, float base, float amount, uint32_t seed) {
  // Mixes 8 px blotches with 2 px grit. For size 256 the periods are 32 and 128 cells, which both
  // span exactly 256 px, so the grain tiles.
  const float n = tiledNoise(x / 8.0f, y / 8.0f, size / 8, seed) * 0.6f +
                  tiledNoise(x / 2.0f, y / 2.0f, size / 2, seed + 1) * 0.4f;
  // About 7 percent of the pixels become light specks. The result stays within base plus or minus
  // amount / 2, plus 0.06 on a speck.
  const float speck = rand01(x, y, seed + 7) > 0.93f ? 0.06f : 0.0f;
  const float v = base + (n - 0.5f) * amount + speck;
  return {v, v, v * 1.02f};
}

// Describes one repeat of a wall as a grid of equal cells with one centred window each. Sizes are
// fractions of a cell, so changing the window or floor count rescales the windows too.
struct FacadeStyle {
  int windows_x = 4, floors = 3;
  float win_w = 0.55f, win_h = 0.55f;  // fraction of the cell
  float win_y = 0.3f;                  // bottom of the window in the cell
  Rgb wall{0.92f, 0.90f, 0.86f};
  Rgb frame{0.55f, 0.55f, 0.56f};
  Rgb glass{0.22f, 0.30f, 0.40f};
  float lit_share = 0.45f;
  bool bricks = false;
  bool bands = false;      // horizontal floor bands (offices)
  bool sills = true;
  uint32_t seed = 1;
};

ImagePtr makeFacade(const char* name, const FacadeStyle& s) {
  const int size = 256;
  auto img = blank(name, size);
  // With 4 windows and 3 floors a cell is 64 px wide and about 85.3 px high. Keeping these as
  // floats lets three floors fill 256 px, which whole pixels could not.
  const float cw = float(size) / s.windows_x, ch = float(size) / s.floors;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int cx = int(x / cw), cy = int(y / ch);
      const float u = (x - cx * cw) / cw;
      // Image rows run downward while window heights are measured from the floor, hence the flip.
      const float v = 1.0f - (y - cy * ch) / ch;  // 0 at the bottom of the cell
      Rgb c = s.wall;
      // 16 cells of 16 px span the whole image, so the wall mottling tiles.
      const float wn = (tiledNoise(x / 16.0f, y / 16.0f, 16, s.seed) - 0.5f) * 0.06f;
      c = {c.r + wn, c.g + wn, c.b + wn};
      if (s.bricks) {
        const int row = y / 6;
        // Odd rows shift by 6 px, half of a 12 px brick. The mortar test below uses the same
        // shift, so joints stay on the brick borders and each brick gets a single tone.
        const int col = (x + (row % 2) * 6) / 12;
        const bool mortar = (y % 6 == 0) || ((x + (row % 2) * 6) % 12 == 0);
        const float b = 0.9f + rand01(col, row, s.seed) * 0.12f;
        c = mortar ? Rgb{0.80f, 0.78f, 0.74f} : Rgb{c.r * b, c.g * b * 0.96f, c.b * b * 0.93f};
      }
      // Darkens the top 12 percent of each floor, about 10 px. The window test comes later, so a
      // window reaching this height covers the band.
      if (s.bands && v > 0.88f) c = {c.r * 0.82f, c.g * 0.82f, c.b * 0.84f};
      float glow = 0.0f;
      const float x0 = 0.5f - s.win_w / 2, x1 = 0.5f + s.win_w / 2;
      const float y0 = s.win_y, y1 = s.win_y + s.win_h;
      const float f = 0.035f;  // frame width (cell fraction)
      // The outer test includes the frame margin and the inner one only the glass. An office
      // window spans u 0.07 to 0.93, and its frame widens that to 0.035 to 0.965.
      if (u > x0 - f && u < x1 + f && v > y0 - f && v < y1 + f) {
        c = s.frame;
        if (u > x0 && u < x1 && v > y0 && v < y1) {
          // Hashes the cell and not the pixel, so a whole window is lit or dark together. The seed
          // offsets 99 and 5 keep the choice and the brightness independent of each other.
          const bool lit = rand01(cx, cy, s.seed + 99) < s.lit_share;
          // Glass darker at the bottom, a sky reflection streak at the top.
          const float refl = std::clamp((v - y0) / s.win_h, 0.0f, 1.0f);
          c = {s.glass.r + refl * 0.18f, s.glass.g + refl * 0.2f, s.glass.b + refl * 0.24f};
          // In a 64 px cell only pixel 32 passes, since its neighbours are 1/64 = 0.0156 away, so
          // the bar is one pixel wide. It takes the first branch and therefore stays dark in a lit
          // window.
          if (std::abs(u - 0.5f) < 0.012f) c = s.frame;  // mullion
          else if (lit) glow = 0.75f + rand01(cx, cy, s.seed + 5) * 0.25f;
        }
      } else if (s.sills && u > x0 - 0.06f && u < x1 + 0.06f && v > y0 - 0.07f && v <= y0 - f) {
        c = {c.r * 0.75f, c.g * 0.75f, c.b * 0.75f};
      }
      put(*img, x, y, c, glow);
    }
  }
  return img;
}

ImagePtr makeAsphalt() {
  const int size = 256;
  auto img = blank("asphalt", size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) put(*img, x, y, grain(x, y, size, 0.30f, 0.10f, 11));
  return img;
}

// A 2-lane road tile along v: edge lines and a dashed centre line. One
// repeat covers 8 m of road, u spans the road's width.
ImagePtr makeRoad() {
  const int size = 256;
  auto img = blank("road", size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgb c = grain(x, y, size, 0.29f, 0.09f, 12);
      // Sampling at pixel centres keeps the markings symmetric: the left line covers columns 10 to
      // 16 and the right one 239 to 245.
      const float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
      const bool edge = (u > 0.04f && u < 0.065f) || (u > 0.935f && u < 0.96f);
      // The dash fills half of the repeat. The gap is 0.1 at one end plus 0.4 at the other, so
      // dashes stay evenly spaced across repeats.
      const bool centre = std::abs(u - 0.5f) < 0.014f && v > 0.1f && v < 0.6f;
      if (edge || centre) {
        const float wear = 0.82f + rand01(x, y, 13) * 0.18f;
        c = centre ? Rgb{0.95f * wear, 0.78f * wear, 0.25f * wear} : Rgb{0.92f * wear, 0.92f * wear, 0.90f * wear};
      }
      put(*img, x, y, c);
    }
  }
  return img;
}

ImagePtr makeCrosswalk() {
  const int size = 256;
  auto img = blank("crosswalk", size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgb c = grain(x, y, size, 0.29f, 0.09f, 14);
      // Four painted stripes of 32 px alternate with bare asphalt. The image starts with paint and
      // ends with asphalt, so the rhythm continues across repeats. Rows 0 to 24 and 232 to 255
      // stay unpainted.
      if ((x / 32) % 2 == 0 && y > 24 && y < size - 24) {
        const float wear = 0.85f + rand01(x, y, 15) * 0.15f;
        c = {0.93f * wear, 0.93f * wear, 0.91f * wear};
      }
      put(*img, x, y, c);
    }
  }
  return img;
}

ImagePtr makeSidewalk() {
  const int size = 256;
  auto img = blank("sidewalk", size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int tx = x / 64, ty = y / 64;
      // One tone per 64 px slab, 0.56 to 0.62, passed to grain as its base so that slabs differ
      // while sharing one continuous grain.
      const float tone = 0.56f + rand01(tx, ty, 21) * 0.06f;
      Rgb c = grain(x, y, size, tone, 0.06f, 22);
      if (x % 64 < 2 || y % 64 < 2) c = {c.r * 0.72f, c.g * 0.72f, c.b * 0.72f};
      put(*img, x, y, c);
    }
  }
  return img;
}

ImagePtr makeGrass() {
  const int size = 256;
  auto img = blank("grass", size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float n = tiledNoise(x / 24.0f, y / 24.0f, size / 24 + 0, 31);
      const float fine = rand01(x, y, 32);
      // Broad patches move the brightness by up to 0.125 and single pixels by up to 0.06, giving
      // 0.665 to 1.035 before the green is applied.
      const float v = 0.85f + (n - 0.5f) * 0.25f + (fine - 0.5f) * 0.12f;
      put(*img, x, y, {0.36f * v, 0.58f * v, 0.24f * v});
    }
  }
  return img;
}

ImagePtr makeConcrete() {
  const int size = 256;
  auto img = blank("concrete", size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) put(*img, x, y, grain(x, y, size, 0.72f, 0.08f, 41));
  return img;
}

// The showroom floor: polished dark tiles.
ImagePtr makeShowroomFloor() {
  const int size = 256;
  auto img = blank("showroom_floor", size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const bool line = x % 128 < 2 || y % 128 < 2;
      // 8 cells of 32 px tile over 256 px. Only the tiles get this noise, 0.34 to 0.39; the joints
      // stay flat at 0.2.
      const float n = tiledNoise(x / 32.0f, y / 32.0f, 8, 51) * 0.05f;
      const float v = line ? 0.2f : 0.34f + n;
      put(*img, x, y, {v, v, v * 1.04f});
    }
  }
  return img;
}

// Holds the same values as the facade_office registration below. The apartment and brick styles
// are paired with theirs likewise, so an edit to one has to be repeated in the other for atlas and
// single texture to match.
FacadeStyle officeStyle() {
  FacadeStyle s;
  s.win_w = 0.86f;
  s.win_h = 0.62f;
  s.win_y = 0.18f;
  s.wall = {0.90f, 0.90f, 0.90f};
  s.frame = {0.42f, 0.44f, 0.47f};
  s.glass = {0.16f, 0.26f, 0.38f};
  s.bands = true;
  s.sills = false;
  s.lit_share = 0.55f;
  s.seed = 3;
  return s;
}
FacadeStyle apartmentStyle() {
  FacadeStyle s;
  s.win_w = 0.44f;
  s.win_h = 0.5f;
  s.win_y = 0.3f;
  s.wall = {0.95f, 0.92f, 0.86f};
  s.frame = {0.96f, 0.96f, 0.94f};
  s.glass = {0.20f, 0.25f, 0.32f};
  s.lit_share = 0.4f;
  s.seed = 5;
  return s;
}
FacadeStyle brickStyle() {
  FacadeStyle s;
  s.win_w = 0.4f;
  s.win_h = 0.56f;
  s.win_y = 0.26f;
  s.wall = {0.95f, 0.88f, 0.82f};
  s.frame = {0.93f, 0.92f, 0.88f};
  s.glass = {0.18f, 0.22f, 0.28f};
  s.bricks = true;
  s.lit_share = 0.35f;
  s.seed = 7;
  return s;
}
// The window plus its frame is wider than the cell (u from -0.005 to 1.005), so no wall shows
// between columns, only thin strips at v below 0.045 and above 0.975.
FacadeStyle glassStyle() {
  FacadeStyle s;
  s.win_w = 0.94f;
  s.win_h = 0.86f;
  s.win_y = 0.08f;
  s.wall = {0.80f, 0.84f, 0.88f};
  s.frame = {0.60f, 0.64f, 0.68f};
  s.glass = {0.20f, 0.34f, 0.46f};
  s.sills = false;
  s.lit_share = 0.5f;
  s.seed = 9;
  return s;
}

// A tile painter: fills a size x size image.
using TilePainter = void (*)(Image& img);

void paintShopFront(Image& img) {
  const int n = img.width;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const float u = (x + 0.5f) / n, v = 1.0f - (y + 0.5f) / n;  // v from the bottom
      Rgb c{0.93f, 0.92f, 0.90f};  // pale: the shop's colour shows
      float glow = 0.0f;
      const float wn = (tiledNoise(x / 16.0f, y / 16.0f, 16, 61) - 0.5f) * 0.05f;
      c = {c.r + wn, c.g + wn, c.b + wn};
      // The bands are tested from the sign down to the plinth before any opening, so the door,
      // which has no lower limit of its own, is cut off at v = 0.06.
      if (v > 0.8f) {
        // Sign band: darker, with a trim line.
        c = {0.55f, 0.55f, 0.56f};
        if (v < 0.82f || v > 0.98f) c = {0.3f, 0.3f, 0.32f};
      } else if (v < 0.06f) {
        c = {0.45f, 0.45f, 0.46f};  // plinth
      } else {
        const bool door = u > 0.72f && u < 0.9f && v < 0.7f;
        const bool window = u > 0.06f && u < 0.66f && v > 0.16f && v < 0.74f;
        const bool frame = (u > 0.04f && u < 0.68f && v > 0.14f && v < 0.76f) ||
                           (u > 0.70f && u < 0.92f && v < 0.72f);
        if (frame) c = {0.2f, 0.21f, 0.23f};
        if (window || door) {
          // Warm interior seen through glass: shelves and a counter.
          const float shelf = (int(v * 18) % 3 == 0) ? 0.8f : 1.0f;
          const float refl = std::clamp((v - 0.16f) * 1.6f, 0.0f, 1.0f) * 0.25f;
          c = Rgb{0.32f * shelf + refl, 0.30f * shelf + refl, 0.26f * shelf + refl * 1.2f};
          // 0.81 is the middle of the door, so this draws the dividing bar. The glow is set
          // afterwards and covers the bar as well.
          if (door && std::abs(u - 0.81f) < 0.006f) c = {0.2f, 0.21f, 0.23f};
          glow = window ? 0.95f : 0.7f;
        }
      }
      put(img, x, y, c, glow);
    }
  }
}

void paintSign(Image& img) {
  const int n = img.width;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const float u = (x + 0.5f) / n, v = 1.0f - (y + 0.5f) / n;
      Rgb c{0.92f, 0.92f, 0.92f};
      float glow = 0.0f;
      // Blocky "letters": 6 glyph cells across, strokes chosen by a hash.
      const int cell = int(u * 6.0f);
      const float cu = u * 6.0f - cell;
      const bool inside = v > 0.25f && v < 0.75f && cu > 0.12f && cu < 0.88f;
      if (inside) {
        // Divides the inner part of a glyph cell into 3 columns and 4 rows of blocks.
        const int gx = int((cu - 0.12f) / 0.76f * 3.0f), gy = int((v - 0.25f) / 0.5f * 4.0f);
        // About three blocks in four are filled, and the left column always is, so each glyph has
        // an upright stem. cell * 3 + gx numbers the 18 columns uniquely, which gives each glyph
        // its own pattern.
        const bool stroke = (hash2(cell * 3 + gx, gy, 71) & 3) != 0 || gx == 0;
        if (stroke) {
          c = {1.0f, 1.0f, 1.0f};
          glow = 1.0f;
        }
      }
      if (v < 0.06f || v > 0.94f) c = {0.35f, 0.35f, 0.37f};
      put(img, x, y, c, glow);
    }
  }
}

void paintAwning(Image& img) {
  const int n = img.width;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Stripes are 32 px wide, eight across a 256 px tile, so the pattern alternates cleanly over
      // the tile border.
      const bool stripe = (x / 32) % 2 == 0;
      const float k = 0.94f + rand01(x, y, 81) * 0.04f;
      put(img, x, y, stripe ? Rgb{k, k, k} : Rgb{0.97f, 0.95f, 0.9f});
      if (!stripe) put(img, x, y, Rgb{0.98f, 0.97f, 0.93f});
      if (stripe) put(img, x, y, Rgb{0.62f * k, 0.62f * k, 0.62f * k});
    }
}

void paintPlaza(Image& img) {
  const int n = img.width;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // 1 m x 0.5 m slabs, staggered.
      const int row = y / 21;
      // Odd rows shift by 21 px, half of a 42 px slab. The joint test below repeats this shift;
      // changing only one would move the tone steps away from the joints.
      const int col = (x + (row % 2) * 21) / 42;
      const float tone = 0.78f + rand01(col, row, 91) * 0.08f;
      Rgb c = grain(x, y, n, tone, 0.05f, 92);
      c = {c.r * 1.03f, c.g, c.b * 0.92f};
      if (y % 21 < 1 || (x + (row % 2) * 21) % 42 < 1) c = {c.r * 0.75f, c.g * 0.75f, c.b * 0.75f};
      put(img, x, y, c);
    }
}

void paintPath(Image& img) {
  const int n = img.width;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float r = rand01(x, y, 101), m = tiledNoise(x / 6.0f, y / 6.0f, n / 6 + 1, 102);
      // Patches contribute up to 0.06 and single pixels up to 0.08, so v lies between 0.60 and
      // 0.88. The lower green and blue factors turn it sandy.
      const float v = 0.74f + (m - 0.5f) * 0.12f + (r - 0.5f) * 0.16f;
      put(img, x, y, {v, v * 0.93f, v * 0.82f});
    }
}

void paintRoof(Image& img) {
  const int n = img.width;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      Rgb c = grain(x, y, n, 0.6f, 0.12f, 111);
      if (x % 128 < 2 || y % 128 < 2) c = {c.r * 0.8f, c.g * 0.8f, c.b * 0.8f};  // membrane seams
      put(img, x, y, c);
    }
}

void paintWater(Image& img) {
  const int n = img.width;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Cells are much wider than high, 20 by 7 px and 9 by 4 px, which stretches the noise into
      // horizontal ripples.
      const float w = tiledNoise(x / 20.0f, y / 7.0f, n / 20 + 1, 121) * 0.6f +
                      tiledNoise(x / 9.0f, y / 4.0f, n / 9 + 1, 122) * 0.4f;
      // Only the highest noise values become crests: w = 0.8 adds 0.112. Near w = 1 the blue
      // channel exceeds 1 and put clamps it.
      const float crest = w > 0.72f ? (w - 0.72f) * 1.4f : 0.0f;
      put(img, x, y, {0.55f + w * 0.12f + crest, 0.72f + w * 0.12f + crest, 0.86f + w * 0.1f + crest});
    }
}

// Takes over the whole pixel buffer, so dst has to be the size makeFacade produces, 256 x 256,
// which equals kTile.
void paintFacadeInto(Image& dst, const FacadeStyle& s) {
  ImagePtr tile = makeFacade("tile", s);
  dst.pixels = tile->pixels;
}

// The atlas: tile t at column t % 4, row t / 4 from the top.
ImagePtr makeCityAtlas() {
  constexpr int kTile = 256;
  auto atlas = blank(city_atlas::kTextureName, kTile * 4);
  atlas->max_level = 3;  // a tile stays 32 px at the last level: neighbours do not bleed in
  // Tiles are scratch images without a name or id, because only their pixels reach the atlas.
  auto tileImage = [](auto fill) {
    Image img;
    img.width = img.height = kTile;
    img.pixels.assign(size_t(kTile) * kTile * 4, 0);
    fill(img);
    return img;
  };
  auto grainTile = [](float base, float amount, uint32_t seed) {
    // Captures by value because the returned painter runs after grainTile has returned.
    return [=](Image& img) {
      for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) put(img, x, y, grain(x, y, kTile, base, amount, seed));
    };
  };
  // Each of the 16 slots needs a painted image, since the copy loop at the end reads every slot
  // and an unfilled one has no pixels.
  std::vector<Image> tiles(16);
  tiles[city_atlas::kOffice] = tileImage([](Image& i) { paintFacadeInto(i, officeStyle()); });
  tiles[city_atlas::kApartment] = tileImage([](Image& i) { paintFacadeInto(i, apartmentStyle()); });
  tiles[city_atlas::kBrick] = tileImage([](Image& i) { paintFacadeInto(i, brickStyle()); });
  tiles[city_atlas::kGlass] = tileImage([](Image& i) { paintFacadeInto(i, glassStyle()); });
  tiles[city_atlas::kShopFront] = tileImage(paintShopFront);
  tiles[city_atlas::kAsphalt] = tileImage(grainTile(0.36f, 0.10f, 11));
  tiles[city_atlas::kSidewalk] = tileImage([](Image& img) {
    for (int y = 0; y < kTile; ++y)
      for (int x = 0; x < kTile; ++x) {
        const int tx = x / 64, ty = y / 64;
        const float tone = 0.74f + rand01(tx, ty, 21) * 0.06f;
        Rgb c = grain(x, y, kTile, tone, 0.06f, 22);
        if (x % 64 < 2 || y % 64 < 2) c = {c.r * 0.78f, c.g * 0.78f, c.b * 0.78f};
        put(img, x, y, c);
      }
  });
  tiles[city_atlas::kPlaza] = tileImage(paintPlaza);
  tiles[city_atlas::kGrass] = tileImage([](Image& img) {
    for (int y = 0; y < kTile; ++y)
      for (int x = 0; x < kTile; ++x) {
        const float n = tiledNoise(x / 24.0f, y / 24.0f, kTile / 24 + 0, 31);
        const float fine = rand01(x, y, 32);
        const float v = 0.9f + (n - 0.5f) * 0.22f + (fine - 0.5f) * 0.12f;
        put(img, x, y, {0.40f * v, 0.62f * v, 0.27f * v});
      }
  });
  tiles[city_atlas::kPath] = tileImage(paintPath);
  tiles[city_atlas::kRoof] = tileImage(paintRoof);
  tiles[city_atlas::kConcrete] = tileImage(grainTile(0.78f, 0.08f, 41));
  tiles[city_atlas::kWater] = tileImage(paintWater);
  tiles[city_atlas::kAwning] = tileImage(paintAwning);
  tiles[city_atlas::kSign] = tileImage(paintSign);
  tiles[city_atlas::kPlain] = tileImage([](Image& img) {
    // White multiplies to the face's own colour; alpha is left at 0, so the tile does not glow.
    for (size_t i = 0; i < img.pixels.size(); i += 4) img.pixels[i] = img.pixels[i + 1] = img.pixels[i + 2] = 255;
  });
  for (int t = 0; t < 16; ++t) {
    // Tile 6, for example, goes to column 2, row 1, so its corner is at pixel (512, 256).
    const int ox = (t % 4) * kTile, oy = (t / 4) * kTile;
    // Copies row by row because an atlas row is four tiles wide; each step moves 256 * 4 = 1024
    // bytes.
    for (int y = 0; y < kTile; ++y)
      std::copy_n(&tiles[size_t(t)].pixels[size_t(y) * kTile * 4], kTile * 4, atlas->at(ox, oy + y));
  }
  return atlas;
}

}  // namespace

// Registers each texture name with the function that paints it. The name given here matches the
// one stored in the image, so rename both together.
void registerBuiltinTextures(ContentLibrary& lib) {
  lib.addTexture(city_atlas::kTextureName, makeCityAtlas);
  lib.addTexture("facade_office", [] {
    FacadeStyle s;
    s.windows_x = 4;
    s.floors = 3;
    s.win_w = 0.86f;
    s.win_h = 0.62f;
    s.win_y = 0.18f;
    s.wall = {0.90f, 0.90f, 0.90f};
    s.frame = {0.42f, 0.44f, 0.47f};
    s.glass = {0.16f, 0.26f, 0.38f};
    s.bands = true;
    s.sills = false;
    s.lit_share = 0.55f;
    s.seed = 3;
    return makeFacade("facade_office", s);
  });
  lib.addTexture("facade_apartment", [] {
    FacadeStyle s;
    s.windows_x = 4;
    s.floors = 3;
    s.win_w = 0.44f;
    s.win_h = 0.5f;
    s.win_y = 0.3f;
    s.wall = {0.95f, 0.92f, 0.86f};
    s.frame = {0.96f, 0.96f, 0.94f};
    s.glass = {0.20f, 0.25f, 0.32f};
    s.lit_share = 0.4f;
    s.seed = 5;
    return makeFacade("facade_apartment", s);
  });
  lib.addTexture("facade_brick", [] {
    FacadeStyle s;
    s.windows_x = 4;
    s.floors = 3;
    s.win_w = 0.4f;
    s.win_h = 0.56f;
    s.win_y = 0.26f;
    s.wall = {0.95f, 0.88f, 0.82f};
    s.frame = {0.93f, 0.92f, 0.88f};
    s.glass = {0.18f, 0.22f, 0.28f};
    s.bricks = true;
    s.lit_share = 0.35f;
    s.seed = 7;
    return makeFacade("facade_brick", s);
  });
  lib.addTexture("asphalt", makeAsphalt);
  lib.addTexture("road", makeRoad);
  lib.addTexture("crosswalk", makeCrosswalk);
  lib.addTexture("sidewalk", makeSidewalk);
  lib.addTexture("grass", makeGrass);
  lib.addTexture("concrete", makeConcrete);
  lib.addTexture("showroom_floor", makeShowroomFloor);
}

}  // namespace engine
