/*
 * Turns a camera's pose and lens fields into matrices, and uses them to convert between window
 * pixels and world space. Both conversions first place the viewport rectangle in the window, then
 * take the aspect from that rectangle, so a pixel and a world point agree for split views too.
 * Enabled cameras sit in one process-wide list of raw pointers, which the enable, disable and
 * destructor hooks maintain and the lookups filter by world.
 */
#include "engine/render/camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {

ENGINE_REGISTER(Camera) {
  t.field("field_of_view", &Camera::field_of_view);
  t.field("near_clip", &Camera::near_clip);
  t.field("far_clip", &Camera::far_clip);
  t.field("depth", &Camera::depth);
  t.field("clear", &Camera::clear);
  t.field("background", &Camera::background);
  t.field("viewport", &Camera::viewport);
  t.field("orthographic", &Camera::orthographic);
  t.field("orthographic_size", &Camera::orthographic_size);
  t.field("culling_mask", &Camera::culling_mask);
}

namespace {
// Kept in enabling order (few cameras: erase keeps the order).
std::vector<Camera*>& cameraList() {
  static std::vector<Camera*> list;
  return list;
}
// GL looks down -z; our objects look down +z.
const Mat4 kFlipZ = glm::scale(Mat4(1.0f), Vec3(1, 1, -1));
}  // namespace

Mat4 Camera::view() const {
  const Object& o = object();
  // Rotation and position only: a scaled camera object must not scale the view.
  const Mat4 pose = glm::translate(Mat4(1.0f), o.position()) * glm::mat4_cast(o.rotation());
  // The inverse pose puts a point 5 m ahead at z = +5, and the flip, applied last, makes that the
  // -5 GL expects.
  return kFlipZ * glm::inverse(pose);
}

Mat4 Camera::projection(float aspect) const {
  // Clamping keeps the planes positive and apart, since near = 0 or far = near would divide by
  // zero in the perspective matrix.
  const float n = std::max(near_clip, 1e-4f);
  const float f = std::max(far_clip, n + 1e-3f);
  if (orthographic) {
    const float h = orthographic_size, w = h * aspect;
    return glm::ortho(-w, w, -h, h, n, f);
  }
  return glm::perspective(glm::radians(std::clamp(field_of_view, 1.0f, 179.0f)), aspect, n, f);
}

float Camera::aspectFor(int tw, int th) const {
  const float w = std::max(1.0f, float(tw) * viewport.z);
  const float h = std::max(1.0f, float(th) * viewport.w);
  return w / h;
}

Ray Camera::screenPointToRay(Vec2 pixel, int ww, int wh) const {
  // The viewport's y counts from the bottom but pixels count from the top: y 0.5 with height 0.5
  // gives a top edge of 0.
  const float vx = viewport.x * ww, vy = (1.0f - viewport.y - viewport.w) * wh;
  const float vw = std::max(1.0f, viewport.z * ww), vh = std::max(1.0f, viewport.w * wh);
  const Vec2 ndc(((pixel.x - vx) / vw) * 2.0f - 1.0f, 1.0f - ((pixel.y - vy) / vh) * 2.0f);
  const Mat4 inv = glm::inverse(viewProjection(vw / vh));
  // Unprojects the pixel on the near and far planes, so the ray starts on the near plane, not at
  // the camera's position.
  Vec4 a = inv * Vec4(ndc, -1.0f, 1.0f);
  Vec4 b = inv * Vec4(ndc, 1.0f, 1.0f);
  a /= a.w;
  b /= b.w;
  Ray r;
  r.origin = Vec3(a);
  r.direction = glm::normalize(Vec3(b) - Vec3(a));
  return r;
}

Vec3 Camera::worldToScreenPoint(const Vec3& world, int ww, int wh) const {
  const float vw = std::max(1.0f, viewport.z * ww), vh = std::max(1.0f, viewport.w * wh);
  const Vec4 clip = viewProjection(vw / vh) * Vec4(world, 1.0f);
  const Vec3 local = object().inverseTransformPoint(world);
  // In perspective, w is zero level with the camera, where no pixel exists. Points behind still
  // get x and y, so callers must check z.
  if (std::abs(clip.w) < 1e-6f) return {0, 0, local.z};
  const Vec3 ndc = Vec3(clip) / clip.w;
  const float x = viewport.x * ww + (ndc.x * 0.5f + 0.5f) * vw;
  const float y_from_bottom = viewport.y * wh + (ndc.y * 0.5f + 0.5f) * vh;
  return {x, float(wh) - y_from_bottom, local.z};
}

std::vector<Camera*> Camera::all(const World& world) {
  std::vector<Camera*> out;
  for (Camera* c : cameraList())
    if (&c->world() == &world) out.push_back(c);
  return out;
}

Camera* Camera::main(const World& world) {
  Camera* first = nullptr;
  for (Camera* c : cameraList()) {
    if (&c->world() != &world) continue;
    // A tagged camera wins even when an untagged one was enabled earlier.
    if (c->object().compareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

void Camera::onEnable() {
  auto& list = cameraList();
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}
void Camera::onDisable() { std::erase(cameraList(), this); }
// Erasing an absent pointer does nothing, so this is harmless after onDisable and leaves no
// dangling entry without it.
Camera::~Camera() { std::erase(cameraList(), this); }

}  // namespace engine
