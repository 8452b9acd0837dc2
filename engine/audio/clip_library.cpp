/*
 * Maps names to shared clip entries and makes a clip's samples when they are first needed, on
 * whichever thread asks first. The library mutex guards the map and the worker list, while each
 * entry has its own mutex, so a slow synthesis blocks only those waiting for that clip. Refs hold
 * the entry itself, not the name, and so keep it alive independently of the map.
 */
#include "engine/audio/clip_library.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

#include "engine/audio/synth/catalogue.h"
#include "engine/core/log.h"

namespace engine {

namespace detail {

struct ClipEntry {
  std::string name;
  AudioClipLibrary::Generator generator;  // empty for clips given ready-made
  std::mutex mutex;                       // held while the clip is being made
  std::atomic<bool> ready{false};
  std::shared_ptr<const AudioClip> clip;
  double seconds = 0.0;  // synthesis time

  const std::shared_ptr<const AudioClip>& get() {
    // The acquire pairs with the release store below: a thread that sees ready also sees clip and
    // seconds, without locking.
    if (ready.load(std::memory_order_acquire)) return clip;
    std::lock_guard lock(mutex);
    // Checked again because another thread may have made the clip while this one waited for the
    // mutex.
    if (!ready.load(std::memory_order_relaxed)) {
      const auto start = std::chrono::steady_clock::now();
      if (generator) clip = generator();
      if (!clip) Log::error("audio clip '" + name + "' could not be made");
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // Set even when the generator gave nothing, so a failed clip is logged once, not retried,
      // and stays null.
      ready.store(true, std::memory_order_release);
    }
    return clip;
  }
};

}  // namespace detail

namespace {
const std::string kEmptyName;
}

AudioClipRef::AudioClipRef(std::shared_ptr<const AudioClip> clip) {
  if (!clip) return;
  entry_ = std::make_shared<detail::ClipEntry>();
  // The name must be copied before the clip is moved away on the next line.
  entry_->name = clip->name();
  entry_->clip = std::move(clip);
  entry_->ready = true;
}

// Can be null for a ref that is not empty, when its generator failed. The pointer lives as long as
// the entry does.
const AudioClip* AudioClipRef::get() const { return entry_ ? entry_->get().get() : nullptr; }

std::shared_ptr<const AudioClip> AudioClipRef::shared() const {
  return entry_ ? entry_->get() : nullptr;
}

const std::string& AudioClipRef::name() const { return entry_ ? entry_->name : kEmptyName; }

AudioClipLibrary& AudioClipLibrary::instance() {
  static AudioClipLibrary library;
  static std::once_flag once;
  // Concurrent first callers wait here until registration is done. Code run from it must use the
  // library passed in, as calling instance() would re-enter the same flag.
  std::call_once(once, [] { registerSynthesisedClips(library); });
  return library;
}

AudioClipLibrary::AudioClipLibrary() = default;

// Destroying a thread that is still joinable ends the program, so the workers are joined first.
AudioClipLibrary::~AudioClipLibrary() { waitForWarmUp(); }

AudioClipRef AudioClipLibrary::find(std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(name);
  // Hands out the entry without making its samples.
  return it == entries_.end() ? AudioClipRef() : AudioClipRef(it->second);
}

bool AudioClipLibrary::contains(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return entries_.find(name) != entries_.end();
}

std::vector<std::string> AudioClipLibrary::names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [name, entry] : entries_) out.push_back(name);
  return out;
}

AudioClipRef AudioClipLibrary::add(std::shared_ptr<const AudioClip> clip) {
  if (!clip) return {};
  auto entry = std::make_shared<detail::ClipEntry>();
  entry->name = clip->name();
  entry->clip = std::move(clip);
  entry->ready = true;
  std::lock_guard lock(mutex_);
  // Refs to a replaced clip keep the old entry and its samples, and no longer compare equal to a
  // newly found ref.
  entries_[entry->name] = entry;
  return AudioClipRef(entry);
}

AudioClipRef AudioClipLibrary::addGenerator(std::string name, Generator generator) {
  auto entry = std::make_shared<detail::ClipEntry>();
  entry->name = std::move(name);
  entry->generator = std::move(generator);
  std::lock_guard lock(mutex_);
  entries_[entry->name] = entry;
  return AudioClipRef(entry);
}

double AudioClipLibrary::warmUp() {
  std::vector<std::shared_ptr<detail::ClipEntry>> todo;
  {
    std::lock_guard lock(mutex_);
    // The entries are copied out so that the library stays usable by other threads during
    // synthesis.
    for (const auto& [name, entry] : entries_) todo.push_back(entry);
  }
  const auto start = std::chrono::steady_clock::now();
  for (const auto& entry : todo) entry->get();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void AudioClipLibrary::warmUpAsync(int threads) {
  std::lock_guard lock(mutex_);
  // The list stays filled until waitForWarmUp() takes it, so a later call does nothing even if the
  // workers have finished.
  if (!workers_.empty()) return;
  auto todo = std::make_shared<std::vector<std::shared_ptr<detail::ClipEntry>>>();
  for (const auto& [name, entry] : entries_) todo->push_back(entry);
  // List and counter are shared with the threads because they run on after this function returns.
  auto next = std::make_shared<std::atomic<size_t>>(0);
  for (int t = 0; t < std::max(1, threads); ++t)
    workers_.emplace_back([todo, next] {
      // fetch_add gives each index to one worker. With 3 entries and 2 workers, one may make 0 and
      // 2 and the other 1; their next indices, 3 and 4, end both loops.
      for (size_t i; (i = next->fetch_add(1)) < todo->size();) (*todo)[i]->get();
    });
}

void AudioClipLibrary::waitForWarmUp() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    // Taken under the lock but joined outside it, so that lookups are not held up by the wait.
    workers.swap(workers_);
  }
  for (std::thread& w : workers)
    if (w.joinable()) w.join();
}

// Entries not ready are skipped, since their time may be being written. With several workers the
// sum can exceed the real time that passed.
double AudioClipLibrary::synthesisSeconds() const {
  std::lock_guard lock(mutex_);
  double total = 0.0;
  for (const auto& [name, entry] : entries_)
    if (entry->ready.load(std::memory_order_acquire)) total += entry->seconds;
  return total;
}

bool FieldCodec<AudioClipRef>::read(FieldReader in, AudioClipRef& v, LoadContext& ctx) {
  const nlohmann::json& j = in.json();
  // Cleared first, so that null and every failure leave an empty ref.
  v = {};
  if (j.is_null()) return true;
  if (!j.is_string())
    return ctx.fail(std::string("expected an audio clip name or null, got ") + jsonTypeName(j));
  const std::string name = j.get<std::string>();
  const AudioClipLibrary& library = AudioClipLibrary::instance();
  v = library.find(name);
  // Tests only that the name is known; loading a scene does not synthesise the clip here.
  if (v) return true;
  std::string known;
  for (const std::string& n : library.names()) known += (known.empty() ? "" : ", ") + n;
  return ctx.fail("unknown audio clip '" + name + "' (known clips: " + known + ")");
}

// Only the name is written, so a ref made by code reads back only if the library has a clip of
// that name.
void FieldCodec<AudioClipRef>::write(const AudioClipRef& v, FieldWriter out) {
  if (v.empty()) out.null();
  else out.string(v.name());
}

}  // namespace engine
