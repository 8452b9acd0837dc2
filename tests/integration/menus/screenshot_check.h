#pragma once
// What the screenshot tests check of a PNG: its size, a spread of brightness
// and many colours. Blank means one colour, or nearly (a cleared screen, a
// frame that never drew); a menu has text, buttons and a backdrop.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <stb_image.h>

namespace screenshot_check {

inline bool haveXvfb() { return std::system("command -v xvfb-run > /dev/null 2>&1") == 0; }

struct ImageStats {
  int width = 0, height = 0;
  double luminance_mean = 0;    // 0..255
  double luminance_spread = 0;  // standard deviation, 0..255
  size_t colours = 0;           // distinct colours at 5 bits per channel
};

inline ImageStats measure(const std::filesystem::path& png) {
  ImageStats s;
  int channels = 0;
  unsigned char* px = stbi_load(png.string().c_str(), &s.width, &s.height, &channels, 3);
  if (!px) return s;
  double sum = 0, sum2 = 0;
  std::set<int> colours;
  const size_t n = size_t(s.width) * size_t(s.height);
  for (size_t i = 0; i < n; ++i) {
    const unsigned char* p = px + i * 3;
    const double y = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
    sum += y;
    sum2 += y * y;
    colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
  }
  stbi_image_free(px);
  const double mean = sum / double(n);
  s.luminance_mean = mean;
  s.luminance_spread = std::sqrt(std::max(0.0, sum2 / double(n) - mean * mean));
  s.colours = colours.size();
  return s;
}

}  // namespace screenshot_check
