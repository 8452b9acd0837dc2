/*
 * Holds the agent's side of navigation: it records what is wanted and passes it to the NavSystem,
 * which does the path work. Enabling registers the agent, and disabling or destroying it removes
 * it. Without a system, a destination is only noted as pending. The rest maps the agent's fields,
 * the area mask among them, to scene data.
 */
#include "engine/nav/nav_agent.h"

#include <nlohmann/json.hpp>

#include <atomic>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/nav/nav_system.h"

namespace engine {

NavMeshAgent::~NavMeshAgent() {
  if (system_) system_->removeAgent(this);
}

void NavMeshAgent::onEnable() {
  NavSystem* nav = world().system<NavSystem>();
  if (!nav) {
    // Shared by all agents and worlds of the process, so the warning appears once, not once per
    // agent.
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
      Log::warning("Nav: agent on '" + object().path() +
                   "' but the world has no navigation (call installNavigation at start-up)");
    return;
  }
  nav->addAgent(this);
}

void NavMeshAgent::onDisable() {
  if (system_) system_->removeAgent(this);
}

bool NavMeshAgent::setDestination(const Vec3& target) {
  // The new target is stored before the system is asked, so the old one is saved for the refusal
  // below.
  const Vec3 old = destination_;
  const bool had = wants_destination_;
  destination_ = target;
  wants_destination_ = true;
  if (!system_) {
    request_pending_ = path_pending_ = true;
    return true;
  }
  if (system_->requestDestination(this)) return true;
  // No mesh near the target: keep what it was doing.
  destination_ = old;
  wants_destination_ = had;
  return false;
}

void NavMeshAgent::resetPath() {
  // destination_ keeps its old value, which no longer counts once wants_destination_ is false. A
  // stop set by setStopped() stays in force.
  wants_destination_ = request_pending_ = path_pending_ = false;
  has_path_ = arrived_ = false;
  path_status_ = NavPathStatus::Invalid;
  remaining_ = std::numeric_limits<float>::infinity();
  if (system_) system_->resetAgentPath(this);
}

bool NavMeshAgent::warp(const Vec3& position) {
  return system_ && system_->warpAgent(this, position);
}

bool NavMeshAgent::isOnNavMesh() const { return system_ && system_->agentOnMesh(this); }

namespace {
// Scene data: a list of area names, or the bits as a number.
struct MaskCodec {
  static bool read(const nlohmann::json& j, NavAreaMask& v, LoadContext& ctx) {
    // A negative number or one above 0xffff fails this test and ends in the error below, as it is
    // no array either.
    if (j.is_number_unsigned() && j.get<uint64_t>() <= 0xffff) return v.bits = j.get<uint16_t>(), true;
    if (!j.is_array()) return ctx.fail("expected a list of areas (\"walkable\", \"drivable\") or a number");
    // Collected apart from v, so a bad name halfway leaves the field as it was. An empty list
    // gives a mask with no areas.
    NavAreaMask m{0};
    for (const auto& e : j) {
      if (e == "walkable")
        m = m | NavAreaMask::of(NavArea::Walkable);
      else if (e == "drivable")
        m = m | NavAreaMask::of(NavArea::Drivable);
      else
        return ctx.fail("unknown area " + e.dump() + " (expected \"walkable\" or \"drivable\")");
    }
    v = m;
    return true;
  }
};
}  // namespace

template <>
struct FieldCodec<NavAreaMask> {
  static const char* typeName() { return "navigation area mask"; }
  static bool read(FieldReader in, NavAreaMask& v, LoadContext& ctx) { return MaskCodec::read(in.json(), v, ctx); }
  // Written as the number, the other form that read() takes.
  static void write(const NavAreaMask& v, FieldWriter out) { out.integer(v.bits); }
};

ENGINE_REGISTER(NavMeshAgent) {
  t.field("speed", &NavMeshAgent::speed);
  t.field("acceleration", &NavMeshAgent::acceleration);
  t.field("angular_speed", &NavMeshAgent::angular_speed);
  t.field("stopping_distance", &NavMeshAgent::stopping_distance);
  t.field("radius", &NavMeshAgent::radius);
  t.field("height", &NavMeshAgent::height);
  t.field("base_offset", &NavMeshAgent::base_offset);
  t.field("auto_braking", &NavMeshAgent::auto_braking);
  t.field("update_rotation", &NavMeshAgent::update_rotation);
  t.field("area_mask", &NavMeshAgent::area_mask);
}

}  // namespace engine
