/*
 * Builds a clip's JSON text by joining strings, with no JSON library. Length, loop and tracks are
 * written even when there are no tracks, while root and events appear only when they hold keys or
 * events. A key becomes an array of its time and its value array, as in [0.5,[0,1,0]]. Times keep
 * four decimals and values five, and both go through one formatter.
 */
#include "engine/anim/clips/clip_json.h"

#include <cmath>
#include <cstdio>

namespace engine::anim::clips {
namespace {

// Enough digits that a foot planted by the keys stays within a tenth of a
// millimetre (1e-5 of a quaternion is about a thousandth of a degree).
std::string num(float v, int digits) {
  // JSON has no way to write NaN or infinity, so either becomes 0.
  if (!std::isfinite(v)) v = 0.0f;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", digits, static_cast<double>(v));
  // Trim trailing zeros ("0.50000" -> "0.5"), keep "0".
  std::string s = buf;
  // Without a decimal point the zeros are part of the number: trimming "100" would leave "1".
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // A tiny negative such as -0.000001 rounds to "-0.00000" and trims to "-0"; dropping the sign
  // keeps rounding noise out of the file.
  if (s == "-0") s = "0";
  return s;
}

std::string value(const Quat& q) {
  return "[" + num(q.x, 5) + "," + num(q.y, 5) + "," + num(q.z, 5) + "," + num(q.w, 5) + "]";
}
std::string value(const Vec3& v) { return "[" + num(v.x, 5) + "," + num(v.y, 5) + "," + num(v.z, 5) + "]"; }

template <class T>
std::string keys(const std::vector<Key<T>>& ks) {
  std::string out = "[";
  for (size_t i = 0; i < ks.size(); ++i) {
    if (i) out += ",";
    out += "[" + num(ks[i].time, 4) + "," + value(ks[i].value) + "]";
  }
  return out + "]";
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string clipToJson(const Clip& clip) {
  std::string out = "{\n  \"length\": " + num(clip.length, 4) + ",\n  \"loop\": " + (clip.loop ? "true" : "false");
  out += ",\n  \"tracks\": {";
  for (size_t i = 0; i < clip.tracks.size(); ++i) {
    const BoneTrack& t = clip.tracks[i];
    out += i ? ",\n    " : "\n    ";
    out += quoted(t.bone) + ": {";
    // True until "rot" is written, so "pos" gets a comma only after it; a track with neither gives
    // {}.
    bool first = true;
    if (!t.rotation.empty()) {
      out += "\"rot\": " + keys(t.rotation);
      first = false;
    }
    if (!t.translation.empty()) out += std::string(first ? "" : ", ") + "\"pos\": " + keys(t.translation);
    out += "}";
  }
  out += "\n  }";
  if (!clip.root_translation.empty() || !clip.root_rotation.empty()) {
    out += ",\n  \"root\": {";
    bool first = true;
    if (!clip.root_translation.empty()) {
      out += "\n    \"pos\": " + keys(clip.root_translation);
      first = false;
    }
    if (!clip.root_rotation.empty()) out += std::string(first ? "" : ",") + "\n    \"rot\": " + keys(clip.root_rotation);
    out += "\n  }";
  }
  if (!clip.events.empty()) {
    out += ",\n  \"events\": [";
    for (size_t i = 0; i < clip.events.size(); ++i) {
      out += i ? ", " : "";
      out += "{\"time\": " + num(clip.events[i].time, 4) + ", \"method\": " + quoted(clip.events[i].method) + "}";
    }
    out += "]";
  }
  return out + "\n}\n";
}

}  // namespace engine::anim::clips
