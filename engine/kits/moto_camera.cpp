/*
 * Keeps a camera object in one of several views around a bike, or around its rider once thrown.
 * lateUpdate and snap both go through place and differ only in the easing shares they pass. place
 * takes the followed object and the current view, works out a wanted position and aim point, then
 * moves the camera towards them. heading_ carries the bike's direction from one call to the next.
 * The field codec loads and saves the views as scene data.
 */
#include "engine/kits/moto_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/data_reader.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/kits/motorbike_physics_controller.h"
#include "engine/kits/motorbike_rider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"

namespace engine {

bool FieldCodec<kits::MotoCameraView>::read(FieldReader in, kits::MotoCameraView& v, LoadContext& ctx) {
  if (!in.isObject()) return ctx.fail(std::string("expected a view object, got ") + in.kindName());
  // Fields are read into a copy, so a failed read leaves v untouched.
  kits::MotoCameraView got = v;
  if (!readField(in, "name", got.name, ctx) || !readField(in, "offset", got.offset, ctx) ||
      !readField(in, "look_at", got.look_at, ctx) ||
      !readField(in, "field_of_view", got.field_of_view, ctx, {5, 150}) ||
      !readField(in, "rigid", got.rigid, ctx))
    return false;
  // The limit is on the vector's length: (150, 150, 0) is about 212 m long and fails.
  for (const Vec3& p : {got.offset, got.look_at})
    if (glm::length(p) > 200.0f) return ctx.fail("expected offsets within 200 m of the bike");
  v = std::move(got);
  return true;
}

void FieldCodec<kits::MotoCameraView>::write(const kits::MotoCameraView& v, FieldWriter out) {
  FieldCodec<std::string>::write(v.name, out.member("name"));
  FieldCodec<Vec3>::write(v.offset, out.member("offset"));
  FieldCodec<Vec3>::write(v.look_at, out.member("look_at"));
  out.member("field_of_view").number(v.field_of_view);
  out.member("rigid").boolean(v.rigid);
}

}  // namespace engine

namespace engine::kits {

ENGINE_REGISTER(MotoCamera) {
  t.field("target", &MotoCamera::target);
  t.field("views", &MotoCamera::views);
  t.field("view", &MotoCamera::view);
  t.field("follow_speed", &MotoCamera::follow_speed);
  t.field("look_speed", &MotoCamera::look_speed);
  t.field("wall_margin", &MotoCamera::wall_margin);
  t.field("wall_layers", &MotoCamera::wall_layers);
  t.method("CameraSwitch", &MotoCamera::CameraSwitch);
}

std::vector<MotoCameraView> defaultMotoCameraViews() {
  return {
      {"chase_near", {0.0f, 1.7f, -4.2f}, {0.0f, 1.0f, 2.0f}, 62.0f, false},
      {"chase_far", {0.0f, 2.8f, -8.0f}, {0.0f, 1.0f, 3.0f}, 58.0f, false},
      {"low_side", {3.8f, 0.8f, 0.9f}, {0.0f, 0.75f, 0.5f}, 55.0f, false},
      // The rider's eyes over the handlebar, looking down the road.
      {"first_person", {0.0f, 1.42f, 0.12f}, {0.0f, 1.2f, 10.0f}, 72.0f, true},
  };
}

void MotoCamera::CameraSwitch() {
  const int n = int(views.size());
  // Clamps as currentView does, so the step starts from the view being shown: with 4 views, an
  // index of 9 counts as 3 and wraps to 0.
  view = n > 0 ? (std::clamp(view, 0, n - 1) + 1) % n : 0;
}

const MotoCameraView* MotoCamera::currentView() const {
  if (views.empty()) return nullptr;
  return &views[size_t(std::clamp(view, 0, int(views.size()) - 1))];
}

Object* MotoCamera::followed() const {
  Object* t = target.get();
  if (!t) return nullptr;
  // Until the rider is actually thrown, a crashed bike is still the one followed.
  if (auto* bike = t->getComponent<MotorbikePhysicsController>(); bike && bike->crashed()) {
    MotorbikeRider* r = bike->riderComponent();
    if (r && r->thrown()) return &r->object();
  }
  return t;
}

void MotoCamera::snap() { place(1.0f, 1.0f); }

void MotoCamera::lateUpdate() {
  const float dt = time().deltaTime;
  // The exponential makes the easing independent of frame rate: at speed 10 and 1/60 s it covers
  // about 15% of the remaining way. A speed of zero or less gives a share of 0.
  place(1.0f - std::exp(-std::max(0.0f, follow_speed) * dt), 1.0f - std::exp(-std::max(0.0f, look_speed) * dt));
}

bool MotoCamera::place(float ease_position, float ease_look) {
  if (!target) target = world().find("Car_Driving");
  Object* bike_object = target.get();
  Object* followed_object = followed();
  const MotoCameraView* v = currentView();
  if (!bike_object || !followed_object || !v) return false;
  auto* bike = bike_object->getComponent<MotorbikePhysicsController>();
  const bool crashed = bike && bike->crashed();
  if (!crashed) {
    Vec3 flat = bike_object->forward();
    flat.y = 0.0f;
    // A nose pointing straight up or down has no horizontal direction to normalize, so the last
    // heading stays.
    if (glm::length(flat) > 1e-3f) heading_ = glm::normalize(flat);
  }

  Object& cam = object();
  Vec3 wanted, look;
  Vec3 up = kUp;
  // In a crash a rigid view is handled like a chase view, since it would otherwise tumble with the
  // bike.
  const bool rigid = v->rigid && !crashed;
  if (rigid) {
    wanted = bike_object->transformPoint(v->offset);
    look = bike_object->transformPoint(v->look_at);
    up = bike_object->up();
    // Overrides the caller's shares, so the field of view below also changes at once.
    ease_position = ease_look = 1.0f;
  } else {
    const Vec3 right = glm::cross(kUp, heading_);
    const Vec3 base = followed_object->position();
    auto inFrame = [&](const Vec3& p) { return base + right * p.x + kUp * p.y + heading_ * p.z; };
    wanted = inFrame(v->offset);
    look = inFrame(v->look_at);
    // Keep the camera on the bike's side of a wall: from a point above the
    // bike (inside its box of air) towards the wanted place.
    const Vec3 pivot = base + kUp * std::max(0.5f, v->look_at.y);
    const Vec3 to = wanted - pivot;
    const float length = glm::length(to);
    RaycastHit hit;
    // The ray runs wall_margin past the wanted place to catch a wall just behind it: with length
    // 5, margin 0.3 and a hit at 5.1, the camera goes to 4.8. The 0.1 floor keeps it from ending
    // up behind the pivot.
    if (auto* physics = world().system<PhysicsWorld>(); physics && length > 1e-3f &&
        physics->raycast(pivot, to / length, hit, length + wall_margin, wall_layers, QueryTriggers::Ignore))
      wanted = pivot + to / length * std::max(0.1f, hit.distance - wall_margin);
  }
  const Vec3 position = glm::mix(cam.position(), wanted, std::clamp(ease_position, 0.0f, 1.0f));
  // Saved first because lookAt overwrites the rotation that the slerp starts from.
  const Quat before = cam.rotation();
  cam.setPosition(position);
  if (glm::length(look - position) > 1e-3f) {
    cam.lookAt(look, up);
    cam.setRotation(glm::slerp(before, cam.rotation(), std::clamp(ease_look, 0.0f, 1.0f)));
  }
  if (auto* c = cam.getComponent<Camera>())
    c->field_of_view = glm::mix(c->field_of_view, v->field_of_view, std::clamp(ease_look, 0.0f, 1.0f));
  return true;
}

}  // namespace engine::kits
