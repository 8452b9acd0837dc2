/*
 * Turns a world's cameras, lights, meshes and particles into the window image. render() first runs
 * prepareFrame, which fills one View per camera with matrices, lighting, sprites and culled
 * batches, then drawViews, which sends those Views to GL unless the run is headless. Within a
 * view, lighting needs the camera matrices, and sprites and culling need the fog reach that
 * lighting stores. endFrame drops the debug lines and copies the finished window, and screenshot
 * uses that copy when it can, drawing again otherwise.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include <stb_image_write.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/component_list.h"
#include "engine/render/environment.h"
#include "engine/render/frustum.h"
#include "engine/render/gl/shaders.h"
#include "engine/render/light.h"
#include "engine/render/light_cards.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/skinned_passes.h"

namespace engine {

Renderer::Renderer(RendererOptions options)
    : options_(std::move(options)), skinned_(std::make_unique<SkinnedPasses>()) {
  backend_.requestSamples(options_.msaa_samples);
}

void Renderer::setMsaaSamples(int samples) {
  options_.msaa_samples = samples;
  backend_.requestSamples(samples);
}

// Defined here because the header only declares SkinnedPasses, and unique_ptr needs the complete
// type to delete it.
Renderer::~Renderer() = default;

// A window with either side at zero or below is replaced as a whole by 1344 x 756, which also
// keeps the division by window height in sceneSizeFor away from zero.
ViewSize Renderer::viewSize() const {
  ViewSize v = options_.view_size ? options_.view_size() : ViewSize{};
  if (v.window.width <= 0 || v.window.height <= 0) v.window = {1344, 756};
  return v;
}

namespace {

// The 3D view renders at the requested height (never above the window's) and
// the window's aspect, so it always fills the window when scaled.
Resolution sceneSizeFor(const ViewSize& v) {
  // A 1344 x 756 window with a requested height of 540 gives 540 * 1344 / 756 = 960, so 960 x 540.
  // Both sides stay at least 1 pixel.
  const int wh = v.window.height, ww = v.window.width;
  int h = v.render.height > 0 ? std::min(v.render.height, wh) : wh;
  h = std::max(h, 1);
  const int w = std::max(1, int(std::lround(double(h) * ww / wh)));
  return {w, h};
}

// linear() is for light that enters shading sums; display() keeps the encoded values for the sky,
// fog and sun disc colours. Both drop alpha.
Vec3 linear(const Color& c) { return srgbToLinear(c); }
Vec3 display(const Color& c) { return {c.r, c.g, c.b}; }

}  // namespace

// Sorts the cameras, fills a View and its queues for each, and sums the statistics. Views keep raw
// Camera pointers, so drawViews must run before any of those cameras can go away.
const FrameStats& Renderer::prepareFrame(World& world) {
  const auto t0 = std::chrono::steady_clock::now();
  const ViewSize vs = viewSize();
  const Resolution scene = sceneSizeFor(vs);

  std::vector<Camera*> cameras = Camera::all(world);
  // The stable sort keeps cameras of equal depth in the order Camera::all gave them, so their
  // drawing order doesn't flicker.
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  // The three lists grow together and don't shrink, so index i means the same camera in each and
  // their buffers are reused. Entries from view_count_ on are left over from frames with more
  // cameras.
  while (views_.size() < cameras.size()) {
    views_.push_back(std::make_unique<View>());
    view_queues_.push_back(std::make_unique<RenderQueue>(RenderQueue::Purpose::View));
    shadow_queues_.push_back(std::make_unique<RenderQueue>(RenderQueue::Purpose::ShadowCasters));
  }
  view_count_ = cameras.size();
  skinned_->views.resize(std::max(skinned_->views.size(), cameras.size()));
  skinned_->casters.resize(skinned_->views.size());
  skinned_->frame.begin(world);
  FrameStats s;
  s.cameras = int(cameras.size());
  s.scene_size = scene;
  for (size_t i = 0; i < cameras.size(); ++i) {
    View& v = *views_[i];
    v.camera = cameras[i];
    // Must come before the queues: it sets the view_proj, eye, reach, shadows and light_view_proj
    // that they cull with.
    prepareView(world, v, *cameras[i], scene);
    view_queues_[i]->prepare(world, Frustum::fromMatrix(v.view_proj), v.eye,
                             cameras[i]->culling_mask, v.meshes, v.reach);
    if (v.shadows) {
      // Casters are culled against the light's frustum, not the camera's, so an object outside the
      // picture can still throw a shadow into it.
      shadow_queues_[i]->prepare(world, Frustum::fromMatrix(v.light_view_proj), v.eye,
                                 cameras[i]->culling_mask, v.casters, v.reach);
    } else {
      v.casters.instances.clear();
      v.casters.batches.clear();
      v.casters.visible = 0;
    }
    PreparedSkinned& sv = skinned_->views[i];
    PreparedSkinned& sc = skinned_->casters[i];
    skinned_->frame.prepare(Frustum::fromMatrix(v.view_proj), cameras[i]->culling_mask, false, sv);
    if (v.shadows) {
      skinned_->frame.prepare(Frustum::fromMatrix(v.light_view_proj), cameras[i]->culling_mask, true, sc);
    } else {
      // The entry is reused from frame to frame; without clearing, casters of an earlier frame
      // would be counted again.
      sc.rows.clear();
      sc.batches.clear();
      sc.visible = 0;
      sc.triangles = 0;
    }
    s.skinned += int(sv.visible);
    s.skinned_batches += int(sv.batches.size() + sc.batches.size());
    s.batches += int(sv.batches.size() + sc.batches.size());
    s.visible += int(sv.visible);
    s.shadow_casters += int(sc.visible);
    s.triangles += sv.triangles + sc.triangles;
    s.batches += int(v.meshes.batches.size() + v.casters.batches.size());
    s.view_batches += int(v.meshes.batches.size());
    s.view_triangles += v.meshes.triangles;
    s.beyond_reach += int(v.meshes.beyond_reach);
    s.light_cards += v.cards;
    s.visible += int(v.meshes.visible);
    s.considered += int(v.meshes.considered);
    s.shadow_casters += int(v.casters.visible);
    s.triangles += v.meshes.triangles + v.casters.triangles;
    s.sprites += int(v.additive.size() + v.blended.size());
    // The largest count of any one view, not a sum, since each view chooses its own lights.
    s.point_lights = std::max(s.point_lights, v.lighting.point_count);
  }
  // Closes the skinned frame once all views have added their rows; drawViews uploads the palette
  // from it afterwards.
  skinned_->frame.finish();
  // Drawing comes later, so the last draw's numbers are carried over here and drawViews overwrites
  // them.
  s.draw_calls = stats_.draw_calls;
  s.msaa_samples = stats_.msaa_samples;
  s.prepare_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  stats_ = s;
  return stats_;
}

Resolution Renderer::sceneSize() const { return sceneSizeFor(viewSize()); }

const PreparedSkinned& Renderer::preparedSkinned(size_t view) const { return skinned_->views.at(view); }
const PreparedSkinned& Renderer::preparedSkinnedCasters(size_t view) const { return skinned_->casters.at(view); }

// Fills the camera part of the View, then lighting and sprites. The order matters: lighting culls
// with view_proj and measures from eye, and sprites read the reach it sets.
void Renderer::prepareView(World& world, View& v, Camera& cam, Resolution target) {
  const float aspect = cam.aspectFor(target.width, target.height);
  v.view = cam.view();
  v.proj = cam.projection(aspect);
  v.view_proj = v.proj * v.view;
  const Object& o = cam.object();
  v.eye = o.position();
  v.right = o.right();
  v.up = o.up();
  prepareLighting(world, v);
  prepareSprites(world, v);
}

// Picks the sun, copies the environment's look, ranks the local lights and, if the sun casts
// shadows, fits the shadow map's matrix. Without an Environment the day look is used.
void Renderer::prepareLighting(World& world, View& v) {
  const Environment* env = Environment::current(world);
  const EnvironmentLook look = env ? env->look() : EnvironmentLook::day();
  gl::SceneLighting& l = v.lighting;
  l = gl::SceneLighting{};

  const Light* sun = nullptr;
  // The strongest directional light of this world becomes the sun; on a tie the first in the list
  // stays. ComponentList is not tied to one world, hence the world test here and in the loops
  // below.
  for (const Light* light : ComponentList<Light>::items())
    if (&light->world() == &world && light->kind == LightKind::Directional &&
        (!sun || light->intensity > sun->intensity))
      sun = light;
  v.shadows = false;
  if (sun) {
    // sun_dir points towards the sun, opposite to the way its light travels.
    l.sun_dir = -glm::normalize(sun->direction());
    l.sun_color = linear(sun->color) * sun->intensity * 2.6f;
    // The disc brightens with the sun only up to intensity 1: 0.5 gives a factor of 0.775, and 1
    // or more gives 1.
    l.sun_disc = display(sun->color) * (0.55f + 0.45f * std::min(sun->intensity, 1.0f));
    // No shadows for cameras that clear depth only, nor when the sun is at or barely above the
    // horizon, where shadows would stretch without end.
    v.shadows = sun->shadows && v.camera->clear != CameraClear::Depth && l.sun_dir.y > 0.02f;
  }
  l.ambient_sky = linear(look.ambient_sky) * look.ambient_intensity;
  l.ambient_ground = linear(look.ambient_ground) * look.ambient_intensity;
  l.fog_color = display(look.fog_color);
  l.fog_density = look.fog_density;
  l.window_glow = linear(look.window_glow) * look.window_intensity;
  l.lamp_scale = look.lamps;
  l.zenith = display(look.sky_zenith);
  l.horizon = display(look.sky_horizon);
  l.ground = display(look.ground);
  l.stars = look.stars;
  l.sun_size = look.sun_size;
  // Where the fog is whole (1 - exp(-2.3^2) = 99.5 %), nothing is drawn.
  v.reach = look.fog_density > 1e-6f ? 2.3f / look.fog_density : 1e30f;

  // The eight point lights that matter most to this view.
  const Frustum frustum = Frustum::fromMatrix(v.view_proj);
  // A light in the running for one of the shader's slots. The spot's w holds the cosine of half
  // the cone angle; the default -2 is below any cosine and so marks a light without a cone.
  struct Candidate {
    float score;
    Vec4 pos;
    Vec4 color;
    Vec4 spot{0, 0, 1, -2};
  };
  std::vector<Candidate> candidates;
  for (const Light* light : ComponentList<Light>::items()) {
    if (&light->world() != &world || light->kind == LightKind::Directional || light->intensity <= 0) continue;
    const Vec3 p = light->object().position();
    if (!frustum.intersectsSphere(p, light->range)) continue;
    const float d = glm::distance(p, v.eye);
    // The score falls with distance on the scale of the light's own range: intensity 2 and range
    // 10 score 2 at the light, 1 at 10 m and 0.5 at 30 m.
    Candidate c{light->intensity * light->range / (d + light->range), Vec4(p, light->range),
                Vec4(linear(light->color) * light->intensity, 0)};
    if (light->kind == LightKind::Spot)
      c.spot = Vec4(light->direction(), std::cos(glm::radians(std::clamp(light->spot_angle, 1.0f, 179.0f)) * 0.5f));
    candidates.push_back(c);
  }
  // Lamps of the light cards near the camera (farther ones only glow).
  constexpr float kCardLightReach = 90.0f;  // m
  for (const LightCards* lc : ComponentList<LightCards>::items()) {
    if (&lc->world() != &world || lc->brightness <= 0) continue;
    const Vec4 sphere = lc->sphere();
    // Tests the near side of the set's bounding sphere, so a large set whose centre is far off
    // still counts when its edge is close. This spares the per-card tests for distant sets.
    if (glm::distance(Vec3(sphere), v.eye) - sphere.w > kCardLightReach) continue;
    if (!frustum.intersectsSphere(Vec3(sphere), sphere.w)) continue;
    for (const LightCard& card : lc->cards) {
      if (card.range <= 0 || card.intensity <= 0) continue;
      const float d = glm::distance(card.position, v.eye);
      if (d > kCardLightReach + card.range || !frustum.intersectsSphere(card.position, card.range)) continue;
      const float k = card.intensity * lc->brightness;
      // Same score as for Light components, so lamps, flashes and placed lights compete on equal
      // terms for the slots.
      candidates.push_back({k * card.range / (d + card.range), Vec4(card.position, card.range),
                            Vec4(linear(card.color) * k, 0)});
    }
  }
  for (const ParticleSystem* ps : ComponentList<ParticleSystem>::items()) {
    if (&ps->world() != &world) continue;
    // flashLight sets range through its reference parameter; starting from 0 means a system that
    // leaves it alone is skipped below.
    float range = 0;
    const Vec4 flash = ps->flashLight(range);
    if (range <= 0 || flash.w <= 0) continue;
    const Vec3 p = ps->object().position();
    if (!frustum.intersectsSphere(p, range)) continue;
    const float d = glm::distance(p, v.eye);
    // Flashes count double in the ranking, so a brief flash wins over a steady light of equal
    // score; its colour is not doubled.
    candidates.push_back({flash.w * range / (d + range) * 2.0f, Vec4(p, range),
                          Vec4(Vec3(flash) * flash.w, 0)});
  }
  const size_t n = std::min<size_t>(candidates.size(), gl::shaders::kMaxPointLights);
  // Only the first n need to be in order, the rest are dropped. With fewer candidates than slots,
  // n is their number and all are kept.
  std::partial_sort(candidates.begin(), candidates.begin() + long(n), candidates.end(),
                    [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  l.point_count = int(n);
  for (size_t i = 0; i < n; ++i) {
    l.point_pos[i] = candidates[i].pos;
    l.point_color[i] = candidates[i].color;
    l.point_spot[i] = candidates[i].spot;
  }

  if (v.shadows) {
    // A square shadow area around the nearer part of the view, snapped to
    // whole texels so it does not shimmer as the camera moves.
    // A camera high above the city looks at the ground far ahead: centre the
    // area where the view meets the ground and widen it with the height.
    const float reach = options_.shadow_distance;
    // Only height above 10 m widens the area. With a reach of 80 and the eye at 30 m, height is 20
    // and radius 48 + 10 = 58 m.
    const float height = std::max(0.0f, v.eye.y - 10.0f);
    const float radius = reach * 0.6f + height * 0.5f;
    const Vec3 fwd = v.camera->object().forward();
    float ahead = reach * 0.45f;
    // eye.y / -fwd.y is the distance along the view to the plane y = 0. From 30 m up with fwd.y =
    // -0.5 that is 60 m, within the limits of 36 and 76 for a reach of 80. Near-level or upward
    // views keep the default distance, as they meet the ground too far off or not at all.
    if (fwd.y < -0.05f) ahead = std::clamp(v.eye.y / -fwd.y, ahead, ahead + height * 2.0f);
    Vec3 center = v.eye + fwd * ahead;
    // lookAt breaks down when up is parallel to the view direction, so a sun almost overhead uses
    // the z axis.
    const Vec3 up = std::abs(l.sun_dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    // Looks from the origin, so the texel grid depends on the sun's direction alone and not on the
    // camera's position.
    const Mat4 light_view0 = glm::lookAt(Vec3(0.0f), -l.sun_dir, up);
    Vec3 ls = Vec3(light_view0 * Vec4(center, 1.0f));
    // World size of one shadow texel: a radius of 58 m on a 2048 map gives about 0.057 m. It
    // changes with the radius, so the snapping holds still only while the camera's height term
    // does.
    const float texel = 2.0f * radius / float(options_.shadow_map_size);
    ls.x = std::floor(ls.x / texel) * texel;
    ls.y = std::floor(ls.y / texel) * texel;
    center = Vec3(glm::inverse(light_view0) * Vec4(ls, 1.0f));
    const float back = 250.0f;  // m towards the sun: tall casters out of view still cast
    const Mat4 light_view = glm::lookAt(center + l.sun_dir * back, center, up);
    // The light's eye stands 250 m from the centre towards the sun; the far plane lies another two
    // radii beyond the centre, so ground on the far side of the area is still inside.
    const Mat4 light_proj = glm::ortho(-radius, radius, -radius, radius, 1.0f, back + radius * 2.0f);
    v.light_view_proj = light_proj * light_view;
  }
}

// Rebuilds both sprite lists from particles, lens flares and light cards, skipping whatever lies
// outside the frustum. Needs view_proj, eye and reach already set for this view.
void Renderer::prepareSprites(World& world, View& v) {
  v.additive.clear();
  v.blended.clear();
  const Frustum frustum = Frustum::fromMatrix(v.view_proj);
  for (const ParticleSystem* ps : ComponentList<ParticleSystem>::items()) {
    if (&ps->world() != &world) continue;
    const float soft = ps->effect == ParticleEffect::Sparks ? 0.2f : 0.9f;
    for (const Particle& p : ps->particles()) {
      // Age as a fraction of life, from 0 to 1, which blends size and colour between their start
      // and end values. The lower bound on life prevents a division by zero.
      const float t = std::clamp(p.age / std::max(p.life, 1e-4f), 0.0f, 1.0f);
      const float size = p.size0 + (p.size1 - p.size0) * t;
      if (!frustum.intersectsSphere(p.position, size)) continue;
      const Vec4 c = p.color0 + (p.color1 - p.color0) * t;
      gl::SpriteInstance s{Vec4(p.position, size), c, Vec2(p.rotation, soft)};
      (p.additive ? v.additive : v.blended).push_back(s);
    }
  }
  for (const LensFlare* f : ComponentList<LensFlare>::items()) {
    if (&f->gameObject()->world() != &world || f->brightness <= 0.001f) continue;
    const Vec3 p = f->object().position();
    // Size follows brightness up to 2: at 1 the flare has its own size, at 2 or more 1.45 times
    // that.
    const float size = f->size * (0.55f + 0.45f * std::min(f->brightness, 2.0f));
    if (!frustum.intersectsSphere(p, size)) continue;
    v.additive.push_back({Vec4(p, size), Vec4(linear(f->color) * f->brightness * 1.6f, 1.0f),
                          Vec2(0.0f, 0.85f)});
  }
  // Light cards: one sphere test a set, then one per card.
  v.cards = 0;
  for (const LightCards* lc : ComponentList<LightCards>::items()) {
    if (&lc->world() != &world || lc->brightness <= 0.001f) continue;
    const Vec4 sphere = lc->sphere();
    // The smaller of the set's own limit and the fog's reach; a max_distance of 0 or less means
    // the fog alone decides.
    const float reach = lc->max_distance > 0 ? std::min(lc->max_distance, v.reach) : v.reach;
    if (glm::distance(Vec3(sphere), v.eye) - sphere.w > reach) continue;
    if (!frustum.intersectsSphere(Vec3(sphere), sphere.w)) continue;
    for (const LightCard& card : lc->cards) {
      if (card.size <= 0 || !frustum.intersectsSphere(card.position, card.size)) continue;
      const float d = glm::distance(card.position, v.eye);
      if (d > reach) continue;
      const float k = card.intensity * lc->brightness;  // the sprite shader fogs it
      v.additive.push_back({Vec4(card.position, card.size), Vec4(linear(card.color) * k * 1.4f, 1.0f),
                            Vec2(0.0f, 0.85f)});
      ++v.cards;
    }
  }
  // Farthest first, because alpha blending depends on order and near sprites must be laid over far
  // ones. Additive sprites are summed, so their order doesn't matter and they stay unsorted.
  std::sort(v.blended.begin(), v.blended.end(), [&](const gl::SpriteInstance& a, const gl::SpriteInstance& b) {
    return glm::distance(Vec3(a.pos_size), v.eye) > glm::distance(Vec3(b.pos_size), v.eye);
  });
}

// Draws the Views of the last prepareFrame, scales the result onto the window and runs the
// overlays. If GL can't be made ready it returns at once and drawn_this_frame_ stays unset, so
// endFrame copies nothing.
void Renderer::drawViews(World& world) {
  if (!backend_.ensureReady()) return;
  const ViewSize vs = viewSize();
  backend_.resetDrawCalls();
  // Uses the size stored by prepareFrame, the one the projections were built for, so target and
  // aspect agree even if the window has changed since.
  backend_.beginFrame(stats_.scene_size);
  gl::SkinnedDraw& skin = skinned_->draw;
  // Skinned drawing has its own readiness; when it fails, only the skinned meshes are left out and
  // the rest of the frame goes on.
  const bool skinning = skin.ensureReady(backend_.dialect());
  skin.resetDrawCalls();
  if (skinning) skin.uploadPalette(skinned_->frame);
  // With no cameras nothing below would clear the scene target, so it is painted black before
  // being presented.
  if (view_count_ == 0) {
    backend_.bindScene();
    backend_.setViewport({0, 0, 1, 1});
    backend_.clear(true, true, {0, 0, 0, 1});
  }
  // Maps clip coordinates from -1..1 to the 0..1 of shadow map lookups: -1 becomes 0, 0 becomes
  // 0.5, 1 becomes 1.
  const Mat4 bias = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
  for (size_t i = 0; i < view_count_; ++i) {
    View& v = *views_[i];
    Camera& cam = *v.camera;
    // The shadow pass draws into another target, so bindScene and the viewport must follow it for
    // every view.
    if (v.shadows) {
      backend_.renderShadowMap(v.casters, v.light_view_proj, options_.shadow_map_size);
      if (skinning) skin.drawShadow(skinned_->casters[i], v.light_view_proj, backend_);
    }
    backend_.bindScene();
    backend_.setViewport(cam.viewport);
    switch (cam.clear) {
      case CameraClear::Sky: backend_.clear(true, true, Vec4(v.lighting.horizon, 1)); break;
      case CameraClear::Color: backend_.clear(true, true, cam.background.vec()); break;
      case CameraClear::Depth: backend_.clear(false, true, {}); break;
      case CameraClear::Nothing: break;
    }
    const Mat4 shadow_matrix = bias * v.light_view_proj;
    // Zero strength turns shadows off in views without them, whose light_view_proj may still be
    // from an earlier frame.
    const float strength = v.shadows ? 0.85f : 0.0f;
    backend_.drawMeshes(v.meshes, v.view_proj, v.eye, v.lighting, shadow_matrix, strength, false);
    if (skinning) skin.draw(skinned_->views[i], backend_, v.view_proj, v.eye, v.lighting, shadow_matrix, strength);
    // After the solid meshes, so they are already there when the sky fills in behind, and before
    // the second mesh pass and the sprites, which blend over it.
    if (cam.clear == CameraClear::Sky) backend_.drawSky(v.view_proj, v.lighting);
    backend_.drawMeshes(v.meshes, v.view_proj, v.eye, v.lighting, shadow_matrix, strength, true);
    backend_.drawSprites(v.blended, false, v.view_proj, v.eye, v.right, v.up, v.lighting);
    backend_.drawSprites(v.additive, true, v.view_proj, v.eye, v.right, v.up, v.lighting);
    if (cam.clear != CameraClear::Depth) backend_.drawLines(lines_, v.view_proj);
  }
  const GLuint fb = options_.window_framebuffer;
  backend_.presentTo(fb, vs.window);
  const OverlayTarget target = overlayTarget();
  for (const OverlayEntry& o : overlays_) {
    // Reset before each overlay, so GL state left by one doesn't reach the next; the reset after
    // the loop does the same for systems that draw later.
    backend_.resetStateForOverlay(fb, vs.window);
    o.fn(target);
  }
  backend_.resetStateForOverlay(fb, vs.window);
  // The backend and the skinned pass count separately, and both were reset at the start of this
  // draw.
  stats_.draw_calls = backend_.drawCalls() + skin.drawCalls();
  stats_.msaa_samples = backend_.samples();
  drawn_this_frame_ = true;
  (void)world;
}

void Renderer::render(World& world) {
  prepareFrame(world);
  if (options_.use_gl) drawViews(world);
}

// Debug lines last one frame and are dropped here even when nothing was drawn. The copy is taken
// only if this frame was drawn, so an undrawn frame keeps the previous copy.
void Renderer::endFrame(World&) {
  lines_.clear();
  // Every system has drawn by now: the window holds the finished frame.
  if (drawn_this_frame_ && keep_frame_copy_ && backend_.ready()) {
    backend_.copyWindow(options_.window_framebuffer, viewSize().window);
    frame_copy_valid_ = true;
  }
  drawn_this_frame_ = false;
}

bool Renderer::isVisible(const MeshRenderer& r) const { return r.isVisible(); }

void Renderer::debugLine(const Vec3& a, const Vec3& b, const Color& c) {
  // Clamps and rounds a channel to a byte: 0.2 becomes 51, and values above 1 become 255.
  auto byte = [](float x) { return uint8_t(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); };
  gl::LineVertex va{a, {byte(c.r), byte(c.g), byte(c.b), byte(c.a)}};
  gl::LineVertex vb = va;
  vb.position = b;
  lines_.push_back(va);
  lines_.push_back(vb);
}

void Renderer::debugBox(const Mat4& pose, const Vec3& h, const Color& color) {
  Vec3 c[8];
  // The bits of i choose the signs of x, y and z: corner 5 (binary 101) is +x, -y, +z.
  for (int i = 0; i < 8; ++i)
    c[i] = Vec3(pose * Vec4((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z, 1));
  // Corners joined by an edge differ in exactly one bit: the first four pairs run along x, the
  // next four along y and the last four along z.
  const int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                            {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& e : edges) debugLine(c[e[0]], c[e[1]], color);
}

// Ids count upwards and are not reused after removal. The stable sort keeps overlays of equal
// order in the order they were added.
int Renderer::addOverlay(Overlay overlay, int order) {
  const int id = next_overlay_id_++;
  overlays_.push_back({id, order, std::move(overlay)});
  std::stable_sort(overlays_.begin(), overlays_.end(),
                   [](const OverlayEntry& a, const OverlayEntry& b) { return a.order < b.order; });
  return id;
}

// An unknown id removes nothing. Don't call it from inside an overlay: drawViews is iterating over
// this list then.
void Renderer::removeOverlay(int id) {
  std::erase_if(overlays_, [id](const OverlayEntry& o) { return o.id == id; });
}

OverlayTarget Renderer::overlayTarget() const {
  const ViewSize vs = viewSize();
  return {options_.window_framebuffer, vs.window.width, vs.window.height};
}

bool Renderer::readWindow(std::vector<uint8_t>& rgba, Resolution& size) {
  if (!backend_.ready()) return false;
  size = viewSize().window;
  return backend_.readPixels(options_.window_framebuffer, size, rgba);
}

// Takes the kept copy if it is valid and still matches the window size, else prepares and draws
// the world now. Each failure is logged and, when error is given, stored there.
bool Renderer::screenshot(World& world, const std::filesystem::path& file, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = why;
    Log::error("screenshot " + file.string() + ": " + why);
    return false;
  };
  if (!options_.use_gl) return fail("no GL in a headless run");
  std::vector<uint8_t> rgba;
  Resolution size;
  const bool copied = frame_copy_valid_ && backend_.ready() && backend_.readWindowCopy(rgba, size) &&
                      size == viewSize().window;
  if (!copied) {
    prepareFrame(world);
    drawViews(world);
    // The redraw holds only the 3D view and overlays; clearing the flag keeps endFrame from
    // storing it as a finished frame.
    drawn_this_frame_ = false;
    if (!backend_.ready()) return fail("GL unavailable: " + backend_.lastError());
    if (!readWindow(rgba, size)) return fail("reading the frame back failed");
  }
  // Opaque PNG: the window has no meaningful alpha.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  // The error code overload doesn't throw; a folder that couldn't be made shows up as a failed
  // write below.
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (!stbi_write_png(file.string().c_str(), size.width, size.height, 4, rgba.data(), size.width * 4))
    return fail("cannot write the PNG file");
  Log::info("screenshot written: " + file.string());
  return true;
}

// The GL names died with the context, so they are dropped without delete calls. The window copy
// went with them, hence the cleared flag.
void Renderer::contextLost() {
  backend_.forgetAll();
  skinned_->draw.forgetAll();
  frame_copy_valid_ = false;
  Log::info("renderer: GL context lost; GPU resources will be rebuilt");
}

// Frees the skinned objects only if the backend is ready, then forgets them either way, so no
// stale GL names remain.
void Renderer::releaseGl() {
  if (backend_.ready()) skinned_->draw.releaseAll();
  skinned_->draw.forgetAll();
  backend_.releaseAll();
  frame_copy_valid_ = false;
}

}  // namespace engine
