/*
 * Turns clips into 16-bit PCM WAV bytes and WAV bytes back into clips. Writing builds the whole
 * file in one string, a 44-byte header and then interleaved samples, and hands it to the real file
 * system in one call. Reading loads the file through the caller's file layer and walks its chunks
 * in order: the format chunk fills in the layout, and the first data chunk is checked against it,
 * copied and returned as a clip. Refusals go through fail, which fills the optional error string.
 */
#include "engine/audio/wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/data_reader.h"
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
// Reads low byte first; the caller must have checked that at + 1 is inside the string. The uint8_t
// casts matter where char is signed: without them a byte of 0x80 or more would sign-extend and
// spoil the other half. Bytes 44 AC give 0xAC44, which is 44100.
uint16_t get16(const std::string& s, size_t at) {
  return uint16_t(uint8_t(s[at]) | (uint8_t(s[at + 1]) << 8));
}
uint32_t get32(const std::string& s, size_t at) {
  return uint32_t(get16(s, at)) | (uint32_t(get16(s, at + 2)) << 16);
}
// Returns false so that a bool function can return the call directly; readWav adds ", nullptr" to
// turn the same call into a null clip.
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
  // The RIFF size leaves out the tag and the size field itself, so it is the 44 header bytes less
  // 8, plus the samples.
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
      // The clamp above keeps the product inside int16_t. Full scale maps to 32767 and -32767, so
      // -32768 is never written.
      put16(out, uint16_t(int16_t(std::lround(s * 32767.0f))));
    }
  return FileSystem::real().writeFileDurably(path, out, error);
}

std::shared_ptr<const AudioClip> readWav(FileSystem& fs, const std::filesystem::path& path,
                                         std::string* error) {
  std::string why;
  const auto bytes = readDataFile(fs, path, why, kMaxSoundFileBytes);
  if (!bytes) return fail(error, why), nullptr;
  const std::string& s = *bytes;
  const std::string file = path.string();
  if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0)
    return fail(error, file + " is not a WAV file"), nullptr;
  bool have_format = false;
  uint16_t format = 0, channels = 0, block_align = 0, bits = 0;
  uint32_t rate = 0;
  size_t at = 12;
  // Fewer than 8 bytes left cannot hold a chunk header, so a short tail ends the walk without an
  // error of its own.
  while (at + 8 <= s.size()) {
    const std::string id = s.substr(at, 4);
    const uint64_t size = get32(s, at + 4);
    const size_t body = at + 8;
    // 64-bit sum: a chunk size near 4 GiB must not wrap on a 32-bit phone.
    if (uint64_t(body) + size > s.size())
      return fail(error, file + ": chunk '" + id + "' runs past the end (" + std::to_string(size) +
                             " bytes, " + std::to_string(s.size() - body) + " left)"),
             nullptr;
    if (id == "fmt ") {
      // The last field read below is the two bytes at offset 14, so 16 bytes cover them all.
      if (size < 16) return fail(error, file + ": format chunk too short (" + std::to_string(size) + " bytes)"), nullptr;
      have_format = true;
      format = get16(s, body);
      channels = get16(s, body + 2);
      rate = get32(s, body + 4);
      block_align = get16(s, body + 12);
      bits = get16(s, body + 14);
    } else if (id == "data") {
      if (!have_format) return fail(error, file + ": data before any format chunk"), nullptr;
      if (channels != 1 && channels != 2)
        return fail(error, file + ": " + std::to_string(channels) + " channels (only mono and stereo are read)"),
               nullptr;
      if (rate < 1 || rate > 384000)
        return fail(error, file + ": sample rate " + std::to_string(rate) + " Hz (expected 1..384000)"), nullptr;
      const bool pcm16 = format == 1 && bits == 16, float32 = format == 3 && bits == 32;
      if (!pcm16 && !float32)
        return fail(error, file + ": format " + std::to_string(format) + " with " + std::to_string(bits) +
                               " bits (only 16-bit PCM and 32-bit float WAV files are read)"),
               nullptr;
      const size_t sample_bytes = pcm16 ? 2 : 4;
      if (block_align != channels * sample_bytes)
        return fail(error, file + ": block size " + std::to_string(block_align) + " does not match " +
                               std::to_string(channels) + " channels of " + std::to_string(bits) + " bits"),
               nullptr;
      // The block size was matched above, so it is 2, 4 or 8 and never zero. A partial last frame
      // is dropped: 10 bytes of 16-bit stereo give 2 frames.
      const size_t frames = size_t(size) / block_align;
      if (frames == 0) return fail(error, file + ": no samples"), nullptr;
      const std::string name = path.stem().string();
      if (pcm16) {
        std::vector<int16_t> pcm(frames * channels);
        std::memcpy(pcm.data(), s.data() + body, pcm.size() * 2);
        return AudioClip::fromPcm16(name, channels, int(rate), std::move(pcm));
      }
      std::vector<float> pcm(frames * channels);
      std::memcpy(pcm.data(), s.data() + body, pcm.size() * 4);
      // Float samples outside -1..1 (or NaN) would reach the mixer as they are.
      for (float& v : pcm) v = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
      return AudioClip::fromFloat(name, channels, int(rate), std::move(pcm));
    }
    // Chunks are padded to an even length and the pad byte is not counted in the size: a 5-byte
    // chunk moves on by 6.
    at = body + size_t(size) + size_t(size & 1);
  }
  return fail(error, file + (have_format ? ": no data chunk" : ": no format chunk")), nullptr;
}

}  // namespace engine
