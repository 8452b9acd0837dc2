#pragma once
// The GL side of the renderer: programs, the GPU copies of meshes and
// textures, the off-screen scene target, the shadow map, and the draws.
// Every GL object is made lazily from CPU data, so after a lost context
// forgetAll() and the next frame rebuild everything.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/math.h"
#include "engine/render/gl/gl.h"
#include "engine/render/gl/program.h"
#include "engine/render/render_queue.h"

namespace engine::gl {

struct SceneLighting {
  Vec3 sun_dir{0, 1, 0};       // towards the sun
  Vec3 sun_color{0.0f};        // linear, intensity included
  Vec3 sun_disc{0.0f};         // display colour of the disc in the sky
  Vec3 ambient_sky{0.3f};
  Vec3 ambient_ground{0.2f};
  Vec3 fog_color{0.7f};        // display
  float fog_density = 0.0f;
  Vec3 window_glow{0.0f};      // linear
  float lamp_scale = 0.35f;
  int point_count = 0;
  Vec4 point_pos[8];           // xyz, range
  Vec4 point_color[8];         // linear rgb * intensity
  Vec4 point_spot[8];          // xyz facing, w cos(half cone); w = -2: all round
  // Sky.
  Vec3 zenith{0.3f}, horizon{0.7f}, ground{0.4f};
  float stars = 0.0f;
  float sun_size = 1.0f;
};

struct SpriteInstance {
  Vec4 pos_size;   // xyz, size (m)
  Vec4 color;      // linear rgb, alpha
  Vec2 rot_soft;   // rotation, softness 0..1
};
static_assert(sizeof(SpriteInstance) == 40);

struct LineVertex {
  Vec3 position;
  uint8_t color[4];
};
static_assert(sizeof(LineVertex) == 16);

class Backend {
 public:
  ~Backend();
  // Builds programs and fixed resources if needed. False (with the reason
  // logged once) when GL cannot be used.
  bool ensureReady();
  bool ready() const { return ready_; }
  const std::string& lastError() const { return error_; }
  GlslDialect dialect() const { return dialect_; }
  void forgetAll();   // the context is gone: drop names, delete nothing
  void releaseAll();  // the context is alive: delete everything

  // --- frame ----------------------------------------------------------------
  // Samples a pixel of the 3D view asks for (0 or 1: no multisampling);
  // clamped to what the GPU offers, lowered further when a multisampled
  // target cannot be made. Takes effect on the next frame.
  void requestSamples(int samples) { requested_samples_ = std::max(1, samples); }
  int samples() const { return alloc_samples_; }  // in use (1: off); 0 before the first frame
  void beginFrame(Resolution scene_size);
  Resolution sceneSize() const { return scene_size_; }
  void bindScene();
  void setViewport(const Vec4& rect01);  // in the scene target
  void clear(bool color, bool depth, const Vec4& rgba);
  void renderShadowMap(const PreparedView& casters, const Mat4& light_vp, int size);
  void drawMeshes(const PreparedView& view, const Mat4& vp, const Vec3& eye,
                  const SceneLighting& light, const Mat4& shadow_matrix, float shadow_strength,
                  bool transparent_pass);
  void drawSky(const Mat4& view_proj, const SceneLighting& light);
  void drawSprites(std::span<const SpriteInstance> sprites, bool additive, const Mat4& vp,
                   const Vec3& eye, const Vec3& right, const Vec3& up, const SceneLighting& light);
  void drawLines(std::span<const LineVertex> lines, const Mat4& vp);
  // Scales the scene target onto the window framebuffer.
  void presentTo(GLuint framebuffer, Resolution window);
  // Leaves the GL state the interface layer expects (see renderer.h).
  void resetStateForOverlay(GLuint framebuffer, Resolution window);
  // RGBA8 rows from the top, from `framebuffer` (window size).
  bool readPixels(GLuint framebuffer, Resolution size, std::vector<uint8_t>& rgba);
  // Keeps a GPU copy of the finished window image (3D and interface), so a
  // screenshot between frames shows what was presented.
  void copyWindow(GLuint framebuffer, Resolution size);
  bool readWindowCopy(std::vector<uint8_t>& rgba, Resolution& size);

  int drawCalls() const { return draw_calls_; }
  void resetDrawCalls() { draw_calls_ = 0; }

  // For programs that share the mesh fragment shader (skinned meshes): sets
  // its lighting, fog and shadow uniforms on `p` (in use) and binds the
  // shadow map on unit 1.
  void setSceneUniforms(Program& p, const Mat4& vp, const Vec3& eye, const SceneLighting& light,
                        const Mat4& shadow_matrix, float shadow_strength);
  // The GPU copy of an image (white for none), made on first use.
  GLuint texture(const Image* image) { return gpuTexture(image); }
  size_t gpuMeshCount() const { return meshes_.size(); }

 private:
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei index_count = 0;
    uint64_t last_used = 0;
  };
  GpuMesh* gpuMesh(const Mesh& mesh);
  GLuint gpuTexture(const Image* image);
  void uploadInstances(const PreparedView& view);
  void bindInstanceAttributes(uint32_t first);
  void drawBatch(const GpuMesh& g, const DrawBatch& b);
  void ensureSceneTarget(Resolution size);
  bool allocateSceneTarget(Resolution size, int samples);
  void ensureShadowTarget(int size);
  void evictUnused();

  bool ready_ = false;
  bool failed_ = false;
  std::string error_;
  GlslDialect dialect_ = GlslDialect::Core330;
  Program mesh_program_, depth_program_, sky_program_, sprite_program_, line_program_;
  std::unordered_map<uint32_t, GpuMesh> meshes_;
  std::unordered_map<uint32_t, GLuint> textures_;
  GLuint white_texture_ = 0;
  GLuint instance_vbo_ = 0;
  size_t instance_capacity_ = 0;
  GLuint empty_vao_ = 0;
  GLuint sprite_vao_ = 0, sprite_vbo_ = 0;
  GLuint line_vao_ = 0, line_vbo_ = 0;
  // The 3D view draws into scene_fbo_ (multisampled when samples > 1); with
  // multisampling it is resolved into resolve_fbo_ (same size, one sample)
  // before scaling onto the window, since a multisampled read cannot scale.
  GLuint scene_fbo_ = 0, scene_color_ = 0, scene_depth_ = 0;
  GLuint resolve_fbo_ = 0, resolve_color_ = 0;
  int requested_samples_ = 4;
  int alloc_samples_ = 0;    // samples of the scene target as made
  int wanted_samples_ = 0;   // what it was made for (request clamped to the GPU)
  int max_samples_ = 1;
  Resolution scene_size_{0, 0};
  Resolution scene_alloc_{0, 0};
  GLuint shadow_fbo_ = 0, shadow_tex_ = 0;
  GLuint copy_fbo_ = 0, copy_color_ = 0;
  Resolution copy_size_{0, 0};
  int shadow_size_ = 0;
  int draw_calls_ = 0;
  uint64_t frame_ = 0;
};

}  // namespace engine::gl
