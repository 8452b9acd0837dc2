/*
 * Turns rendered pixels into numbers that tests can compare. A PNG is decoded to RGBA bytes, four
 * per pixel, and then summarised as a whole or averaged over a rectangle.
 */
#include "gl_fixture.h"

#include <stb_image.h>

#include <cmath>
#include <unordered_map>

namespace engine::testing {

ImageStats analyseRgba(const std::vector<uint8_t>& rgba, int w, int h) {
  ImageStats s;
  s.width = w;
  s.height = h;
  const size_t n = size_t(w) * h;
  // An empty or short buffer returns the default stats; their dominant_share of 1 fails the tests'
  // upper limits on that share.
  if (n == 0 || rgba.size() < n * 4) return s;
  std::unordered_map<uint32_t, int> counts;
  double sum = 0, sum2 = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = &rgba[i * 4];
    // Four bits per channel, alpha left out: 255, 128, 0 gives the key 0xF80.
    const uint32_t key = (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4);
    counts[key]++;
    const double l = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
    sum += l;
    sum2 += l * l;
  }
  int top = 0;
  for (const auto& [k, c] : counts) top = std::max(top, c);
  s.dominant_share = double(top) / double(n);
  s.mean_luminance = sum / double(n);
  // Rounding can bring the variance of a flat image just below zero; the clamp keeps sqrt from
  // returning NaN.
  s.luminance_stddev = std::sqrt(std::max(0.0, sum2 / double(n) - s.mean_luminance * s.mean_luminance));
  s.distinct_colours = int(counts.size());
  return s;
}

bool loadPng(const std::filesystem::path& file, std::vector<uint8_t>& rgba, int& w, int& h) {
  int comp = 0;
  unsigned char* data = stbi_load(file.string().c_str(), &w, &h, &comp, 4);
  if (!data) return false;
  rgba.assign(data, data + size_t(w) * h * 4);
  stbi_image_free(data);
  return true;
}

ImageStats analysePng(const std::filesystem::path& file) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (!loadPng(file, rgba, w, h)) return {};
  return analyseRgba(rgba, w, h);
}

Vec3 meanColour(const std::vector<uint8_t>& rgba, int width, int x0, int y0, int x1, int y1) {
  Vec3 sum(0.0f);
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
      sum += Vec3(p[0], p[1], p[2]);
      ++n;
    }
  return n ? sum / float(n) : sum;
}

}  // namespace engine::testing
