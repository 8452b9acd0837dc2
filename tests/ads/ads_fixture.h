/*
 * Gives each test a fresh world whose advertising service runs on a provider that records loads
 * and shows. SetUp() goes through the virtual restart(), so derived fixtures add their own scene
 * there, and a test body can call it again to run several cases from a clean start. Tests then
 * send messages, play the provider by emitting events on fake, advance time in fixed frames, and
 * read the outcome from fake, the world and the log.
 */
#pragma once
// A world with the advertising service on a recording provider, and a few
// lines to build scenes from object descriptions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/services/advertising.h"
#include "engine/services/services.h"
#include "state/shared_state.h"
#include "tests/engine/services/fake_ad_provider.h"

namespace testing_ads {

using json = nlohmann::json;
namespace svc = engine::services;

inline json object(const std::string& name, json components = json::array()) {
  return {{"name", name}, {"components", components}};
}
inline json sceneOf(std::vector<json> objects) { return {{"objects", objects}}; }

class AdsFixture : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override { restart(); }
  // A fresh process: new world, shared state back to its start values.
  virtual void restart() {
    // The old world goes first, so its objects are gone before the shared fields they use are
    // reset.
    world.reset();
    state::resetSharedState();
    engine::Log::setEcho(false);
    engine::Log::clear();
    world = std::make_unique<engine::World>();
    auto p = std::make_unique<FakeAdProvider>();
    // Taken before the move below, which leaves p null; fake does not own the provider and is
    // replaced on each restart.
    fake = p.get();
    svc::ServicesOptions o;
    o.config = svc::ServicesConfig{};
    o.config->ad_units = {"u/banner", "u/inter", "u/rewarded", "u/open"};
    o.provider = std::move(p);
    svc::installServices(*world, std::move(o));
    service = world->system<svc::Advertising>();
    world->scenes().addTemplate("Cover", object("Cover", {{{"type", "Interstitial_Background"}}}));
    world->scenes().addScene("Empty", sceneOf({}));
  }
  void TearDown() override {
    world.reset();
    state::resetSharedState();
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) world->frame(kFrame);
  }
  // Rounds to the nearest frame: 0.55 s is 33 frames, and without the added 0.5 a quotient just
  // under 33 would be cut to 32.
  void seconds(float s) { frames(int(s / kFrame + 0.5f)); }
  void send(const char* object_name, std::string_view message) {
    engine::Object* o = world->find(object_name);
    ASSERT_NE(o, nullptr) << object_name;
    o->sendMessage(message);
  }
  // The ids of every load of a format, in request order.
  std::vector<svc::AdId> loadIds(svc::AdFormat format) const {
    std::vector<svc::AdId> ids;
    for (const auto& l : fake->loads)
      if (l.format == format) ids.push_back(l.id);
    return ids;
  }
  int showsOf(svc::AdId id) const {
    int n = 0;
    for (svc::AdId s : fake->shows) n += s == id;
    return n;
  }
  // Counts lines equal to the whole text; a line that merely contains it is not counted.
  static int logLines(const std::string& text) {
    int n = 0;
    for (const auto& l : engine::Log::lines()) n += l.text == text;
    return n;
  }

  std::unique_ptr<engine::World> world;
  FakeAdProvider* fake = nullptr;
  svc::Advertising* service = nullptr;
};

}  // namespace testing_ads
