#pragma once
// The 3D renderer: a System whose render() draws every enabled camera of the
// world (lowest depth first) into an off-screen scene target at the render
// resolution, scales it onto the window, then runs the overlays.
//
// Frame preparation (culling, batching, light choice) is plain CPU work and
// runs headless too: isVisible() and stats() answer without GL.
//
// Far things cost nothing: a renderer whose bounding sphere lies wholly
// where the fog is complete (fog >= 99.5 %, at 2.3 / fog_density m) is not
// drawn, nor cast into the shadow map; the mesh shader fades fog into the
// sky's own gradient so nothing pops. Static scenery merged per sector
// (static_batch.h) is culled by sector that way.
//
// Drawing after the 3D view (the interface layer), either way works:
//  - a System added after the renderer draws in its own render() on the
//    window framebuffer: overlayTarget() gives its GL name and pixel size;
//  - or renderer.addOverlay([](const OverlayTarget& t) { ... own GL ... }).
// Overlays run inside render(), after the scene is on the window framebuffer.
// Either way the renderer leaves the window framebuffer bound, the viewport
// on the whole window (t.width x t.height pixels, GL's origin bottom left),
// depth test, culling, blending and scissor off, no program, no vertex array
// and no texture on unit 0 bound. Later code may leave any GL state behind:
// the renderer sets what it needs every frame. Screenshots show the whole
// finished frame (see setKeepFrameCopy).
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/math.h"
#include "engine/core/system.h"
#include "engine/render/gl/backend.h"
#include "engine/render/render_queue.h"

namespace engine {

class World;
class Camera;
class MeshRenderer;
struct SkinnedPasses;
struct PreparedSkinned;

struct OverlayTarget {
  unsigned framebuffer = 0;  // GL framebuffer name of the window
  int width = 0;             // pixels
  int height = 0;
};

// Sizes the renderer works with, asked every frame.
struct ViewSize {
  Resolution window{1344, 756};  // drawable pixels of the window
  Resolution render{0, 0};       // requested 3D resolution (0: the window's)
};

struct RendererOptions {
  bool use_gl = true;                      // false: headless (prepare only)
  std::function<ViewSize()> view_size;     // null: 1344 x 756
  unsigned window_framebuffer = 0;
  int shadow_map_size = 2048;              // texels; 1024 is plenty on phones
  float shadow_distance = 80.0f;           // m of view covered by the sun's shadows
  // Multisampling of the 3D view: samples a pixel (0 or 1: off), clamped to
  // what the GPU offers. The interface is drawn after, unsampled.
  int msaa_samples = 4;
};

struct FrameStats {
  int cameras = 0;
  int draw_calls = 0;         // GL draws of the last frame (0 headless)
  int batches = 0;            // instanced batches over all views
  int visible = 0;            // renderers drawn, over all views
  int considered = 0;
  int shadow_casters = 0;
  int sprites = 0;
  int point_lights = 0;
  int skinned = 0;            // skinned meshes drawn, over all views (also in `visible`)
  int skinned_batches = 0;    // their instanced batches, shadow passes included (also in `batches`)
  int light_cards = 0;        // glow cards drawn (street lamps...), over all views
  int beyond_reach = 0;       // renderers in view skipped as hidden by the fog or their max_distance
  int view_batches = 0;       // of `batches`: the cameras' own (the rest draw the shadow map)
  uint64_t triangles = 0;     // view and shadow map together
  uint64_t view_triangles = 0;
  double prepare_ms = 0.0;    // CPU time of the last frame's preparation
  Resolution scene_size{0, 0};
  int msaa_samples = 0;       // samples a pixel of the last drawn frame (1: off, 0 headless)
};

class Renderer : public System {
 public:
  explicit Renderer(RendererOptions options = {});
  ~Renderer() override;

  void render(World& world) override;
  void endFrame(World& world) override;

  // CPU side of a frame: culls and batches every camera's view and its
  // shadow casters. render() calls it; the benchmark calls it alone.
  const FrameStats& prepareFrame(World& world);
  const FrameStats& stats() const { return stats_; }

  // Seen by any enabled camera of its world (see MeshRenderer::isVisible).
  bool isVisible(const MeshRenderer& renderer) const;

  // Debug lines for this frame (collider view); cleared after each frame.
  void debugLine(const Vec3& a, const Vec3& b, const Color& color = {0.2f, 1.0f, 0.3f, 1.0f});
  void debugBox(const Mat4& pose, const Vec3& half_extents, const Color& color);
  size_t debugLineCount() const { return lines_.size() / 2; }

  // Overlays drawn after the 3D view, in ascending `order`. Returns an id.
  using Overlay = std::function<void(const OverlayTarget&)>;
  int addOverlay(Overlay overlay, int order = 0);
  void removeOverlay(int id);
  OverlayTarget overlayTarget() const;

  // Writes the window image as a PNG of the window size: the last finished
  // frame (3D and everything drawn after it, the interface included) when
  // frame copies are kept, else the world drawn now (3D and overlays). False
  // with `error` set when there is no GL or the file cannot be written.
  bool screenshot(World& world, const std::filesystem::path& file, std::string* error);
  // Reads back the window framebuffer as drawn so far this frame (RGBA rows
  // from the top).
  bool readWindow(std::vector<uint8_t>& rgba, Resolution& size);
  // Keep a GPU copy of every finished frame at the end of the frame (one
  // blit), so screenshots between frames include the interface. On by default.
  void setKeepFrameCopy(bool keep) { keep_frame_copy_ = keep; }
  // Multisampling from the next frame on (see RendererOptions::msaa_samples).
  void setMsaaSamples(int samples);
  int msaaSamples() const { return options_.msaa_samples; }  // as asked

  // The GL context was lost (Android background): forget every GL object;
  // they are rebuilt from the CPU data on the next frame.
  void contextLost();
  // The context is about to be destroyed while current: free GL objects.
  void releaseGl();
  bool glReady() const { return backend_.ready(); }
  bool usesGl() const { return options_.use_gl; }
  gl::Backend& backend() { return backend_; }
  ViewSize viewSize() const;
  // Pixel size of the 3D picture the cameras draw into (the render
  // resolution at the window's aspect); culling and isVisible use it.
  Resolution sceneSize() const;
  // What the last prepareFrame made for view i (cameras in drawing order).
  const PreparedView& preparedView(size_t view) const { return views_.at(view)->meshes; }
  const PreparedView& preparedShadowCasters(size_t view) const { return views_.at(view)->casters; }
  const PreparedSkinned& preparedSkinned(size_t view) const;
  const PreparedSkinned& preparedSkinnedCasters(size_t view) const;
  Camera* preparedCamera(size_t view) const { return view < view_count_ ? views_[view]->camera : nullptr; }
  // The sun's shadow matrix of view i of the last frame (identity without shadows).
  Mat4 lightViewProjection(size_t view) const {
    return view < view_count_ && views_[view]->shadows ? views_[view]->light_view_proj : Mat4(1.0f);
  }

 private:
  struct View {
    Camera* camera = nullptr;
    Mat4 view{1.0f}, proj{1.0f}, view_proj{1.0f};
    Vec3 eye{0.0f}, right{1, 0, 0}, up{0, 1, 0};
    PreparedView meshes;
    PreparedView casters;
    bool shadows = false;
    float reach = 1e30f;  // m: the fog hides everything farther
    int cards = 0;
    Mat4 light_view_proj{1.0f};
    gl::SceneLighting lighting;
    std::vector<gl::SpriteInstance> additive, blended;
  };
  struct OverlayEntry {
    int id;
    int order;
    Overlay fn;
  };
  void prepareView(World& world, View& v, Camera& cam, Resolution target);
  void prepareLighting(World& world, View& v);
  void prepareSprites(World& world, View& v);
  void drawViews(World& world);

  RendererOptions options_;
  gl::Backend backend_;
  std::vector<std::unique_ptr<View>> views_;
  std::vector<std::unique_ptr<RenderQueue>> view_queues_, shadow_queues_;
  size_t view_count_ = 0;
  std::unique_ptr<SkinnedPasses> skinned_;
  std::vector<gl::LineVertex> lines_;
  std::vector<OverlayEntry> overlays_;
  int next_overlay_id_ = 1;
  FrameStats stats_;
  bool drawn_this_frame_ = false;
  bool keep_frame_copy_ = true;
  bool frame_copy_valid_ = false;
};

}  // namespace engine
