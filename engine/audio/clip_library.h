#pragma once
// Clips by name. The library knows every synthesised game sound from the
// start (by name, cheaply); a clip's samples are made the first time someone
// needs them, or ahead of time by warmUp() / warmUpAsync() at start-up.
// Scene data refers to clips by name: {"type": "Sound_Player", "audio_click": "click"}.
// Thread-safe: scene files may be checked on a loader thread.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/object.h"  // before field_codec.h, which uses Object
#include "engine/core/field_codec.h"

namespace engine {

namespace detail {
struct ClipEntry;
}

// What a behaviour field of clip type holds: a clip of the library by name,
// or a clip made by code. Cheap to copy; empty when unset.
class AudioClipRef {
 public:
  AudioClipRef() = default;
  // A clip that is not (or not yet) in the library.
  explicit AudioClipRef(std::shared_ptr<const AudioClip> clip);

  // The samples, made on first use (this may take a few milliseconds for a
  // synthesised clip that was not warmed up). Null when empty.
  const AudioClip* get() const;
  std::shared_ptr<const AudioClip> shared() const;
  const std::string& name() const;  // "" when empty
  bool empty() const { return !entry_; }
  explicit operator bool() const { return bool(entry_); }
  bool operator==(const AudioClipRef& o) const { return entry_ == o.entry_; }

 private:
  friend class AudioClipLibrary;
  explicit AudioClipRef(std::shared_ptr<detail::ClipEntry> entry) : entry_(std::move(entry)) {}
  std::shared_ptr<detail::ClipEntry> entry_;
};

class AudioClipLibrary {
 public:
  using Generator = std::function<std::shared_ptr<const AudioClip>()>;

  // The process-wide library, with every synthesised game sound registered.
  static AudioClipLibrary& instance();

  AudioClipLibrary();  // empty (tests); instance() adds the synthesised set
  ~AudioClipLibrary();
  AudioClipLibrary(const AudioClipLibrary&) = delete;
  AudioClipLibrary& operator=(const AudioClipLibrary&) = delete;

  // Empty ref when the name is unknown.
  AudioClipRef find(std::string_view name) const;
  bool contains(std::string_view name) const;
  std::vector<std::string> names() const;  // sorted

  // Adds or replaces a clip under its own name.
  AudioClipRef add(std::shared_ptr<const AudioClip> clip);
  // Adds or replaces a clip made on first use. The generator must be
  // deterministic and may run on any thread.
  AudioClipRef addGenerator(std::string name, Generator generator);

  // Makes every clip not made yet, on this thread. Returns the seconds spent.
  double warmUp();
  // Same on `threads` worker threads sharing the list; a clip asked for
  // meanwhile is made (or waited for) by whoever asks first. A second call
  // while one runs does nothing.
  void warmUpAsync(int threads = 2);
  void waitForWarmUp();
  // Seconds spent synthesising so far, summed over clips (any thread).
  double synthesisSeconds() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<detail::ClipEntry>, std::less<>> entries_;
  std::vector<std::thread> workers_;
};

template <>
struct FieldCodec<AudioClipRef> {
  static const char* typeName() { return "audio clip"; }
  // A clip name of the process-wide library, or null.
  static bool read(FieldReader in, AudioClipRef& v, LoadContext& ctx);
  static void write(const AudioClipRef& v, FieldWriter out);
};

}  // namespace engine
