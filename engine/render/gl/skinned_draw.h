#pragma once
// The GL side of skinned meshes: their programs, the GPU copies of their
// meshes, the per-frame palette texture, and the instanced draws of a
// prepared pass (skinned_queue.h). Made lazily from CPU data, so after a
// lost context forgetAll() and the next frame rebuild it.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/gl/gl.h"
#include "engine/render/gl/program.h"
#include "engine/render/skinned_queue.h"

namespace engine::gl {

class Backend;
struct SceneLighting;

class SkinnedDraw {
 public:
  bool ensureReady(GlslDialect dialect);
  void forgetAll();
  void releaseAll();

  // Uploads the frame's palette rows (once a frame, before any draw).
  void uploadPalette(const SkinnedFrame& frame);
  // Into the shadow map the backend has just drawn (its target still bound).
  void drawShadow(const PreparedSkinned& casters, const Mat4& light_vp, Backend& backend);
  // Opaque colour pass of a view, with the scene's lighting and shadows.
  void draw(const PreparedSkinned& view, Backend& backend, const Mat4& vp, const Vec3& eye,
            const SceneLighting& light, const Mat4& shadow_matrix, float shadow_strength);

  int drawCalls() const { return draw_calls_; }
  void resetDrawCalls() { draw_calls_ = 0; }

 private:
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei index_count = 0;
  };
  GpuMesh* gpuMesh(const SkinnedMesh& mesh);
  void uploadRows(const PreparedSkinned& pass);
  void bindRows(uint32_t first);

  bool ready_ = false;
  bool failed_ = false;
  Program color_program_, depth_program_;
  std::unordered_map<uint32_t, GpuMesh> meshes_;
  GLuint palette_tex_ = 0;
  int palette_rows_ = 0;  // allocated height
  GLuint row_vbo_ = 0;
  size_t row_capacity_ = 0;
  int draw_calls_ = 0;
};

}  // namespace engine::gl
