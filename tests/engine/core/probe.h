#pragma once
// A recording fixture: probes append "<name>.<callback>" to one log, so a test
// can assert on a whole sequence of callbacks at once.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/world.h"

namespace test {

inline std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

class Probe : public engine::Behaviour {
 public:
  std::string label = "Probe";
  int value = 0;            // a field copies set after creation
  int value_at_create = -1;
  int value_at_start = -1;
  int received = 0;
  float last_arg = 0;

  void note(const std::string& what) { journal().push_back(label + "." + what); }
  void onCreate() override { value_at_create = value; note("create"); }
  void onEnable() override { note("enable"); }
  void onStart() override { value_at_start = value; note("start"); }
  void fixedUpdate() override { note("fixed"); }
  void update() override { note("update"); }
  void lateUpdate() override { note("late"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
  void onApplicationPause(bool p) override { note(p ? "pause" : "resume"); }

  void Ping() { ++received; note("Ping"); }
  void Take(float v) { last_arg = v; note("Take"); }
};

// A behaviour with no per-frame steps: must cost nothing per frame.
class Idle : public engine::Behaviour {
 public:
  int n = 0;
};

}  // namespace test
