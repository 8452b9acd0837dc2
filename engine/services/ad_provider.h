#pragma once
// What an advertising SDK binding implements. The game never talks to it:
// it goes through Advertising (advertising.h), which numbers the ads, keeps
// their state and runs every notification on the game thread.
//
// Threads: every method is called on the game thread. Events may be
// delivered to the sink from any thread, at any later time, never from
// inside one of these calls' own stack on the game thread (the sink queues
// them with World::post either way).
#include <cstdint>
#include <functional>
#include <string>

#include "engine/services/ad_types.h"

namespace engine {
class World;
}

namespace engine::services {

using AdId = uint64_t;  // numbered by Advertising from 1; 0 is "no ad"

struct LoadRequest {
  AdId id = 0;
  AdFormat format = AdFormat::Interstitial;
  std::string unit_id;
  AdRequest request;
  AdSize size;                                             // banners
  AdPosition position = AdPosition::Top;                   // banners
  ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;  // app-open
};

enum class AdEventKind : uint8_t {
  Initialized,      // id 0
  Loaded,
  FailedToLoad,     // error
  Presented,        // a full-screen ad covers the game
  FailedToPresent,  // error
  Impression,
  Paid,             // value
  Clicked,
  Closed,           // the player closed the full-screen ad
  EarnedReward,     // reward
};
const char* adEventName(AdEventKind kind);

struct AdEvent {
  AdEventKind kind = AdEventKind::Loaded;
  AdId id = 0;
  AdError error;
  AdValue value;
  Reward reward;
};

class AdProvider {
 public:
  using Sink = std::function<void(AdEvent)>;  // thread-safe

  virtual ~AdProvider() = default;
  // Once, before any other call. `world` is where full-screen ads and
  // banners appear; `sink` takes the events.
  virtual void start(World& world, Sink sink) = 0;
  // No event reaches the sink once this returns.
  virtual void stop() = 0;
  // Once a frame on the game thread, before the frame's behaviours run.
  virtual void frame(World& world) {}

  virtual void initialize() = 0;
  virtual void load(const LoadRequest& request) = 0;
  // Full-screen formats: present it. Banners: make it visible.
  virtual void show(AdId id) = 0;
  virtual void hide(AdId id) = 0;  // banners
  // The game dropped the ad: forget it (a banner leaves the screen).
  virtual void destroy(AdId id) = 0;
};

}  // namespace engine::services
