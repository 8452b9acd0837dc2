#pragma once
// Writing clips as WAV files, so people can listen to what the synthesiser
// makes (the audio tests export every clip when STREETHEAT_AUDIO_EXPORT names
// a folder) and read them back.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"

namespace engine {

// 16-bit PCM WAV (float clips are converted). False with `error` set on failure.
bool writeWav(const std::filesystem::path& path, const AudioClip& clip, std::string* error = nullptr);
// Reads a 16-bit PCM or 32-bit float WAV (mono or stereo). Null with `error` set.
std::shared_ptr<const AudioClip> readWav(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace engine
