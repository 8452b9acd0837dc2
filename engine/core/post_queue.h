#pragma once
// Callbacks posted from any thread (outside services: ads, purchases,
// analytics) and run on the game thread at the start of the next frame
// (ARCHITECTURE.md rule 11). Owned by World; World::post and World::frame use it.
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class PostQueue {
 public:
  // Any thread.
  void post(std::function<void()> callback);
  // Game thread: runs what was posted before the call, in order. A callback
  // posted while running waits for the next run; one that throws is logged
  // and the rest still run.
  void run();

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
};

}  // namespace engine
