/*
 * Keeps a first-in, first-out queue of scene requests and hands them out one at a time through
 * next(). Synchronous requests are read inside next(), asynchronous ones on a worker started at
 * request time, and already-read ones pass straight through. It also holds the set of templates
 * already checked, keyed by address.
 */
#include "engine/core/scene_loader.h"

#include <chrono>

#include "engine/core/log.h"

namespace engine {

SceneLoader::SceneLoader(SceneLibrary& library, bool deterministic)
    : library_(library), deterministic_(deterministic) {}

// Workers hold a raw pointer to the library, so they must finish before it can go away.
SceneLoader::~SceneLoader() { cancelAll(); }

void SceneLoader::requestSync(std::string name) {
  auto load = std::make_unique<Load>();
  load->name = std::move(name);
  loads_.push_back(std::move(load));
}

void SceneLoader::requestAsync(std::string name, uint64_t frame) {
  auto load = std::make_unique<Load>();
  load->name = name;
  load->async = true;
  load->requested_frame = frame;
  SceneLibrary* lib = &library_;
  // launch::async forces a separate thread; the default policy could put the read off until get().
  load->future = std::async(std::launch::async, [lib, name] {
    std::string error;
    auto data = lib->scene(name, error);
    return std::make_pair(std::move(data), std::move(error));
  });
  loads_.push_back(std::move(load));
}

void SceneLoader::requestRead(std::string name, std::shared_ptr<const SceneData> data) {
  auto load = std::make_unique<Load>();
  load->name = std::move(name);
  load->data = std::move(data);
  loads_.push_back(std::move(load));
}

std::unique_ptr<SceneLoader::Ready> SceneLoader::next(uint64_t frame) {
  while (!loads_.empty()) {
    Load& load = *loads_.front();
    std::shared_ptr<const SceneData> data;
    std::string error;
    if (load.data) {
      data = load.data;
    } else if (load.async) {
      // Deterministic runs (headless, tests) take the scene at the end of
      // the frame after the request, however long the worker needed.
      const bool ready =
          load.future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
      if (!ready && !(deterministic_ && load.requested_frame < frame)) return nullptr;
      auto [d, e] = load.future.get();
      data = std::move(d);
      error = std::move(e);
    } else {
      data = library_.scene(load.name, error);
    }
    // Copied out because the erase destroys the Load that the reference points to.
    std::string name = load.name;
    loads_.erase(loads_.begin());
    if (!data) {
      failure_ = error;
      Log::error("Scene load failed: " + error);
      continue;
    }
    return std::make_unique<Ready>(Ready{std::move(name), std::move(data)});
  }
  return nullptr;
}

void SceneLoader::cancelAll() {
  // Only asynchronous loads have a valid future; waiting on an empty one is undefined.
  for (auto& load : loads_)
    if (load->future.valid()) load->future.wait();
  loads_.clear();
}

void SceneLoader::markValidated(std::shared_ptr<const TemplateData> t) {
  // Taken before the move, which leaves t null. Owning the template also keeps its address from
  // being reused by another that was never checked.
  const TemplateData* key = t.get();
  validated_[key] = std::move(t);
}

void SceneLoader::dropUnusedTemplates() {
  // A count of 1 means only this map holds it; templates the library has stored count at least 2
  // and stay.
  for (auto it = validated_.begin(); it != validated_.end();)
    it = it->second.use_count() == 1 ? validated_.erase(it) : std::next(it);
}

}  // namespace engine
