#pragma once
// An advertising provider for tests: records what the game asked for and
// delivers the events a test chooses, from a thread of its own as an SDK does.
#include <thread>
#include <vector>

#include "engine/services/ad_provider.h"

namespace testing_ads {

using namespace engine::services;

class FakeAdProvider : public AdProvider {
 public:
  std::vector<LoadRequest> loads;
  std::vector<AdId> shows, hides, destroys;
  int initializes = 0;
  bool stopped = false;

  void start(engine::World&, Sink sink) override { sink_ = std::move(sink); }
  void stop() override { stopped = true; }
  void initialize() override { ++initializes; }
  void load(const LoadRequest& r) override { loads.push_back(r); }
  void show(AdId id) override { shows.push_back(id); }
  void hide(AdId id) override { hides.push_back(id); }
  void destroy(AdId id) override { destroys.push_back(id); }

  // Sends the event from another thread; it reaches the game at the next frame.
  void emit(AdEvent e) {
    std::thread t([this, e] { sink_(e); });
    t.join();
  }
  void emit(AdEventKind kind, AdId id) {
    AdEvent e;
    e.kind = kind;
    e.id = id;
    emit(e);
  }
  void fail(AdEventKind kind, AdId id, AdErrorCode code, std::string message) {
    AdEvent e;
    e.kind = kind;
    e.id = id;
    e.error = AdError{code, std::move(message)};
    emit(e);
  }
  void paid(AdId id, std::string currency, int64_t micros) {
    AdEvent e;
    e.kind = AdEventKind::Paid;
    e.id = id;
    e.value = AdValue{std::move(currency), micros, 1};
    emit(e);
  }

  // The last load of a format, or null.
  const LoadRequest* lastLoad(AdFormat format) const {
    for (auto it = loads.rbegin(); it != loads.rend(); ++it)
      if (it->format == format) return &*it;
    return nullptr;
  }
  int loadsOf(AdFormat format) const {
    int n = 0;
    for (const auto& l : loads) n += l.format == format;
    return n;
  }

 private:
  Sink sink_;
};

}  // namespace testing_ads
