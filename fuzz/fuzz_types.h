/*
 * Declares a behaviour that has fields and no logic of its own, and registers it under the type
 * name "Everything", by which scene data asks for it. The registration maps each name in the data
 * to a member, so a new kind of field needs both a member and a t.field line.
 */
#pragma once
// One behaviour with a field of every kind the core reads from scene data,
// so fuzzed scenes reach each codec through the registry.
#include <string>
#include <vector>

#include "engine/core/registry.h"

namespace fuzz {

class Everything : public engine::Behaviour {
 public:
  bool flag = false;
  int count = 0;
  float speed = 0;
  double mass = 0;
  std::string word;
  engine::Vec2 v2{0.0f};
  engine::Vec3 v3{0.0f};
  engine::Vec4 v4{0.0f};
  engine::Quat turn;
  engine::Color tint;
  std::vector<int> counts;
  std::vector<std::vector<float>> grid;
  engine::TemplateRef prefab;
  engine::ObjectRef target;
  // A handle to the class itself, so typed handles are exercised without a second behaviour type.
  engine::Handle<Everything> peer;
  std::vector<engine::ObjectRef> targets;
};

}  // namespace fuzz

ENGINE_REGISTER_AS(fuzz::Everything, "Everything", FuzzEverything) {
  t.field("flag", &fuzz::Everything::flag);
  t.field("count", &fuzz::Everything::count);
  t.field("speed", &fuzz::Everything::speed);
  t.field("mass", &fuzz::Everything::mass);
  t.field("word", &fuzz::Everything::word);
  t.field("v2", &fuzz::Everything::v2);
  t.field("v3", &fuzz::Everything::v3);
  t.field("v4", &fuzz::Everything::v4);
  t.field("turn", &fuzz::Everything::turn);
  t.field("tint", &fuzz::Everything::tint);
  t.field("counts", &fuzz::Everything::counts);
  t.field("grid", &fuzz::Everything::grid);
  t.field("prefab", &fuzz::Everything::prefab);
  t.field("target", &fuzz::Everything::target);
  t.field("peer", &fuzz::Everything::peer);
  t.field("targets", &fuzz::Everything::targets);
}
