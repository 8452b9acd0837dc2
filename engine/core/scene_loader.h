#pragma once
// Scene requests of one world and what they need until the world puts a scene
// in place: the queue of synchronous, asynchronous (read on a worker thread)
// and already-read loads, served in order, one replacement per frame; the
// current scene's name and number; and the templates already checked for
// this world (a copy checks a template once, not at every copy).
//
// It reads and queues; World::replaceScene builds the objects, unloads the
// old scene and runs the callbacks.
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/scene_library.h"
#include "engine/core/template.h"

namespace engine {

class SceneLoader {
 public:
  // deterministic: an asynchronous load completes at the end of the frame
  // after its request, waiting for the reader if need be (WorldOptions).
  SceneLoader(SceneLibrary& library, bool deterministic);
  ~SceneLoader();

  // --- requests -------------------------------------------------------------
  void requestSync(std::string name);
  void requestAsync(std::string name, uint64_t frame);
  void requestRead(std::string name, std::shared_ptr<const SceneData> data);
  bool pending() const { return !loads_.empty(); }

  struct Ready {
    std::string name;
    std::shared_ptr<const SceneData> data;
  };
  // The next scene to put in place at the end of frame `frame`, taken off the
  // queue; null when none is ready. A read that failed is logged and
  // skipped; an asynchronous load not ready yet holds back those behind it.
  std::unique_ptr<Ready> next(uint64_t frame);
  // Waits for the readers and forgets every request (the world's end).
  void cancelAll();
  // The error of the last load next() dropped because its scene could not be
  // read ("" while none has): the scene asked for never came.
  const std::string& failure() const { return failure_; }

  // --- the current scene -------------------------------------------------------
  const std::string& sceneName() const { return scene_name_; }
  uint32_t sceneId() const { return scene_id_; }
  void setCurrent(std::string name, uint32_t id) {
    scene_name_ = std::move(name);
    scene_id_ = id;
  }

  // --- templates checked for this world ---------------------------------------------
  bool validated(const TemplateData* t) const { return validated_.count(t) > 0; }
  void markValidated(std::shared_ptr<const TemplateData> t);
  void forgetValidated(const TemplateData* t) { validated_.erase(t); }
  // Forgets the checked templates nobody else holds (scene-local ones of the
  // scene just unloaded).
  void dropUnusedTemplates();

 private:
  struct Load {
    std::string name;
    std::shared_ptr<const SceneData> data;  // already read
    bool async = false;
    uint64_t requested_frame = 0;
    std::future<std::pair<std::shared_ptr<const SceneData>, std::string>> future;
  };

  SceneLibrary& library_;
  bool deterministic_;
  std::vector<std::unique_ptr<Load>> loads_;
  std::string scene_name_;
  std::string failure_;
  uint32_t scene_id_ = 0;
  std::map<const TemplateData*, std::shared_ptr<const TemplateData>> validated_;
};

}  // namespace engine
