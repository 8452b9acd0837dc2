/*
 * Draws skinned meshes with instancing: each instance carries a single integer, its palette row,
 * and the vertex shader fetches that row's colours, part mask and bone matrices from a float
 * texture. ensureReady must succeed first, since it creates the texture and buffer the other steps
 * fill. After that a frame runs uploadPalette, then drawShadow and draw, which each refill the one
 * shared row buffer with their own pass's rows. GPU copies of meshes are made on first draw and
 * cached by mesh id.
 */
#include "engine/render/gl/skinned_draw.h"

#include <algorithm>
#include <cstddef>

#include "engine/core/log.h"
#include "engine/render/gl/backend.h"
#include "engine/render/gl/shaders.h"
#include "engine/render/gl/skinned_shaders.h"

namespace engine::gl {

namespace sk = skinned;

// Both outcomes are remembered: a failed build is logged once, and later calls return false at
// once until forgetAll clears the flag. The depth program is not tried when the colour program
// fails.
bool SkinnedDraw::ensureReady(GlslDialect dialect) {
  if (ready_) return true;
  if (failed_) return false;
  std::string err;
  // The mesh fragment shader with people's matte materials.
  const char* fragment = sk::skinnedFragment();
  if (!color_program_.build("skinned", sk::kSkinnedVertex, fragment, dialect, &err) ||
      !depth_program_.build("skinned depth", sk::kSkinnedDepthVertex, shaders::kDepthFragment, dialect, &err)) {
    failed_ = true;
    Log::error("renderer: skinned shader build failed: " + err);
    return false;
  }
  // Sampler units are stored in the program object, so setting them once after the build is
  // enough. Unit 0 takes the batch texture, unit 1 the shadow map, and the palette has a unit of
  // its own.
  color_program_.use();
  color_program_.set("u_texture", 0);
  color_program_.set("u_shadow_map", 1);
  color_program_.set("u_palette", sk::kPaletteUnit);
  depth_program_.use();
  depth_program_.set("u_palette", sk::kPaletteUnit);
  glUseProgram(0);
  glGenTextures(1, &palette_tex_);
  glBindTexture(GL_TEXTURE_2D, palette_tex_);
  // The default minifying filter expects mipmaps, and with only level 0 allocated the texture
  // would count as incomplete. Nearest filtering avoids that and needs no support for filtering
  // 32-bit floats.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenBuffers(1, &row_vbo_);
  ready_ = true;
  return true;
}

// Deletes no textures, buffers or vertex arrays, because after a lost context their names mean
// nothing. palette_rows_ has to go back to 0 with the texture name, or the next uploadPalette
// would write into a new texture that has no storage yet.
void SkinnedDraw::forgetAll() {
  color_program_.forget();
  depth_program_.forget();
  meshes_.clear();
  palette_tex_ = row_vbo_ = 0;
  palette_rows_ = 0;
  row_capacity_ = 0;
  ready_ = failed_ = false;
}

// Needs the context that made the objects to be current. Cached entries for rejected meshes hold
// only zero names, which the glDelete calls ignore.
void SkinnedDraw::releaseAll() {
  if (ready_) {
    color_program_.destroy();
    depth_program_.destroy();
    for (auto& [id, m] : meshes_) {
      glDeleteVertexArrays(1, &m.vao);
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ibo);
    }
    glDeleteTextures(1, &palette_tex_);
    glDeleteBuffers(1, &row_vbo_);
  }
  forgetAll();
}

// The id alone is the key, so a mesh whose contents change under the same id keeps its old GPU
// copy. The returned pointer survives later insertions, as an unordered_map does not move its
// elements when it rehashes.
SkinnedDraw::GpuMesh* SkinnedDraw::gpuMesh(const SkinnedMesh& mesh) {
  auto it = meshes_.find(mesh.id);
  if (it != meshes_.end()) return &it->second;
  // A rejected mesh still gets a cache entry, with vao 0, which both draw loops take as a sign to
  // skip the batch.
  if (mesh.indices.empty() || !mesh.validate().empty()) {
    Log::error("renderer: " + (mesh.indices.empty() ? "skinned mesh \"" + mesh.name + "\" is empty" : mesh.validate()));
    return &meshes_.emplace(mesh.id, GpuMesh{}).first->second;  // not retried every frame
  }
  GpuMesh g;
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ibo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices.size() * sizeof(SkinnedVertex)), mesh.vertices.data(),
               GL_STATIC_DRAW);
  // The index buffer binding is part of the vertex array's state, so it must be made while g.vao
  // is bound. The draw calls rely on it when they pass a null index pointer.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(),
               GL_STATIC_DRAW);
  const GLsizei stride = sizeof(SkinnedVertex);
  auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
  glEnableVertexAttribArray(sk::kPosition);
  glVertexAttribPointer(sk::kPosition, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(SkinnedVertex, position)));
  glEnableVertexAttribArray(sk::kNormal);
  glVertexAttribPointer(sk::kNormal, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(SkinnedVertex, normal)));
  glEnableVertexAttribArray(sk::kUv);
  glVertexAttribPointer(sk::kUv, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(SkinnedVertex, uv)));
  glEnableVertexAttribArray(sk::kColor);
  // Normalised bytes: 255 arrives in the shader as 1.0. The extras and bone indices below use the
  // integer form instead, because the shader declares them uvec4 and needs the exact values.
  glVertexAttribPointer(sk::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(SkinnedVertex, color)));
  glEnableVertexAttribArray(sk::kExtra);
  glVertexAttribIPointer(sk::kExtra, 4, GL_UNSIGNED_BYTE, stride, at(offsetof(SkinnedVertex, extra)));
  glEnableVertexAttribArray(sk::kBones);
  glVertexAttribIPointer(sk::kBones, 4, GL_UNSIGNED_BYTE, stride, at(offsetof(SkinnedVertex, bones)));
  glEnableVertexAttribArray(sk::kWeights);
  glVertexAttribPointer(sk::kWeights, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(SkinnedVertex, weights)));
  // Only the enable and the per-instance step are set here. The row pointer differs from batch to
  // batch, so bindRows must supply it before each draw.
  glEnableVertexAttribArray(sk::kRow);
  glVertexAttribDivisor(sk::kRow, 1);
  glBindVertexArray(0);
  g.index_count = GLsizei(mesh.indices.size());
  return &meshes_.emplace(mesh.id, g).first->second;
}

void SkinnedDraw::uploadPalette(const SkinnedFrame& frame) {
  const int rows = int(frame.rowCount());
  if (rows == 0) return;
  glActiveTexture(GL_TEXTURE0 + sk::kPaletteUnit);
  glBindTexture(GL_TEXTURE_2D, palette_tex_);
  // Storage grows at least twofold up to the cap, so a slowly growing crowd does not reallocate
  // each frame: 20 rows on an empty texture allocate 20, and 21 rows next frame allocate 40.
  // Reallocating loses the old texels, which is harmless because the frame's rows are all uploaded
  // just below. A frame must not hold more than kMaxRows rows.
  if (rows > palette_rows_) {
    palette_rows_ = std::max(rows, std::max(16, palette_rows_ * 2));
    palette_rows_ = std::min(palette_rows_, int(SkinnedFrame::kMaxRows));
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, sk::kPaletteWidth, palette_rows_, 0, GL_RGBA, GL_FLOAT, nullptr);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, sk::kPaletteWidth, rows, GL_RGBA, GL_FLOAT, frame.texels().data());
  glActiveTexture(GL_TEXTURE0);
}

void SkinnedDraw::uploadRows(const PreparedSkinned& pass) {
  const size_t bytes = pass.rows.size() * sizeof(uint32_t);
  glBindBuffer(GL_ARRAY_BUFFER, row_vbo_);
  // Capacity never shrinks here and at least doubles when exceeded: with 100 bytes held, a pass of
  // 30 rows needs 120 and gets 200.
  if (bytes > row_capacity_) row_capacity_ = std::max(bytes, row_capacity_ * 2);
  // Orphan, then fill: the driver need not wait for the last pass's draws.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(row_capacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), pass.rows.data());
}

// Starts the instance attribute at the batch's first row entry, which does the job of a
// base-instance draw: first = 5 gives byte offset 20, so instance 0 reads entry 5. The mesh's
// vertex array must already be bound, since the pointer and the buffer behind it are recorded
// there.
void SkinnedDraw::bindRows(uint32_t first) {
  glBindBuffer(GL_ARRAY_BUFFER, row_vbo_);
  glVertexAttribIPointer(sk::kRow, 1, GL_UNSIGNED_INT, sizeof(uint32_t),
                         reinterpret_cast<const void*>(size_t(first) * sizeof(uint32_t)));
}

void SkinnedDraw::drawShadow(const PreparedSkinned& casters, const Mat4& light_vp, Backend&) {
  if (casters.batches.empty()) return;
  uploadRows(casters);
  // The backend's shadow pass state: its target bound, depth test on, no culling.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  // Pushes the stored depth slightly away from the light, more on steep slopes, so that lit
  // surfaces do not shadow themselves. It is switched off again after the loop so later passes are
  // not shifted.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  depth_program_.use();
  depth_program_.set("u_view_proj", light_vp);
  glActiveTexture(GL_TEXTURE0 + sk::kPaletteUnit);
  glBindTexture(GL_TEXTURE_2D, palette_tex_);
  glActiveTexture(GL_TEXTURE0);
  for (const SkinnedBatch& b : casters.batches) {
    GpuMesh* g = gpuMesh(*b.mesh);
    if (!g || !g->vao) continue;
    glBindVertexArray(g->vao);
    bindRows(b.first);
    glDrawElementsInstanced(GL_TRIANGLES, g->index_count, GL_UNSIGNED_INT, nullptr, GLsizei(b.count));
    ++draw_calls_;
  }
  glBindVertexArray(0);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void SkinnedDraw::draw(const PreparedSkinned& view, Backend& backend, const Mat4& vp, const Vec3& eye,
                       const SceneLighting& light, const Mat4& shadow_matrix, float shadow_strength) {
  if (view.batches.empty()) return;
  uploadRows(view);
  color_program_.use();
  backend.setSceneUniforms(color_program_, vp, eye, light, shadow_matrix, shadow_strength);
  glActiveTexture(GL_TEXTURE0 + sk::kPaletteUnit);
  glBindTexture(GL_TEXTURE_2D, palette_tex_);
  // The loop binds batch textures on whichever unit is active, so unit 0 must be selected again or
  // they would replace the palette.
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  // Our views mirror z (see Camera::view), so outward faces arrive clockwise.
  glFrontFace(GL_CW);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Starts at a value no real texture name is expected to have, so the first batch binds its
  // texture even if that name is 0. Neighbouring batches with the same texture then share one
  // bind.
  GLuint bound = UINT32_MAX;
  for (const SkinnedBatch& b : view.batches) {
    GpuMesh* g = gpuMesh(*b.mesh);
    if (!g || !g->vao) continue;
    const GLuint tex = backend.texture(b.texture);
    if (tex != bound) {
      glBindTexture(GL_TEXTURE_2D, tex);
      bound = tex;
    }
    glBindVertexArray(g->vao);
    bindRows(b.first);
    glDrawElementsInstanced(GL_TRIANGLES, g->index_count, GL_UNSIGNED_INT, nullptr, GLsizei(b.count));
    ++draw_calls_;
  }
  glBindVertexArray(0);
}

}  // namespace engine::gl
