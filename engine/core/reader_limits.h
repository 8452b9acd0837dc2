#pragma once
// Limits on what data files may hold. Files are treated as hostile: past
// these a file is refused with an error line, before anything recurses over
// it (a nesting the stack could not hold) or a value is converted.

#include <cstddef>

namespace engine {

// Lists and objects inside each other in one JSON document. An object with
// children costs two levels per generation (the object and its list).
inline constexpr int kMaxJsonDepth = 128;
// Objects inside each other in a built tree: children, and templates placed
// inside templates, counted together.
inline constexpr int kMaxObjectDepth = 64;
// Templates placed inside templates (a template containing itself stops here).
inline constexpr int kMaxTemplateDepth = 16;
// Bytes of one data file (scene, template, config, description): the largest
// generated city file is well under 1 MiB; past this a file is refused
// before it is read whole.
inline constexpr size_t kMaxDataFileBytes = size_t(32) << 20;
// Bytes of the saved preferences (a few hundred keys take a few KiB).
inline constexpr size_t kMaxPrefsBytes = size_t(1) << 20;
// Bytes of one script file.
inline constexpr size_t kMaxScriptBytes = size_t(4) << 20;
// Bytes of one sound file: three minutes of 16-bit stereo at 44.1 kHz take
// 32 MiB.
inline constexpr size_t kMaxSoundFileBytes = size_t(64) << 20;
// Bytes of one font file: DejaVu Sans takes 740 KiB, a full CJK font 20 MiB.
inline constexpr size_t kMaxFontFileBytes = size_t(32) << 20;

}  // namespace engine
