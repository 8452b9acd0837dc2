// The debug view: Bullet draws every collision object's outline into our
// line list; wheels are drawn as a circle and their suspension travel.
#include <cmath>

#include "engine/core/object.h"
#include "engine/physics/internal/world_impl.h"
#include "engine/physics/wheel_collider.h"

namespace engine {

namespace {

// Collects Bullet's lines into the given vector, which must outlive it. The wireframe mode matters
// because Bullet asks the drawer for its mode when it draws an object.
class LineCollector : public btIDebugDraw {
 public:
  explicit LineCollector(std::vector<DebugLine>& out) : out_(out) {}
  void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override {
    out_.push_back(DebugLine{detail::gl(from), detail::gl(to), Color(color.x(), color.y(), color.z())});
  }
  void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
  void reportErrorWarning(const char*) override {}
  void draw3dText(const btVector3&, const char*) override {}
  void setDebugMode(int mode) override { mode_ = mode; }
  int getDebugMode() const override { return mode_; }

 private:
  std::vector<DebugLine>& out_;
  int mode_ = DBG_DrawWireframe;
};

btVector3 rgb(const Color& c) { return btVector3(c.r, c.g, c.b); }

}  // namespace

void PhysicsWorld::Impl::collectDebugLines() {
  debug_lines.clear();
  LineCollector drawer(debug_lines);
  btIDebugDraw* previous = dynamics->getDebugDrawer();
  // The drawer lives on the stack, so the previous one must be put back before returning or Bullet
  // would keep a dangling pointer.
  dynamics->setDebugDrawer(&drawer);
  // Bodies and their triggers are in Bullet's list, static colliders only in
  // the broadphase (see addStaticObject).
  std::vector<const btCollisionObject*> objects;
  for (int i = 0; i < dynamics->getNumCollisionObjects(); ++i)
    objects.push_back(dynamics->getCollisionObjectArray()[i]);
  // The broadphase_only test keeps out objects already taken from Bullet's list, which would
  // otherwise be drawn twice.
  for (auto& slot : colliders)
    if (slot->object && slot->broadphase_only) objects.push_back(slot->object.get());
  for (const btCollisionObject* o : objects) {
    const auto* info = static_cast<const detail::ObjectInfo*>(o->getUserPointer());
    Color c = debug_colors::kStatic;
    // Tested before the body, so a trigger that belongs to a body still shows in the trigger
    // colour.
    if (info && info->trigger)
      c = debug_colors::kTrigger;
    else if (info && info->body)
      c = info->body->kinematic ? debug_colors::kKinematic
          : o->isActive()       ? debug_colors::kDynamic
                                : debug_colors::kSleeping;
    dynamics->debugDrawObject(o->getWorldTransform(), o->getCollisionShape(), rgb(c));
  }
  dynamics->setDebugDrawer(previous);

  constexpr int kSegments = 16;
  for (auto& slot : colliders) {
    // Wheels have no Bullet object, so the loop above cannot have drawn them.
    if (!slot->wheel) continue;
    const WheelCollider& w = *slot->wheel;
    Vec3 pos;
    Quat rot;
    w.getWorldPose(pos, rot);
    // Built from the object's rotation and the steering angle alone; `rot` is not used, so the
    // outline turns with the steering.
    const Quat frame = w.object().rotation() * glm::angleAxis(glm::radians(w.steer_angle), kUp);
    const Vec3 up = frame * kUp, fwd = frame * kForward;
    Vec3 prev = pos + fwd * w.radius;
    for (int k = 1; k <= kSegments; ++k) {
      // Steps of 22.5 degrees from the forward point: k = 4 lies straight up at one radius, and k
      // = 16 comes back to the start and closes the circle.
      const float a = 2.0f * SIMD_PI * k / kSegments;
      const Vec3 p = pos + (fwd * std::cos(a) + up * std::sin(a)) * w.radius;
      debug_lines.push_back(DebugLine{prev, p, debug_colors::kWheel});
      prev = p;
    }
    // The line runs from the wheel's centre field in world space to its current position, so its
    // length shows how far the suspension has moved it.
    const Vec3 mount = w.object().transformPoint(w.center);
    debug_lines.push_back(DebugLine{mount, pos, debug_colors::kWheel});
  }
}

}  // namespace engine
