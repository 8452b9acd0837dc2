#pragma once
// What the local test provider puts on the screen, made of interface objects
// so scripts and tests can see and press them like any menu:
//
//   "TestAd_Screen"        a full-screen test advertisement (canvas sort
//                          order 1000, over everything). Marked "TEST
//                          ADVERTISEMENT" with the format and unit; it blocks
//                          every touch to the game below.
//     "TestAd_Countdown"   rewarded only: seconds left until the reward
//     "TestAd_Progress"    rewarded only: a bar that fills while watching
//     "TestAd_Close"       the close button (a Button: `press TestAd_Close`)
//   "TestAd_Banner"        the banner strip (sort order 900), on the top edge
//                          for AdPosition::Top; hidden while the banner is.
//
// Opening a full-screen ad sends the game to the background
// (World::applicationPause(true)), as a phone does when the SDK's activity
// comes up; closing it brings the game back at the start of the next frame.
//
// Game thread only; the provider drives it through tasks posted to the world.
#include <functional>
#include <map>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/services/ad_provider.h"

namespace engine::services {

// On the root of a full-screen test advertisement: what a script may check
// (`expect component TestAd_Screen TestAdScreen.reward_granted == true`).
class TestAdScreen : public Behaviour {
 public:
  std::string format;           // "interstitial", "rewarded", "app_open"
  std::string unit_id;
  float seconds_left = 0.0f;    // s until the reward (rewarded), else 0
  bool reward_granted = false;  // the rewarded video was watched to the end
  AdId ad = 0;
};

class TestAdDisplay {
 public:
  static constexpr const char* kScreen = "TestAd_Screen";
  static constexpr const char* kClose = "TestAd_Close";
  static constexpr const char* kCountdown = "TestAd_Countdown";
  static constexpr const char* kProgress = "TestAd_Progress";
  static constexpr const char* kBanner = "TestAd_Banner";
  static constexpr int kScreenSortOrder = 1000;
  static constexpr int kBannerSortOrder = 900;

  // `on_close` tells the provider that the player closed ad `id`.
  TestAdDisplay(World& world, std::function<void(AdId)> on_close);
  ~TestAdDisplay();

  // `reward_seconds` < 0: not a rewarded ad. `now` is the service clock.
  void openScreen(AdId id, AdFormat format, const std::string& unit_id, double now,
                  double reward_seconds);
  void grantReward(AdId id);
  bool screenOpen() const;
  AdId screenAd() const;
  // The close button's action (also what `press TestAd_Close` ends in).
  void close(AdId id);

  void placeBanner(AdId id, AdSize size, AdPosition position, const std::string& unit_id,
                   bool visible);
  void setBannerVisible(AdId id, bool visible);
  void removeBanner(AdId id);

  // Once a frame with the service clock: the countdown and its bar.
  void update(double now);
  // Takes everything off the screen (provider stopping).
  void clear();

 private:
  World& world_;
  std::function<void(AdId)> on_close_;
  ObjectRef screen_;
  AdId screen_ad_ = 0;
  double reward_at_ = -1.0;      // service clock
  double reward_seconds_ = 0.0;
  bool closing_ = false;
  std::map<AdId, ObjectRef> banners_;
};

}  // namespace engine::services
