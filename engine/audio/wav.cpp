#include "engine/audio/wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/file_system.h"

namespace engine {

namespace {

void put16(std::string& out, uint16_t v) {
  out.push_back(char(v & 0xff));
  out.push_back(char(v >> 8));
}
void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}
uint16_t get16(const std::string& s, size_t at) {
  return uint16_t(uint8_t(s[at]) | (uint8_t(s[at + 1]) << 8));
}
uint32_t get32(const std::string& s, size_t at) {
  return uint32_t(get16(s, at)) | (uint32_t(get16(s, at + 2)) << 16);
}
bool fail(std::string* error, std::string what) {
  if (error) *error = std::move(what);
  return false;
}

}  // namespace

bool writeWav(const std::filesystem::path& path, const AudioClip& clip, std::string* error) {
  const uint32_t channels = uint32_t(clip.channels());
  const uint32_t data_bytes = uint32_t(clip.frames() * channels * 2);
  std::string out;
  out.reserve(44 + data_bytes);
  out += "RIFF";
  put32(out, 36 + data_bytes);
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, uint16_t(channels));
  put32(out, uint32_t(clip.sampleRate()));
  put32(out, uint32_t(clip.sampleRate()) * channels * 2);
  put16(out, uint16_t(channels * 2));
  put16(out, 16);
  out += "data";
  put32(out, data_bytes);
  for (size_t f = 0; f < clip.frames(); ++f)
    for (int c = 0; c < clip.channels(); ++c) {
      const float s = std::clamp(clip.sample(f, c), -1.0f, 1.0f);
      put16(out, uint16_t(int16_t(std::lround(s * 32767.0f))));
    }
  return FileSystem::real().writeFileDurably(path, out, error);
}

std::shared_ptr<const AudioClip> readWav(const std::filesystem::path& path, std::string* error) {
  const auto bytes = FileSystem::real().readFile(path);
  if (!bytes) return fail(error, "cannot read " + path.string()), nullptr;
  const std::string& s = *bytes;
  if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0)
    return fail(error, path.string() + " is not a WAV file"), nullptr;
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  size_t at = 12;
  while (at + 8 <= s.size()) {
    const std::string id = s.substr(at, 4);
    const uint32_t size = get32(s, at + 4);
    const size_t body = at + 8;
    if (body + size > s.size()) return fail(error, path.string() + ": chunk '" + id + "' runs past the end"), nullptr;
    if (id == "fmt " && size >= 16) {
      format = get16(s, body);
      channels = get16(s, body + 2);
      rate = get32(s, body + 4);
      bits = get16(s, body + 14);
    } else if (id == "data") {
      const std::string name = path.stem().string();
      if (format == 1 && bits == 16) {
        std::vector<int16_t> pcm(size / 2);
        std::memcpy(pcm.data(), s.data() + body, pcm.size() * 2);
        return AudioClip::fromPcm16(name, channels, int(rate), std::move(pcm));
      }
      if (format == 3 && bits == 32) {
        std::vector<float> pcm(size / 4);
        std::memcpy(pcm.data(), s.data() + body, pcm.size() * 4);
        return AudioClip::fromFloat(name, channels, int(rate), std::move(pcm));
      }
      return fail(error, path.string() + ": only 16-bit PCM and 32-bit float WAV files are read"), nullptr;
    }
    at = body + size + (size & 1);
  }
  return fail(error, path.string() + ": no data chunk"), nullptr;
}

}  // namespace engine
