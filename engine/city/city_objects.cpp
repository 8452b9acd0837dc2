// The city's scene objects: sector colliders, navigation surfaces, paths,
// places and volumes, named, tagged and layered for the game's behaviours.
#include "engine/city/city_objects.h"

#include <cmath>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/city/city_names.h"
#include "engine/city/city_visuals.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/kits/spline_path.h"
#include "engine/nav/nav_surface.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/mesh_collider.h"

namespace engine::city {
namespace {

float yawOf(const Vec3& d) { return glm::degrees(std::atan2(d.x, d.z)); }

int layer(const char* name) {
  const int l = LayerMask::nameToLayer(name);
  return l < 0 ? 0 : l;
}

class Builder {
 public:
  Builder(Object& root, const CityPlan& plan, const CityObjectOptions& options)
      : root_(root), world_(root.world()), plan_(plan), options_(options) {}

  void build() {
    findGameObjects();
    buildStatic();
    buildTraffic();
    buildWalking();
    buildWaypoints();
    buildMarkers();
    buildHazards();
    // The look (per-sector meshes, sky, sun or moon, lamps) is the renderer
    // side's, from the same plan.
    if (options_.visual) buildCityVisuals(world_, plan_, options_.night);
    // Copies of templates made while their holders were inactive start now,
    // with every generated field already in place.
    for (Object* holder : holders_) holder->setActive(true);
  }

 private:
  Object* child(Object* parent, const std::string& name, const Vec3& position = Vec3(0.0f), float yaw = 0.0f) {
    Object* o = world_.createObject(name, parent);
    o->setPosition(position);
    if (yaw != 0.0f) o->setRotation(eulerDegrees({0, yaw, 0}));
    return o;
  }

  // An inactive root for template copies (activated at the end of the build).
  Object* holder(const std::string& name) {
    Object* o = child(&root_, name);
    o->setActive(false);
    holders_.push_back(o);
    return o;
  }

  Object* place(Object* parent, const TemplateRef& tmpl, const std::string& name, const Vec3& p, float yaw) {
    if (tmpl.empty()) return child(parent, name, p, yaw);
    Object* o = world_.instantiate(tmpl, p, eulerDegrees({0, yaw, 0}), parent);
    return o ? o : child(parent, name, p, yaw);
  }

  // Sets a field of the behaviour `type` on `o` from scene data, through the
  // registry, so this module needs none of the game's headers. An object
  // reference field takes `ref`. False (quietly) when there is no such
  // behaviour or field: the templates decide what they carry.
  static bool setField(Object* o, std::string_view type, std::string_view field, const nlohmann::json& value,
                       Object* ref = nullptr) {
    Behaviour* b = o ? o->getComponentByName(type) : nullptr;
    const ComponentType* ct = Registry::instance().find(type);
    const FieldInfo* f = ct ? ct->field(field) : nullptr;
    if (!b || !f) return false;
    LoadContext ctx;
    ctx.file = "city";
    ctx.object_path = o->path();
    ctx.field = std::string(field);
    if (!f->read(*b, FieldReader(value), ctx)) {
      Log::warning(ctx.error);
      return false;
    }
    for (auto& pending : ctx.pending_refs)
      if (ref) pending.assign(ref);
    return true;
  }

  static bool addWithFields(Object* o, std::string_view type) {
    if (!Registry::instance().find(type)) return false;
    return o->addComponentByName(type) != nullptr;
  }

  // --- objects of the scene the city fills in ------------------------------
  void findGameObjects() {
    std::vector<Object*> todo = world_.roots();
    while (!todo.empty()) {
      Object* o = todo.back();
      todo.pop_back();
      if (o->getComponentByName("Police_Creator")) police_creator_ = o;
      for (Object* c : o->children()) todo.push_back(c);
    }
  }

  // --- static colliders, per sector ------------------------------------------
  void addMesh(Object* parent, const char* name, CollisionMesh&& mesh, int layer_index, bool terrain,
               NavArea area, bool surface) {
    if (mesh.indices.empty()) return;
    Object* o = child(parent, name);
    o->setLayer(layer_index);
    if (terrain) o->setTag(names::kTagTerrain);
    auto* c = o->addComponent<MeshCollider>();
    c->setMesh(std::make_shared<const CollisionMesh>(std::move(mesh)));
    if (surface && options_.navigation) {
      auto* s = o->addComponent<NavSurface>();
      s->area = area;
      s->include_children = false;
    }
  }

  void buildStatic() {
    Object* root = child(&root_, names::kStatic);
    std::vector<SectorMeshes> meshes = sectorMeshes(plan_);
    for (size_t s = 0; s < meshes.size(); ++s) {
      SectorMeshes& m = meshes[s];
      if (m.roads.indices.empty() && m.walkable.indices.empty() && m.buildings.indices.empty() &&
          m.props.indices.empty())
        continue;
      const Sector& sec = plan_.sectors[s];
      Object* so = child(root, "Colliders_" + std::to_string(sec.column) + "_" + std::to_string(sec.row));
      addMesh(so, names::kCollider, std::move(m.roads), layer(names::kLayerTerrain), true, NavArea::Drivable, true);
      addMesh(so, names::kCollider, std::move(m.walkable), layer(names::kLayerTerrain), true, NavArea::Walkable, true);
      addMesh(so, names::kBuildings, std::move(m.buildings), layer(names::kLayerWalls), false, NavArea::Obstacle, false);
      addMesh(so, names::kCollider, std::move(m.props), layer(names::kLayerDefault), false, NavArea::Obstacle, false);
    }
    if (options_.navigation) {
      if (auto* nav = world_.system<NavSystem>()) {
        // A kilometre of city: half-metre cells keep the bake to a few
        // seconds and still thread agents between lamp posts.
        nav->bake_settings.cell_size = 0.5f;
        nav->bake_settings.agent_radius = 0.5f;
        nav->bake_settings.agent_max_climb = 0.4f;
        nav->bake_settings.tile_size = 128;
      }
    }
  }

  // A closed SplinePath with a child node per point.
  Object* path(Object* parent, const std::string& name, const std::vector<Vec3>& points) {
    Object* o = child(parent, name);
    for (size_t i = 0; i < points.size(); ++i) child(o, "Node (" + std::to_string(i + 1) + ")", points[i]);
    o->addComponent<SplinePath>()->closed = true;
    return o;
  }

  // --- traffic ----------------------------------------------------------------
  void buildTraffic() {
    Object* paths = child(&root_, names::kTraffic);
    Object* nodes = child(&root_, names::kTrafficNodes);
    Object* runners = holder(names::kLaneRunners);
    for (const LanePath& lp : plan_.lane_paths) {
      Object* po = path(paths, lp.name, lp.points);
      auto* spline = po->getComponent<SplinePath>();
      const float length = spline->length();
      // Hand-over points where the loop enters each junction, each passing
      // cars on to the next one of the same loop.
      Object* group = child(nodes, lp.name);
      std::vector<Object*> hand;
      for (int pi : lp.junctions) {
        const Vec3 p = lp.points[size_t(pi)];
        const Vec3 next = lp.points[(size_t(pi) + 1) % lp.points.size()];
        Object* n = child(group, names::kTrafficNode, p, yawOf(next - lp.points[size_t(pi) == 0 ? lp.points.size() - 1 : size_t(pi) - 1]));
        n->setLayer(layer(names::kLayerIgnoreRaycast));
        auto* box = n->addComponent<BoxCollider>();
        box->is_trigger = true;
        box->size = Vec3(3.0f, 3.0f, 3.0f);
        box->center = Vec3(0, 1.5f, 0);
        hand.push_back(n);
      }
      for (size_t i = 0; i < hand.size(); ++i) {
        if (addWithFields(hand[i], "Traffic_System_Paths"))
          setField(hand[i], "Traffic_System_Paths", "next", "next", hand[(i + 1) % hand.size()]);
      }
      // Lane runners spread evenly; the avenue loop belongs to the waypoint
      // vehicles, which brake for good behind anything, so none run there.
      if (&lp == &plan_.lane_paths.back() || length <= 0) continue;
      const int count = std::max(1, int(length / options_.lane_runner_spacing));
      for (int k = 0; k < count; ++k) {
        const float t = (float(k) + 0.5f) / float(count);
        const PathPoint at = spline->pointAt(t);
        Object* r = place(runners, options_.lane_runner, names::kLaneRunner, at.position, yawOf(at.forward));
        setField(r, "CarAnimator", "spline", "spline", po);
        setField(r, "CarAnimator", "passedTime", t);
        setField(r, "CarAnimator", "speed_set", lp.speed / length);
        setField(r, "CarAnimator", "speed", lp.speed / length);
        ++runner_count_;
      }
    }
  }

  // --- pedestrians --------------------------------------------------------------
  void buildWalking() {
    Object* loops = child(&root_, names::kWalking);
    Object* walkers = holder(names::kWalkers);
    for (size_t i = 0; i < plan_.walk_loops.size(); ++i) {
      const WalkLoop& w = plan_.walk_loops[i];
      Object* po = path(loops, (w.park ? "Walk_Park_" : "Walk_Loop_") + std::to_string(i + 1), w.points);
      auto* spline = po->getComponent<SplinePath>();
      const float length = spline->length();
      if (length <= 0) continue;
      const int count = std::max(1, int(length / options_.walker_spacing));
      for (int k = 0; k < count; ++k) {
        const float t = (float(k) + 0.5f) / float(count);
        const PathPoint at = spline->pointAt(t);
        Object* o = place(walkers, options_.walker, names::kWalker, at.position, yawOf(at.forward));
        setField(o, "People_SplineFollower", "spline", "spline", po);
        setField(o, "People_SplineFollower", "distanceTravelled", t);
        setField(o, "People_SplineFollower", "speed_walk", 1.4f / length);  // m/s as path fraction
        setField(o, "People_SplineFollower", "speed_run", 4.5f / length);
        setField(o, "People_SplineFollower", "speed", 1.4f / length);
      }
    }
  }

  // --- the waypoint loop ------------------------------------------------------------
  void buildWaypoints() {
    // The loop itself is always active: movers look its nodes up by name.
    Object* loop = child(&root_, "Vehicles_WayPoints");
    const size_t n = plan_.vehicle_loop.size();
    for (size_t i = 0; i < n; ++i) {
      const Vec3 p = plan_.vehicle_loop[i], q = plan_.vehicle_loop[(i + 1) % n];
      Object* w = child(loop, names::waypoint(int(i) + 1), p, yawOf(q - p));
      w->setTag(names::kTagWaypoint);
      w->setLayer(layer(names::kLayerIgnoreRaycast));
      auto* box = w->addComponent<BoxCollider>();
      box->is_trigger = true;
      box->size = Vec3(7.0f, 4.0f, 7.0f);
      box->center = Vec3(0, 2.0f, 0);
    }
    // Its vehicles, switched on only while the player is near the avenue.
    Object* group = holder(names::kWaypoints);
    int k = 0;
    for (const Place& pl : plan_.places) {
      if (pl.kind != PlaceKind::VehicleSpawn) continue;
      place(group, options_.waypoint_spawn, std::string(names::kVehicleSpawn) + " (" + std::to_string(++k) + ")",
            pl.position, pl.yaw);
    }
    // One zone along the avenue, kerb to kerb plus the sidewalks and a block's depth each side.
    Vec3 lo{1e9f}, hi{-1e9f};
    for (const Vec3& p : plan_.vehicle_loop) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    Object* zones = child(&root_, "Vehicles_Activators");
    Object* z = child(zones, std::string(names::kVehicleActivator) + " (1)", (lo + hi) * 0.5f);
    z->setLayer(layer(names::kLayerIgnoreRaycast));
    auto* box = z->addComponent<BoxCollider>();
    box->is_trigger = true;
    box->size = Vec3(hi.x - lo.x + 120.0f, 20.0f, hi.z - lo.z + 20.0f);
    if (addWithFields(z, "Vehicles_Activator")) setField(z, "Vehicles_Activator", "vehicles_path", "path", group);
  }

  // --- markers -----------------------------------------------------------------------
  void buildMarkers() {
    Object* markers = child(&root_, names::kMarkers);
    Object* parked = holder("City_Parked_Vehicles");
    int police = 0, weapons = 0, ammo = 0, props = 0, cars = 0;
    for (const Place& p : plan_.places) {
      switch (p.kind) {
        case PlaceKind::VehicleCreator: {
          // The scene's own marker when it has one (the player's vehicle
          // creator refers to it), else a new one.
          Object* vc = world_.find(names::kVehicleCreator);
          if (!vc) vc = child(markers, names::kVehicleCreator);
          vc->setPosition(p.position);
          vc->setRotation(eulerDegrees({0, p.yaw, 0}));
          break;
        }
        case PlaceKind::PlayerStart: child(markers, names::kPlayerStart, p.position, p.yaw); break;
        case PlaceKind::ParkedVehicle:
          place(parked, options_.parked_vehicle, std::string(names::kParkedVehicle) + " (" + std::to_string(++cars) + ")",
                p.position, p.yaw);
          break;
        case PlaceKind::Motorbike: child(markers, names::kMotorbike, p.position, p.yaw); break;
        case PlaceKind::PoliceSpawn: {
          ++police;
          child(markers, std::string(names::kPoliceSpawn) + "_" + std::to_string(police), p.position, p.yaw);
          if (police_creator_) {
            const nlohmann::json v = {p.position.x, p.position.y, p.position.z};
            setField(police_creator_, "Police_Creator", "_position_" + std::to_string(police), v);
          }
          break;
        }
        case PlaceKind::GroundWeapon: {
          Object* o = child(markers, std::string(names::kGroundWeapon) + " (" + std::to_string(++weapons) + ")",
                            p.position, p.yaw);
          o->setLayer(layer(names::kLayerWeapon));
          break;
        }
        case PlaceKind::AmmoBox:
          child(markers, std::string(names::kAmmoBox) + " (" + std::to_string(++ammo) + ")", p.position, p.yaw);
          break;
        case PlaceKind::Breakable:
          child(markers, std::string(names::kBreakable) + " (" + std::to_string(++props) + ")", p.position, p.yaw);
          break;
        case PlaceKind::VehicleSpawn: break;  // with the waypoint loop
        case PlaceKind::Door: utility(options_.door, "Door", p); break;
        case PlaceKind::TargetRange: utility(options_.target_range, "Target_Range", p); break;
        case PlaceKind::Fan: utility(options_.fan, "Wall_Fan", p); break;
        case PlaceKind::Sign: utility(options_.sign, "Turning_Sign", p); break;
      }
    }
  }

  // A copy of a prop's template at its place, numbered: "Door (2)".
  void utility(const TemplateRef& tmpl, const char* name, const Place& p) {
    if (tmpl.empty()) return;
    if (!utilities_) utilities_ = holder("City_Utilities");
    const std::string numbered = std::string(name) + " (" + std::to_string(++utility_count_[name]) + ")";
    if (Object* o = place(utilities_, tmpl, numbered, p.position, p.yaw)) o->setName(numbered);
  }

  // --- hazards -------------------------------------------------------------------------
  void trigger(Object* parent, const char* name, const char* tag, const Vec3& lo, const Vec3& hi) {
    Object* o = child(parent, name, (lo + hi) * 0.5f);
    o->setTag(tag);
    o->setLayer(layer(names::kLayerIgnoreRaycast));
    auto* box = o->addComponent<BoxCollider>();
    box->is_trigger = true;
    box->size = hi - lo;
  }

  void buildHazards() {
    Object* h = child(&root_, names::kHazards);
    const Rect b = plan_.bounds();
    for (const Waterfront& w : plan_.waterfronts) {
      // From just under the water surface down: what falls off the quay dies.
      trigger(h, names::kDeadZone, names::kTagDeadZone, {w.water.min_x, w.water_level - 20, w.water.min_z},
              {w.water.max_x, w.water_level - 0.3f, w.water.max_z});
    }
    // Past the map edge (west, east, north): a wall of volume 20 m thick.
    const float t = 20, top = 60, bottom = -30;
    trigger(h, names::kDeadZone, names::kTagDeadZone, {b.min_x - t - 2, bottom, b.min_z - 100}, {b.min_x - 2, top, b.max_z + t});
    trigger(h, names::kDeadZone, names::kTagDeadZone, {b.max_x + 2, bottom, b.min_z - 100}, {b.max_x + t + 2, top, b.max_z + t});
    trigger(h, names::kDeadZone, names::kTagDeadZone, {b.min_x - t, bottom, b.max_z + 2}, {b.max_x + t, top, b.max_z + t + 2});
    // Under the whole city, for anything that slips through the ground.
    trigger(h, names::kDeadZone, names::kTagDeadZone, {b.min_x - 40, -60, b.min_z - 120}, {b.max_x + 40, -30, b.max_z + 40});
    // The fountain basin and the park pond throw whoever lands in them.
    for (const Plaza& p : plan_.plazas) {
      const float r = p.fountain_radius;
      trigger(h, names::kRagdollZone, names::kTagRagdollZone, p.fountain + Vec3{-r, 0, -r}, p.fountain + Vec3{r, 1.2f, r});
    }
    for (const Park& p : plan_.parks) {
      if (p.pond.width() <= 0) continue;
      const float y = plan_.kerb_height;
      trigger(h, names::kRagdollZone, names::kTagRagdollZone, {p.pond.min_x, y, p.pond.min_z}, {p.pond.max_x, y + 1.0f, p.pond.max_z});
    }
  }

  Object& root_;
  World& world_;
  const CityPlan& plan_;
  const CityObjectOptions& options_;
  std::vector<Object*> holders_;
  Object* police_creator_ = nullptr;
  int runner_count_ = 0;
  Object* utilities_ = nullptr;
  std::map<std::string, int> utility_count_;
};

}  // namespace

void buildCityObjects(Object& root, const CityPlan& plan, const CityObjectOptions& options) {
  Builder(root, plan, options).build();
}

}  // namespace engine::city
