#include "engine/ui/font_check.h"

#include <string_view>
#include <utility>
#include <vector>

namespace engine::ui {

namespace {

uint32_t be16(const std::string& s, uint64_t at) { return uint32_t(uint8_t(s[at])) << 8 | uint8_t(s[at + 1]); }
uint32_t be32(const std::string& s, uint64_t at) { return be16(s, at) << 16 | be16(s, at + 2); }
int32_t sbe16(const std::string& s, uint64_t at) { return int16_t(uint16_t(be16(s, at))); }

struct Table {
  uint64_t offset = 0, length = 0;
  bool found = false;
  uint64_t end() const { return offset + length; }
};

struct Tables {
  Table head, hhea, hmtx, maxp, cmap, loca, glyf, kern;
};

std::string readDirectory(const std::string& s, Tables& t) {
  const uint32_t count = be16(s, 4);
  if (12 + uint64_t(count) * 16 > s.size()) return "table directory runs past the end";
  const std::pair<std::string_view, Table*> wanted[] = {
      {"head", &t.head}, {"hhea", &t.hhea}, {"hmtx", &t.hmtx}, {"maxp", &t.maxp},
      {"cmap", &t.cmap}, {"loca", &t.loca}, {"glyf", &t.glyf}, {"kern", &t.kern}};
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = 12 + size_t(i) * 16;
    const std::string name = s.substr(at, 4);
    const Table table{be32(s, at + 8), be32(s, at + 12), true};
    if (table.end() > s.size()) return "table '" + name + "' runs past the end";
    // The reader takes the first table of a name, a check the last: a second
    // one would let the two see different tables.
    for (const auto& [n, slot] : wanted) {
      if (name != n) continue;
      if (slot->found) return "table '" + name + "' appears twice";
      *slot = table;
    }
  }
  return {};
}

// The fixed parts read: head up to indexToLocFormat, hhea up to
// numberOfHMetrics, maxp's glyph count, cmap's subtable count.
std::string checkFixedParts(const std::string& s, const Tables& t) {
  struct Fixed {
    const char* name;
    const Table& table;
    uint32_t bytes;
  };
  for (const Fixed& f : {Fixed{"head", t.head, 54}, Fixed{"hhea", t.hhea, 36}, Fixed{"maxp", t.maxp, 6},
                         Fixed{"cmap", t.cmap, 4}}) {
    if (!f.table.found) return std::string("no '") + f.name + "' table";
    if (f.table.length < f.bytes) return std::string("table '") + f.name + "' too short";
  }
  if (!t.hmtx.found) return "no 'hmtx' table";
  // The scale divides by it; the format allows 16..16384.
  const uint32_t units_per_em = be16(s, t.head.offset + 18);
  if (units_per_em < 16 || units_per_em > 16384) return "bad units per em in 'head'";
  return {};
}

std::string checkMetrics(const std::string& s, const Tables& t, uint32_t glyphs) {
  const uint32_t long_metrics = be16(s, t.hhea.offset + 34);
  if (long_metrics == 0 || long_metrics > glyphs) return "bad horizontal metrics count";
  if (uint64_t(long_metrics) * 4 + uint64_t(glyphs - long_metrics) * 2 > t.hmtx.length)
    return "table 'hmtx' too short for its glyphs";
  return {};
}

// Format 4 (the usual BMP map): the reader binary-searches with the header's
// own search fields and follows idRangeOffset into the glyph id array, so
// both must stay inside the table.
std::string checkSegmentMap(const std::string& s, uint64_t at, uint64_t end) {
  if (at + 14 > end) return "cmap subtable outside its table";
  const uint32_t segments = be16(s, at + 6) / 2;
  if (segments == 0 || be16(s, at + 6) % 2 != 0) return "bad cmap segment count";
  if (at + 16 + uint64_t(segments) * 8 > end) return "cmap segments run past their table";
  // The standard search fields: 2 x the largest power of two not above the
  // segment count, its log2, and the rest.
  uint32_t power = 1, selector = 0;
  while (power * 2 <= segments) {
    power *= 2;
    ++selector;
  }
  const uint32_t range = 2 * power;
  if (be16(s, at + 8) != range || be16(s, at + 10) != selector || be16(s, at + 12) != 2 * segments - range)
    return "bad cmap search fields";
  const uint64_t ends = at + 14, starts = ends + 2 * segments + 2, offsets = starts + 4 * uint64_t(segments);
  for (uint32_t i = 0; i < segments; ++i) {
    const uint32_t first = be16(s, starts + 2 * i), last = be16(s, ends + 2 * i);
    const uint32_t range_offset = be16(s, offsets + 2 * i);
    if (range_offset == 0 || first > last) continue;
    if (offsets + 2 * i + range_offset + 2 * uint64_t(last - first) + 2 > end)
      return "cmap glyph ids run past their table";
  }
  return {};
}

// Every subtable, in the formats the reader maps through (0, 4, 6, 12, 13):
// what it reads lies before the end of 'cmap'. The one it maps through (the
// last Unicode one: platform 0, or Windows with encoding 1 or 10) must be in
// one of those formats, since it stops the program on any other (2 included).
std::string checkCharacterMaps(const std::string& s, const Table& cmap) {
  const uint32_t subtables = be16(s, cmap.offset + 2);
  if (4 + uint64_t(subtables) * 8 > cmap.length) return "table 'cmap' too short for its subtables";
  int used_format = -1;
  for (uint32_t i = 0; i < subtables; ++i) {
    const uint64_t record = cmap.offset + 4 + i * 8;
    const uint64_t relative = be32(s, record + 4);
    if (relative + 8 > cmap.length) return "cmap subtable outside its table";
    const uint64_t at = cmap.offset + relative, end = cmap.end();
    const uint32_t platform = be16(s, record), encoding = be16(s, record + 2);
    if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) used_format = int(be16(s, at));
    std::string wrong;
    switch (be16(s, at)) {
      case 0:
        if (be16(s, at + 2) < 6 || at + be16(s, at + 2) > end) wrong = "cmap subtable outside its table";
        break;
      case 4:
        wrong = checkSegmentMap(s, at, end);
        break;
      case 6:
        if (at + 10 > end || at + 10 + 2 * uint64_t(be16(s, at + 8)) > end) wrong = "cmap subtable outside its table";
        break;
      case 12:
      case 13:
        if (at + 16 > end || at + 16 + 12 * uint64_t(be32(s, at + 12)) > end)
          wrong = "cmap groups run past their table";
        break;
      default:  // formats the reader maps nothing through
        break;
    }
    if (!wrong.empty()) return wrong;
  }
  if (used_format < 0) return "no Unicode character map";
  if (used_format != 0 && used_format != 4 && used_format != 6 && used_format != 12 && used_format != 13)
    return "character map format " + std::to_string(used_format) + " is not read";
  return {};
}

struct Outlines {
  const std::string& s;
  const Tables& t;
  uint32_t glyphs;
  bool long_offsets;
  uint32_t max_extent;  // font units
  std::vector<uint64_t> starts;  // glyph g is [starts[g], starts[g + 1]) inside 'glyf'
  std::vector<int8_t> state;     // 0 unchecked, 1 being checked (cycle), 2 good
  std::vector<uint32_t> points;  // of good glyphs, components included

  std::string locate() {
    const uint64_t entry = long_offsets ? 4 : 2;
    if ((uint64_t(glyphs) + 1) * entry > t.loca.length) return "table 'loca' too short for its glyphs";
    starts.resize(size_t(glyphs) + 1);
    uint64_t previous = 0;
    for (uint32_t g = 0; g <= glyphs; ++g) {
      const uint64_t at = t.loca.offset + g * entry;
      const uint64_t where = long_offsets ? be32(s, at) : uint64_t(be16(s, at)) * 2;
      if (where < previous || where > t.glyf.length) return "glyph " + std::to_string(g) + " outside 'glyf'";
      starts[g] = previous = where;
    }
    state.assign(glyphs, 0);
    points.assign(glyphs, 0);
    return {};
  }

  std::string bad(uint32_t g, const char* what) const { return "glyph " + std::to_string(g) + ": " + what; }

  // Points, or an error, of one simple glyph at [at, end).
  std::string simple(uint32_t g, uint64_t at, uint64_t end, uint32_t contours) {
    uint64_t p = at + 10;
    if (p + 2 * uint64_t(contours) + 2 > end) return bad(g, "contours run past its outline");
    uint32_t last = 0;
    for (uint32_t c = 0; c < contours; ++c) {
      const uint32_t e = be16(s, p + 2 * c);
      if (c > 0 && e < last) return bad(g, "contour ends out of order");
      last = e;
    }
    const uint32_t count = last + 1;
    if (count > kMaxGlyphPoints) return bad(g, "too many points");
    p += 2 * uint64_t(contours);
    p += 2 + be16(s, p);  // instructions
    // Flags (with repeats), then how many bytes each coordinate takes.
    uint64_t x_bytes = 0, y_bytes = 0;
    std::vector<uint8_t> on_curve(count, 0);
    for (uint32_t i = 0; i < count;) {
      if (p >= end) return bad(g, "flags run past its outline");
      const uint8_t flags = uint8_t(s[p++]);
      uint32_t repeat = 1;
      if (flags & 8) {
        if (p >= end) return bad(g, "flags run past its outline");
        repeat += uint8_t(s[p++]);
      }
      const uint32_t n = std::min(repeat, count - i);
      x_bytes += n * ((flags & 2) ? 1u : (flags & 16) ? 0u : 2u);
      y_bytes += n * ((flags & 4) ? 1u : (flags & 32) ? 0u : 2u);
      for (uint32_t k = 0; k < n; ++k) on_curve[i + k] = flags & 1;
      i += n;
    }
    if (p + x_bytes + y_bytes > end) return bad(g, "coordinates run past its outline");
    // A contour that starts off the curve is read with the point after its
    // first: a lone off-curve point at the end would be read past the outline.
    for (uint32_t c = 0, first = 0; c < contours; ++c) {
      const uint32_t last_point = be16(s, at + 10 + 2 * c);
      if (first == last_point && !on_curve[first]) return bad(g, "a contour of one point off the curve");
      first = last_point + 1;
    }
    points[g] = count;
    return {};
  }

  // A composite: each part names a glyph by index, with its offset given as
  // x/y values (the reader handles nothing else), checked depth-first.
  std::string composite(uint32_t g, uint64_t at, uint64_t end, int depth) {
    if (depth >= kMaxGlyphComponentDepth) return bad(g, "components nested too deep");
    uint64_t p = at + 10;
    uint64_t total = 0;
    for (bool more = true; more;) {
      if (p + 4 > end) return bad(g, "components run past its outline");
      const uint32_t flags = be16(s, p), part = be16(s, p + 2);
      p += 4;
      if (!(flags & 2)) return bad(g, "component placed by points");
      p += (flags & 1) ? 4 : 2;
      p += (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
      if (p > end) return bad(g, "components run past its outline");
      // The reader takes the index as a signed 16-bit number.
      if (part >= glyphs || part >= 0x8000) return bad(g, "component names no glyph");
      if (std::string wrong = check(part, depth + 1); !wrong.empty()) return wrong;
      total += points[part];
      if (total > kMaxGlyphPoints) return bad(g, "too many points");
      more = (flags & 32) != 0;
    }
    points[g] = uint32_t(total);
    return {};
  }

  std::string check(uint32_t g, int depth = 0) {
    if (state[g] == 2) return {};
    if (state[g] == 1) return bad(g, "is its own component");
    const uint64_t at = t.glyf.offset + starts[g], end = t.glyf.offset + starts[size_t(g) + 1];
    if (at == end) {  // an empty glyph (a space)
      state[g] = 2;
      return {};
    }
    if (end - at < 10) return bad(g, "outline shorter than its header");
    const int32_t x0 = sbe16(s, at + 2), y0 = sbe16(s, at + 4), x1 = sbe16(s, at + 6), y1 = sbe16(s, at + 8);
    if (x1 < x0 || y1 < y0 || uint32_t(x1 - x0) > max_extent || uint32_t(y1 - y0) > max_extent)
      return bad(g, "bounding box out of range");
    const int32_t contours = sbe16(s, at);
    state[g] = 1;
    std::string wrong;
    // Any negative count is read as a composite; 0 contours draw nothing.
    if (contours > 0) wrong = simple(g, at, end, uint32_t(contours));
    else if (contours < 0) wrong = composite(g, at, end, depth);
    if (!wrong.empty()) return wrong;
    state[g] = 2;
    return {};
  }
};

std::string checkKerning(const std::string& s, const Table& kern) {
  if (!kern.found) return {};
  if (kern.length < 4) return "table 'kern' too short";
  if (be16(s, kern.offset + 2) == 0) return {};
  if (kern.length < 18) return "table 'kern' too short";
  // Only the first subtable is read, and only when it is horizontal format 0.
  if (be16(s, kern.offset + 8) != 1) return {};
  if (18 + 6 * uint64_t(be16(s, kern.offset + 10)) > kern.length) return "kerning pairs run past 'kern'";
  return {};
}

}  // namespace

std::string checkFontFile(const std::string& s, FontFacts* facts) {
  if (s.size() < 12) return "shorter than a font header";
  const uint32_t tag = be32(s, 0);
  if (tag == 0x4f54544fu) return "CFF outlines are not read (TrueType outlines only)";  // 'OTTO'
  // TrueType 1.0 and 'true' (old Apple).
  if (tag != 0x00010000u && tag != 0x74727565u) return "not a TrueType font";
  Tables t;
  std::string wrong = readDirectory(s, t);
  if (wrong.empty()) wrong = checkFixedParts(s, t);
  if (!wrong.empty()) return wrong;
  const uint32_t glyphs = be16(s, t.maxp.offset + 4);
  if (!(wrong = checkMetrics(s, t, glyphs)).empty()) return wrong;
  if (!(wrong = checkCharacterMaps(s, t.cmap)).empty()) return wrong;
  if (!t.loca.found || !t.glyf.found) return "no glyph outlines ('loca'/'glyf')";
  Outlines outlines{s, t, glyphs, be16(s, t.head.offset + 50) != 0,
                    uint32_t(kMaxGlyphExtentEm) * be16(s, t.head.offset + 18), {}, {}, {}};
  if (!(wrong = outlines.locate()).empty()) return wrong;
  for (uint32_t g = 0; g < glyphs; ++g)
    if (!(wrong = outlines.check(g)).empty()) return wrong;
  if (!(wrong = checkKerning(s, t.kern)).empty()) return wrong;
  if (facts) facts->glyphs = glyphs;
  return {};
}

}  // namespace engine::ui
