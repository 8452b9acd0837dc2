// WAV files come through the asset file layer and are hostile data: a good
// one reads from a folder or an archive alike; a damaged one is refused with
// the file and the reason, never read past its end or into a clip the mixer
// cannot play.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/wav.h"
#include "engine/core/asset_archive.h"
#include "engine/core/file_system.h"
#include "engine/core/log.h"
#include "engine/core/reader_limits.h"

namespace {

namespace fs = std::filesystem;

// Writes the low byte first, the order a WAV file uses, whatever the byte order of the host. Bits
// above the sixteenth are dropped. 22050 is 0x5622, so it goes out as 22 56.
void put16(std::string& out, uint32_t v) {
  out.push_back(char(v & 0xff));
  out.push_back(char((v >> 8) & 0xff));
}
// The low half goes out first, so the four bytes end up in little-endian order too: 22050 becomes
// 22 56 00 00.
void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// The header fields a WAV writer sets, so each case changes one of them.
struct Header {
  // The defaults describe 16-bit mono: one channel of two bytes makes a block of 2. No field is
  // worked out from another, so a case that changes `bits` or `channels` must set `block_align` as
  // well, unless the mismatch is what it tests.
  uint16_t format = 1;  // 1 PCM, 3 float
  uint16_t channels = 1;
  uint32_t rate = 22050;  // Hz
  uint16_t block_align = 2;
  uint16_t bits = 16;
  uint32_t fmt_size = 16;
};

// RIFF/WAVE with a format chunk (unless fmt_size is 0) and a data chunk that
// claims `data_size` bytes and holds `samples`.
std::string wavBytes(const Header& h, uint32_t data_size, const std::string& samples) {
  std::string out = "RIFF";
  // The 36 is 4 bytes of "WAVE", 8 + 16 for a standard format chunk and 8 for the data chunk's
  // header. It does not follow `fmt_size` or `data_size`.
  put32(out, uint32_t(36 + samples.size()));
  out += "WAVE";
  if (h.fmt_size > 0) {
    out += "fmt ";
    put32(out, h.fmt_size);
    std::string body;
    put16(body, h.format);
    put16(body, h.channels);
    put32(body, h.rate);
    put32(body, h.rate * h.block_align);
    put16(body, h.block_align);
    put16(body, h.bits);
    // Cuts or pads the body to the claimed size, so the chunk stays consistent with its own
    // header. A size of 12 keeps format, channels, rate and byte rate (2 + 2 + 4 + 4) and drops
    // the block size and the bits.
    body.resize(h.fmt_size, '\0');
    out += body;
  }
  out += "data";
  // Written as given and not taken from `samples`, which lets a case claim more bytes than follow.
  put32(out, data_size);
  return out + samples;
}

// `n` samples of 16-bit PCM counting up from 1.
std::string pcm16(int n) {
  std::string out;
  // The values go up in hundreds: n = 4 gives 100, 200, 300, 400 in 8 bytes.
  for (int i = 1; i <= n; ++i) put16(out, uint16_t(i * 100));
  return out;
}

// Gives each test an empty sounds folder under the temp directory and removes it afterwards. The
// process id in the name keeps test processes running at the same time out of each other's files.
class WavFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setEcho(false);
    dir_ = fs::temp_directory_path() / ("wav_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "sounds");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / "sounds" / name;
    std::string error;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function has to return the path.
    EXPECT_TRUE(engine::FileSystem::real().writeFileDurably(path, bytes, &error)) << error;
    return path;
  }
  fs::path dir_;
};

TEST_F(WavFiles, AGoodFileReadsFromAFolderAndFromAnArchive) {
  const fs::path path = write("beep.wav", wavBytes({}, 8, pcm16(4)));
  std::string error;
  const auto from_disk = engine::readWav(engine::FileSystem::real(), path, &error);
  ASSERT_NE(from_disk, nullptr) << error;
  EXPECT_EQ(from_disk->name(), "beep");
  EXPECT_EQ(from_disk->channels(), 1);
  EXPECT_EQ(from_disk->sampleRate(), 22050);
  ASSERT_EQ(from_disk->frames(), 4u);
  // Frames count from 0, so frame 3 is the fourth sample, 400. The tolerance is wider than the gap
  // between dividing by 32767 and by 32768, about 4e-7 here, so either scale passes.
  EXPECT_NEAR(from_disk->sample(3, 0), 400.0f / 32767.0f, 1e-6f);

  // Packed: the archive serves it below its own path, and nothing is left on
  // disk at that path to fall back on.
  ASSERT_TRUE(engine::packAssets(dir_ / "sounds", dir_ / "sounds.pak", error)) << error;
  auto archive = engine::ArchiveFileSystem::open(dir_ / "sounds.pak", dir_ / "packed", engine::FileSystem::real(), error);
  ASSERT_NE(archive, nullptr) << error;
  ASSERT_FALSE(fs::exists(dir_ / "packed" / "beep.wav"));
  const auto packed = engine::readWav(*archive, dir_ / "packed" / "beep.wav", &error);
  ASSERT_NE(packed, nullptr) << error;
  ASSERT_EQ(packed->frames(), 4u);
  // memcmp reads as many bytes from the packed clip as the disk clip holds, which is why the frame
  // count is asserted first.
  EXPECT_EQ(std::memcmp(packed->data(), from_disk->data(), from_disk->byteSize()), 0);
}

TEST_F(WavFiles, FloatSamplesOutsideTheRangeOfTheMixerAreTamed) {
  Header h;
  h.format = 3;
  h.bits = 32;
  h.block_align = 4;
  std::string samples;
  for (float v : {0.5f, 7.0f, -3.0f, std::nanf(""), INFINITY}) {
    uint32_t u;
    // Copies the bit pattern of the float; a cast would convert the value and lose the NaN.
    std::memcpy(&u, &v, 4);
    put32(samples, u);
  }
  std::string error;
  const auto clip = engine::readWav(engine::FileSystem::real(), write("loud.wav", wavBytes(h, 20, samples)), &error);
  ASSERT_NE(clip, nullptr) << error;
  ASSERT_EQ(clip->frames(), 5u);
  // Finite values are clamped to -1..1, while NaN and infinity both become silence, so infinity
  // must not come out as full volume.
  const float expect[] = {0.5f, 1.0f, -1.0f, 0.0f, 0.0f};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(clip->sample(i, 0), expect[i]) << "sample " << i;
}

TEST_F(WavFiles, ADamagedFileIsRefusedWithTheReason) {
  const std::string good = wavBytes({}, 8, pcm16(4));
  // Builds a file from the default header with one edit. The samples and their claimed size stay
  // good, so a refusal can only come from the header.
  auto with = [](auto change) {
    Header h;
    change(h);
    return wavBytes(h, 8, pcm16(4));
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* expect;
  };
  // The good file is 52 bytes: RIFF header 0-11, format chunk header 12-19, its body 20-35, data
  // chunk header 36-43, samples 44-51. The cuts and the patched size at 16 rely on these offsets.
  // A data size of 4294967280 added to offset 44 in 32 bits would wrap round to 28 and seem to
  // fit, so the bounds check has to hold without that wrap.
  const Case cases[] = {
      {"not a WAV", "hello", "is not a WAV file"},
      {"empty", "", "is not a WAV file"},
      {"truncated in the RIFF header", good.substr(0, 10), "is not a WAV file"},
      {"truncated in the format chunk", good.substr(0, 30), "chunk 'fmt ' runs past the end"},
      {"truncated in the samples", good.substr(0, good.size() - 3), "chunk 'data' runs past the end"},
      {"no chunks at all", good.substr(0, 12), "no format chunk"},
      {"format but no data", good.substr(0, 36), "no data chunk"},
      {"data before format", wavBytes(Header{.fmt_size = 0}, 8, pcm16(4)), "data before any format chunk"},
      {"short format chunk", with([](Header& h) { h.fmt_size = 12; }), "format chunk too short"},
      {"zero channels", with([](Header& h) { h.channels = 0; }), "0 channels"},
      {"six channels", with([](Header& h) { h.channels = 6; h.block_align = 12; }), "6 channels"},
      {"zero sample rate", with([](Header& h) { h.rate = 0; }), "sample rate 0 Hz"},
      {"sample rate past int", with([](Header& h) { h.rate = 0xffffffffu; }), "sample rate 4294967295 Hz"},
      {"8-bit samples", with([](Header& h) { h.bits = 8; h.block_align = 1; }), "only 16-bit PCM"},
      {"compressed format", with([](Header& h) { h.format = 2; }), "format 2 with 16 bits"},
      {"block size of stereo on mono", with([](Header& h) { h.block_align = 4; }), "block size 4 does not match"},
      {"zero block size", with([](Header& h) { h.block_align = 0; }), "block size 0 does not match"},
      {"huge data size", wavBytes({}, 0xfffffff0u, pcm16(4)), "chunk 'data' runs past the end (4294967280 bytes"},
      {"huge format size", good.substr(0, 16) + std::string("\xff\xff\xff\xff", 4) + good.substr(20),
       "chunk 'fmt ' runs past the end"},
      {"no whole frame", wavBytes({}, 1, pcm16(4).substr(0, 1)), "no samples"},
  };
  // Each case overwrites the same file and starts with an empty error, so a message left by an
  // earlier case cannot satisfy a later one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = write("broken.wav", c.bytes);
    std::string error;
    EXPECT_EQ(engine::readWav(engine::FileSystem::real(), path, &error), nullptr);
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
  }
}

TEST_F(WavFiles, AMissingOrHugeFileIsRefusedBeforeReading) {
  std::string error;
  EXPECT_EQ(engine::readWav(engine::FileSystem::real(), dir_ / "sounds" / "none.wav", &error), nullptr);
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;

  // A sparse file one byte past the cap: refused by its size, without reading
  // (or allocating) 64 MiB.
  const fs::path huge = write("huge.wav", wavBytes({}, 8, pcm16(4)));
  // Growing the file keeps its first 52 bytes, still a good WAV, so the size is what the refusal
  // has to be about.
  fs::resize_file(huge, engine::kMaxSoundFileBytes + 1);
  EXPECT_EQ(engine::readWav(engine::FileSystem::real(), huge, &error), nullptr);
  EXPECT_NE(error.find("file too large"), std::string::npos) << error;
}

}  // namespace
