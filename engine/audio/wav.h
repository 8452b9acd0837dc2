#pragma once
// Writing clips as WAV files, so people can listen to what the synthesiser
// makes (the audio tests export every clip when STREETHEAT_AUDIO_EXPORT names
// a folder) and read them back. Reads go through the asset file layer, so a
// folder, an archive or another root serves them, and a WAV file is data
// like any other: a damaged one is refused with the reason, never trusted.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"

namespace engine {

class FileSystem;

// 16-bit PCM WAV (float clips are converted). False with `error` set on failure.
bool writeWav(const std::filesystem::path& path, const AudioClip& clip, std::string* error = nullptr);
// Reads a 16-bit PCM or 32-bit float WAV (mono or stereo, 1 Hz..384 kHz)
// through `fs`. Null with `error` naming the file and what is wrong with it
// (truncated, no format, unsupported layout, chunk past the end, larger
// than kMaxSoundFileBytes).
std::shared_ptr<const AudioClip> readWav(FileSystem& fs, const std::filesystem::path& path,
                                         std::string* error = nullptr);

}  // namespace engine
