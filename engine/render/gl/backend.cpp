/*
 * Owns the renderer's OpenGL objects and issues its draw calls. Shadow casters go to a depth
 * texture; meshes, sky, sprites and lines go to an offscreen scene target, which is then resolved
 * if multisampled and blitted to a window. ensureReady must succeed before anything is drawn, and
 * beginFrame then sizes the target and advances the frame counter that ages cached meshes. Meshes
 * and textures are uploaded when first drawn and cached by id. All mesh passes share one instance
 * buffer, so their order matters.
 */
#include "engine/render/gl/backend.h"

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"
#include "engine/render/gl/shaders.h"

namespace engine::gl {

namespace sh = shaders;

Backend::~Backend() {
  // The context may already be gone at process end; deleting is the owner's
  // call (releaseAll) while it is current.
}

// Sets up once and remembers the outcome: after a failure, later calls return false at once until
// forgetAll clears the flag.
bool Backend::ensureReady() {
  if (ready_) return true;
  if (failed_) return false;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version) {
    error_ = "no current GL context";
    failed_ = true;
    Log::error("renderer: " + error_);
    return false;
  }
  // The same shader sources serve every context, so the dialect has to be known before the first
  // program is built.
  dialect_ = dialectFromVersionString(version);
  struct Stage {
    Program* program;
    const char* name;
    const char* vs;
    const char* fs;
  };
  const Stage stages[] = {
      {&mesh_program_, "mesh", sh::kMeshVertex, sh::kMeshFragment},
      {&depth_program_, "depth", sh::kDepthVertex, sh::kDepthFragment},
      {&sky_program_, "sky", sh::kSkyVertex, sh::kSkyFragment},
      {&sprite_program_, "sprite", sh::kSpriteVertex, sh::kSpriteFragment},
      {&line_program_, "line", sh::kLineVertex, sh::kLineFragment},
  };
  for (const Stage& s : stages) {
    std::string err;
    if (!s.program->build(s.name, s.vs, s.fs, dialect_, &err)) {
      error_ = "shader build failed: " + err;
      failed_ = true;
      Log::error("renderer: " + error_);
      return false;
    }
  }
  // The sampler units are fixed once: 0 for the mesh texture, 1 for the shadow map, matching the
  // binds in setSceneUniforms and drawMeshes.
  mesh_program_.use();
  mesh_program_.set("u_texture", 0);
  mesh_program_.set("u_shadow_map", 1);

  glGenBuffers(1, &instance_vbo_);
  // drawSky reads no vertex attributes, but a core profile still needs some vertex array bound to
  // draw.
  glGenVertexArrays(1, &empty_vao_);
  // GL 3.3 and GLES 3.0 both promise at least 4 samples for colour targets.
  max_samples_ = 1;
  // A failed query leaves the variable as it was, so the 1 set above stands.
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples_);
  max_samples_ = std::max(1, max_samples_);

  // Used for batches without an image, so the mesh shader has a texture to sample in every case.
  // The filters must be set: the default minifying filter needs mipmaps, and without them this
  // texture would be incomplete.
  const uint8_t white[4] = {255, 255, 255, 0};  // alpha 0: no glow
  glGenTextures(1, &white_texture_);
  glBindTexture(GL_TEXTURE_2D, white_texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  glGenVertexArrays(1, &sprite_vao_);
  glGenBuffers(1, &sprite_vbo_);
  glBindVertexArray(sprite_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, sprite_vbo_);
  // Divisor 1 advances all three attributes once per sprite, so the four vertices of its strip
  // share one record.
  for (int i = 0; i < 3; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribDivisor(i, 1);
  }
  // Byte offsets 0, 16 and 32 expect SpriteInstance to hold ten floats in a row, read as four,
  // four and two. A change to that struct must be repeated here.
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteInstance), (void*)0);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteInstance), (void*)16);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteInstance), (void*)32);

  glGenVertexArrays(1, &line_vao_);
  glGenBuffers(1, &line_vbo_);
  glBindVertexArray(line_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, line_vbo_);
  glEnableVertexAttribArray(sh::kPosition);
  glVertexAttribPointer(sh::kPosition, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), (void*)0);
  glEnableVertexAttribArray(sh::kColor);
  // Normalised bytes: 255 reaches the shader as 1.0. Offset 12 is the size of the three position
  // floats before it.
  glVertexAttribPointer(sh::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(LineVertex), (void*)12);
  glBindVertexArray(0);

  const GLenum err = glGetError();
  if (err != GL_NO_ERROR) Log::warning("renderer: GL error " + std::to_string(err) + " during set-up");
  ready_ = true;
  Log::info(std::string("renderer: GL ready (") + version + ")");
  return true;
}

// Drops handles and caches without deleting any GL object, for a context that is already gone, and
// clears both flags so ensureReady can run again in a new one. A handle left set here would pass
// for a live object in the new context.
void Backend::forgetAll() {
  for (Program* p : {&mesh_program_, &depth_program_, &sky_program_, &sprite_program_, &line_program_})
    p->forget();
  meshes_.clear();
  textures_.clear();
  white_texture_ = instance_vbo_ = empty_vao_ = 0;
  sprite_vao_ = sprite_vbo_ = line_vao_ = line_vbo_ = 0;
  scene_fbo_ = scene_color_ = scene_depth_ = 0;
  resolve_fbo_ = resolve_color_ = 0;
  alloc_samples_ = wanted_samples_ = 0;
  shadow_fbo_ = shadow_tex_ = 0;
  copy_fbo_ = copy_color_ = 0;
  // copyWindow allocates storage only when the size differs, so an old size kept here would leave
  // its next renderbuffer without any.
  copy_size_ = {0, 0};
  instance_capacity_ = 0;
  scene_alloc_ = {0, 0};
  shadow_size_ = 0;
  ready_ = false;
  failed_ = false;
}

// Needs the context to be current. GL ignores the name 0 in these deletes, so targets that were
// never created need no check of their own.
void Backend::releaseAll() {
  if (ready_) {
    for (Program* p : {&mesh_program_, &depth_program_, &sky_program_, &sprite_program_, &line_program_})
      p->destroy();
    for (auto& [id, m] : meshes_) {
      glDeleteVertexArrays(1, &m.vao);
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t);
    glDeleteTextures(1, &white_texture_);
    glDeleteBuffers(1, &instance_vbo_);
    glDeleteVertexArrays(1, &empty_vao_);
    glDeleteVertexArrays(1, &sprite_vao_);
    glDeleteBuffers(1, &sprite_vbo_);
    glDeleteVertexArrays(1, &line_vao_);
    glDeleteBuffers(1, &line_vbo_);
    glDeleteFramebuffers(1, &scene_fbo_);
    glDeleteRenderbuffers(1, &scene_color_);
    glDeleteRenderbuffers(1, &scene_depth_);
    glDeleteFramebuffers(1, &resolve_fbo_);
    glDeleteRenderbuffers(1, &resolve_color_);
    glDeleteFramebuffers(1, &shadow_fbo_);
    glDeleteTextures(1, &shadow_tex_);
    glDeleteFramebuffers(1, &copy_fbo_);
    glDeleteRenderbuffers(1, &copy_color_);
  }
  forgetAll();
}

// Returns the cached upload of a mesh, or makes one. The key is the id alone: vertices changed
// under the same id are not uploaded again. The result is null for an uncached mesh without
// indices, which callers skip, and otherwise points into the map, so it must not be kept past an
// eviction.
Backend::GpuMesh* Backend::gpuMesh(const Mesh& mesh) {
  auto it = meshes_.find(mesh.id);
  if (it != meshes_.end()) {
    // Marks the mesh as used in this frame, which holds evictUnused off.
    it->second.last_used = frame_;
    return &it->second;
  }
  if (mesh.indices.empty()) return nullptr;
  GpuMesh g;
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ibo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices.size() * sizeof(Vertex)),
               mesh.vertices.data(), GL_STATIC_DRAW);
  // The index buffer binding is stored in the vertex array, so the array must be bound by now.
  // drawBatch relies on it and binds no index buffer itself.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  const GLsizei stride = sizeof(Vertex);
  glEnableVertexAttribArray(sh::kPosition);
  glVertexAttribPointer(sh::kPosition, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, position));
  glEnableVertexAttribArray(sh::kNormal);
  glVertexAttribPointer(sh::kNormal, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, normal));
  glEnableVertexAttribArray(sh::kUv);
  glVertexAttribPointer(sh::kUv, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, uv));
  glEnableVertexAttribArray(sh::kColor);
  glVertexAttribPointer(sh::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, (void*)offsetof(Vertex, color));
  glEnableVertexAttribArray(sh::kExtra);
  glVertexAttribPointer(sh::kExtra, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, (void*)offsetof(Vertex, extra));
  // Seven vec4 slots that advance once per instance. They are only enabled here;
  // bindInstanceAttributes points them at a batch's data before each draw.
  for (int i = 0; i < 7; ++i) {
    glEnableVertexAttribArray(sh::kModel0 + i);
    glVertexAttribDivisor(sh::kModel0 + i, 1);
  }
  glBindVertexArray(0);
  g.index_count = GLsizei(mesh.indices.size());
  g.last_used = frame_;
  return &meshes_.emplace(mesh.id, g).first->second;
}

// Returns the texture for an image, uploading it on first use. Null or empty images share the
// white texture. Entries are not aged like meshes: they stay until releaseAll or forgetAll.
GLuint Backend::gpuTexture(const Image* image) {
  if (!image || image->pixels.empty()) return white_texture_;
  auto it = textures_.find(image->id);
  if (it != textures_.end()) return it->second;
  // GL's first row is the bottom one.
  std::vector<uint8_t> flipped(image->pixels.size());
  // Four bytes per pixel. With a height of 4, row 0 of the copy comes from source row 3 and row 3
  // from source row 0.
  const size_t row = size_t(image->width) * 4;
  for (int y = 0; y < image->height; ++y)
    std::memcpy(&flipped[size_t(y) * row], &image->pixels[size_t(image->height - 1 - y) * row], row);
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, flipped.data());
  // An atlas stops its mip chain while a tile still spans several texels.
  if (image->max_level >= 0) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, image->max_level);
  // Comes after the level limit, because mipmap generation stops at the maximum level set on the
  // texture.
  glGenerateMipmap(GL_TEXTURE_2D);
  const GLint wrap = image->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  textures_.emplace(image->id, t);
  return t;
}

void Backend::ensureSceneTarget(Resolution size) {
  // A request of 8 with a limit of 4 gives 4; a request of 0 or less gives 1, which means no
  // multisampling.
  const int wanted = std::clamp(requested_samples_, 1, max_samples_);
  // A target that had to fall back below `wanted` is kept until the size or
  // the request changes: no retry every frame.
  if (scene_fbo_ && scene_alloc_ == size && wanted_samples_ == wanted) return;
  if (!scene_fbo_) {
    glGenFramebuffers(1, &scene_fbo_);
    glGenRenderbuffers(1, &scene_color_);
    glGenRenderbuffers(1, &scene_depth_);
  }
  // Recorded before the attempts, so a size that fails altogether is not tried again every frame
  // either.
  wanted_samples_ = wanted;
  scene_alloc_ = size;
  // Some drivers refuse a sample count they report (memory, format): halve
  // it until the target is complete, down to no multisampling.
  for (int samples = wanted; samples >= 1; samples /= 2) {
    // With 8 wanted, the tries are 8, 4, 2 and 1.
    if (allocateSceneTarget(size, samples)) {
      if (samples != wanted)
        Log::warning("renderer: " + std::to_string(wanted) + "x multisampling unavailable, using " +
                     (samples > 1 ? std::to_string(samples) + "x" : std::string("none")));
      alloc_samples_ = samples;
      return;
    }
  }
  // Reached when even the single-sampled try failed. A count of 1 makes presentTo skip the resolve
  // step.
  alloc_samples_ = 1;
  Log::error("renderer: the scene target is incomplete");
}

// Gives the colour and depth buffers storage with one common sample count, as a complete
// framebuffer requires. For more than one sample it also prepares the plain buffer that presentTo
// resolves into. Returns false on a GL error or an incomplete target, which makes the caller try
// fewer samples.
bool Backend::allocateSceneTarget(Resolution size, int samples) {
  // The count is bounded because glGetError may go on reporting errors when the context is lost.
  for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
  }  // older errors are not this allocation's
  glBindRenderbuffer(GL_RENDERBUFFER, scene_color_);
  // Zero asks for plain storage. A request of 1 may be rounded up by the driver to a multisampled
  // format.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_RGBA8, size.width,
                                   size.height);
  glBindRenderbuffer(GL_RENDERBUFFER, scene_depth_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_DEPTH_COMPONENT24,
                                   size.width, size.height);
  glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, scene_color_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scene_depth_);
  bool ok = glGetError() == GL_NO_ERROR &&
            glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (samples <= 1) {
    // No resolve step: free its memory.
    if (resolve_fbo_) {
      glDeleteFramebuffers(1, &resolve_fbo_);
      glDeleteRenderbuffers(1, &resolve_color_);
      resolve_fbo_ = resolve_color_ = 0;
    }
    return ok;
  }
  if (!ok) return false;
  if (!resolve_fbo_) {
    glGenFramebuffers(1, &resolve_fbo_);
    glGenRenderbuffers(1, &resolve_color_);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, resolve_color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width, size.height);
  glBindFramebuffer(GL_FRAMEBUFFER, resolve_fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolve_color_);
  return glGetError() == GL_NO_ERROR &&
         glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Does nothing while the size stays the same, so the texture and its settings carry over from
// frame to frame.
void Backend::ensureShadowTarget(int size) {
  if (shadow_fbo_ && shadow_size_ == size) return;
  if (!shadow_fbo_) {
    glGenFramebuffers(1, &shadow_fbo_);
    glGenTextures(1, &shadow_tex_);
  }
  glBindTexture(GL_TEXTURE_2D, shadow_tex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With comparison on, a lookup returns whether the reference depth is at most the stored one,
  // not the depth itself. Linear filtering then lets the driver blend the results of neighbouring
  // texels, which softens shadow edges.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex_, 0);
  const GLenum none = GL_NONE;
  // This target has depth alone. Without switching colour drawing and reading off, some desktop GL
  // versions call such a framebuffer incomplete.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    Log::error("renderer: the shadow target is incomplete");
  shadow_size_ = size;
}

// Comes before the frame's other passes, which use the size and target set here. A size of 0 is
// raised to 1 so the storage is never empty.
void Backend::beginFrame(Resolution scene_size) {
  ++frame_;
  scene_size_ = {std::max(1, scene_size.width), std::max(1, scene_size.height)};
  ensureSceneTarget(scene_size_);
  if (frame_ % 600 == 0) evictUnused();
}

void Backend::evictUnused() {
  // Meshes made by code (and dropped) would otherwise stay on the GPU.
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    // Checked every 600 frames: a mesh last drawn in frame 599 goes at frame 1200, while one last
    // drawn in frame 600 is exactly 600 old by then and stays until 1800.
    if (frame_ - it->second.last_used > 600) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
}

// Sets the viewport to the whole target, so a camera's setViewport has to come after it.
void Backend::bindScene() {
  glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo_);
  glViewport(0, 0, scene_size_.width, scene_size_.height);
}

// Takes x, y, width and height as fractions of the scene target, measured from the bottom left. On
// 1344 x 756, {0.5, 0, 0.5, 1} gives a rectangle of 672 x 756 starting at x = 672. The scissor
// gets the same rectangle for clear to use.
void Backend::setViewport(const Vec4& r) {
  const int x = int(r.x * scene_size_.width), y = int(r.y * scene_size_.height);
  const int w = std::max(1, int(r.z * scene_size_.width)), h = std::max(1, int(r.w * scene_size_.height));
  glViewport(x, y, w, h);
  glScissor(x, y, w, h);
}

// glClear obeys the write masks, so they are opened first; with depth writes left off, the old
// depth would stay. It ignores the viewport, so the scissor rectangle from setViewport must
// already be in place.
void Backend::clear(bool color, bool depth, const Vec4& rgba) {
  GLbitfield bits = 0;
  if (color) {
    glClearColor(rgba.x, rgba.y, rgba.z, rgba.w);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (depth) {
    glDepthMask(GL_TRUE);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (!bits) return;
  glEnable(GL_SCISSOR_TEST);  // only this camera's viewport
  glClear(bits);
  glDisable(GL_SCISSOR_TEST);
}

// Replaces the contents of the shared instance buffer with this view's instances. Batches of the
// view uploaded before can no longer be drawn from it.
void Backend::uploadInstances(const PreparedView& view) {
  const size_t bytes = view.instances.size() * sizeof(InstanceData);
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
  // Growth at least doubles the buffer: from 1000 bytes, a need of 1200 allocates 2000 and a need
  // of 5000 allocates 5000.
  if (bytes > instance_capacity_) {
    instance_capacity_ = std::max(bytes, instance_capacity_ * 2);
  }
  // Orphan, then fill: the driver need not wait for last frame's draws.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instance_capacity_), nullptr, GL_STREAM_DRAW);
  if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), view.instances.data());
}

// Selects a batch's instances by moving the attribute pointers, since GL 3.3 and GLES 3.0 have no
// draw call with a base instance. The pointers are stored in the bound vertex array, so the mesh's
// array must be bound first.
void Backend::bindInstanceAttributes(uint32_t first) {
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
  const size_t base = size_t(first) * sizeof(InstanceData);
  const GLsizei stride = sizeof(InstanceData);
  for (int i = 0; i < 7; ++i)
    glVertexAttribPointer(sh::kModel0 + i, 4, GL_FLOAT, GL_FALSE, stride, (void*)(base + size_t(i) * 16));
}

void Backend::drawBatch(const GpuMesh& g, const DrawBatch& b) {
  // The batch's submesh: a range of the mesh's index list, kept inside what
  // was uploaded.
  const uint32_t first = std::min<uint32_t>(b.first_index, uint32_t(g.index_count));
  // The start is clamped before the subtraction, so the unsigned result cannot wrap. In a mesh of
  // 300 indices, a range of 30 from 290 is cut to 10, and one starting at 400 becomes empty and is
  // skipped.
  const uint32_t count = std::min<uint32_t>(b.index_count, uint32_t(g.index_count) - first);
  if (count == 0) return;
  glDrawElementsInstanced(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT,
                          reinterpret_cast<const void*>(uintptr_t(first) * sizeof(uint32_t)),
                          GLsizei(b.count));
  ++draw_calls_;
}

// Draws the casters' depth as seen from the light. The map is cleared even without casters, or the
// shadows of an earlier frame would remain. It reuses the shared instance buffer, so it must not
// run between the opaque and transparent passes of a view. The shadow framebuffer and its viewport
// stay bound, so bindScene has to follow before scene drawing.
void Backend::renderShadowMap(const PreparedView& casters, const Mat4& light_vp, int size) {
  ensureShadowTarget(size);
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
  glViewport(0, 0, size, size);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);  // thin parts (rotor blades, signs) cast from both sides
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth away from the light, by a part that grows with the slope and a
  // constant part, so that lit surfaces do not shadow themselves through rounding.
  glPolygonOffset(1.5f, 2.0f);
  if (casters.instances.empty()) {
    glDisable(GL_POLYGON_OFFSET_FILL);
    return;
  }
  uploadInstances(casters);
  depth_program_.use();
  depth_program_.set("u_view_proj", light_vp);
  for (const DrawBatch& b : casters.batches) {
    GpuMesh* g = gpuMesh(*b.mesh);
    if (!g) continue;
    glBindVertexArray(g->vao);
    bindInstanceAttributes(b.first);
    drawBatch(*g, b);
  }
  glBindVertexArray(0);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// Expects `p` to be in use already, because glUniform4fv writes to the current program.
void Backend::setSceneUniforms(Program& p, const Mat4& vp, const Vec3& eye, const SceneLighting& l,
                               const Mat4& shadow_matrix, float shadow_strength) {
  p.set("u_view_proj", vp);
  p.set("u_shadow_matrix", shadow_matrix);
  p.set("u_shadow_strength", shadow_strength);
  // The width of one shadow texel in texture coordinates, 1/2048 for a map of 2048, or 0 while no
  // map exists.
  p.set("u_shadow_texel", Vec2(shadow_size_ > 0 ? 1.0f / float(shadow_size_) : 0.0f));
  p.set("u_sun_dir", l.sun_dir);
  p.set("u_sun_color", l.sun_color);
  p.set("u_ambient_sky", l.ambient_sky);
  p.set("u_ambient_ground", l.ambient_ground);
  p.set("u_camera_pos", eye);
  p.set("u_fog_color", l.fog_color);
  p.set("u_fog_zenith", l.zenith);
  p.set("u_fog_density", l.fog_density);
  p.set("u_window_glow", l.window_glow);
  p.set("u_lamp_scale", l.lamp_scale);
  p.set("u_point_count", l.point_count);
  // All 8 slots are sent whatever point_count says, so each array must hold 8 vectors.
  glUniform4fv(p.uniform("u_point_pos"), 8, &l.point_pos[0][0]);
  glUniform4fv(p.uniform("u_point_color"), 8, &l.point_color[0][0]);
  glUniform4fv(p.uniform("u_point_spot"), 8, &l.point_spot[0][0]);
  // The shadow map goes to unit 1. Unit 0 is made active again because gpuTexture and drawMeshes
  // bind to whichever unit is active.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadow_tex_ ? shadow_tex_ : 0);
  glActiveTexture(GL_TEXTURE0);
}

// Draws either the opaque or the transparent batches of a view. The opaque pass must come first,
// even for a view with no opaque batches: it uploads the instances before the early return, and
// the transparent pass draws from that upload.
void Backend::drawMeshes(const PreparedView& view, const Mat4& vp, const Vec3& eye,
                         const SceneLighting& l, const Mat4& shadow_matrix, float shadow_strength,
                         bool transparent_pass) {
  if (!transparent_pass) uploadInstances(view);
  bool any = false;
  for (const DrawBatch& b : view.batches) any |= b.transparent == transparent_pass;
  if (!any) return;
  mesh_program_.use();
  setSceneUniforms(mesh_program_, vp, eye, l, shadow_matrix, shadow_strength);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Our views mirror z (see Camera::view), so outward faces arrive clockwise.
  glFrontFace(GL_CW);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  if (transparent_pass) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent surfaces are tested against depth but do not write it, so one cannot hide
    // another drawn after it. Batches are drawn in the order the view lists them.
    glDepthMask(GL_FALSE);
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
  // Not a name in use, so the first batch binds its texture whatever an earlier pass left on the
  // unit. After that, neighbouring batches with the same texture share one bind.
  GLuint bound_texture = UINT32_MAX;
  for (const DrawBatch& b : view.batches) {
    if (b.transparent != transparent_pass) continue;
    GpuMesh* g = gpuMesh(*b.mesh);
    if (!g) continue;
    const GLuint tex = gpuTexture(b.texture);
    if (tex != bound_texture) {
      glBindTexture(GL_TEXTURE_2D, tex);
      bound_texture = tex;
    }
    glBindVertexArray(g->vao);
    bindInstanceAttributes(b.first);
    drawBatch(*g, b);
  }
  glBindVertexArray(0);
  // Depth writes go back on for the passes that follow, such as drawLines, which does not set the
  // mask itself.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void Backend::drawSky(const Mat4& view_proj, const SceneLighting& l) {
  sky_program_.use();
  Program& p = sky_program_;
  p.set("u_inv_view_proj", glm::inverse(view_proj));
  p.set("u_zenith", l.zenith);
  p.set("u_horizon", l.horizon);
  p.set("u_ground", l.ground);
  p.set("u_sun_dir", l.sun_dir);
  p.set("u_sun_color", l.sun_disc);
  p.set("u_sun_size", l.sun_size);
  p.set("u_stars", l.stars);
  // Drawn after opaque geometry at the far plane: only uncovered pixels pay.
  glEnable(GL_DEPTH_TEST);
  // LEQUAL and not LESS: a sky at the far plane has to pass against the default cleared depth,
  // which equals its own.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glBindVertexArray(empty_vao_);
  // One triangle without vertex data; the vertex shader has to place its corners from the vertex
  // index.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++draw_calls_;
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
}

// Draws the whole span in one instanced call, in the order given. Sprites are hidden by nearer
// geometry but write no depth, so they do not cut into each other.
void Backend::drawSprites(std::span<const SpriteInstance> sprites, bool additive, const Mat4& vp,
                          const Vec3& eye, const Vec3& right, const Vec3& up,
                          const SceneLighting& l) {
  if (sprites.empty()) return;
  // sprite_vao_ already refers to this buffer, so new contents are enough and no pointers need
  // setting.
  glBindBuffer(GL_ARRAY_BUFFER, sprite_vbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sprites.size_bytes()), sprites.data(), GL_STREAM_DRAW);
  sprite_program_.use();
  Program& p = sprite_program_;
  p.set("u_view_proj", vp);
  p.set("u_cam_right", right);
  p.set("u_cam_up", up);
  p.set("u_cam_pos", eye);
  p.set("u_additive", additive ? 1.0f : 0.0f);
  // Smoke is lit like a surface facing up and half towards the sun.
  p.set("u_sprite_light", l.ambient_sky * 1.2f + l.sun_color * 0.5f);
  p.set("u_fog_color", l.fog_color);
  p.set("u_fog_density", l.fog_density);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Additive sprites sum up with no weight from alpha in the blend, so their order hardly matters.
  // The others cover what lies behind by alpha, so the result depends on the caller's order.
  if (additive) {
    glBlendFunc(GL_ONE, GL_ONE);
  } else {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  glBindVertexArray(sprite_vao_);
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(sprites.size()));
  ++draw_calls_;
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

// Draws vertex pairs as separate segments. Fewer than two vertices make no line.
void Backend::drawLines(std::span<const LineVertex> lines, const Mat4& vp) {
  if (lines.size() < 2) return;
  glBindBuffer(GL_ARRAY_BUFFER, line_vbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(lines.size_bytes()), lines.data(), GL_STREAM_DRAW);
  line_program_.use();
  line_program_.set("u_view_proj", vp);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glBindVertexArray(line_vao_);
  // Clearing the lowest bit drops an unpaired last vertex: 7 vertices draw 3 lines from 6.
  glDrawArrays(GL_LINES, 0, GLsizei(lines.size() & ~size_t(1)));
  ++draw_calls_;
  glBindVertexArray(0);
}

// Copies the scene to the window in up to two blits: first a resolve at the scene's own size, then
// a copy that may scale. `framebuffer` is left bound, so later drawing lands on top of the
// picture.
void Backend::presentTo(GLuint framebuffer, Resolution window) {
  // Blits obey the scissor test, and code after the renderer may have left
  // it on (see renderer.h): a scissored blit fills only part of the window.
  glDisable(GL_SCISSOR_TEST);
  GLuint source = scene_fbo_;
  if (alloc_samples_ > 1 && resolve_fbo_) {
    // Resolve: average the samples of each pixel, same size and format (a
    // multisampled read can neither scale nor convert formats).
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_fbo_);
    glBlitFramebuffer(0, 0, scene_size_.width, scene_size_.height, 0, 0, scene_size_.width,
                      scene_size_.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // glInvalidateFramebuffer is core in GLES 3.0 but on desktop only from GL 4.3, hence the
    // dialect test. It has to follow the resolve, as the contents of the multisampled buffers are
    // undefined afterwards.
    if (dialect_ == GlslDialect::Es300) {
      // Tiled GPUs need not write the samples back to memory.
      const GLenum attachments[2] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
      glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo_);
      glInvalidateFramebuffer(GL_FRAMEBUFFER, 2, attachments);
    }
    source = resolve_fbo_;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  // Equal sizes copy pixel for pixel; otherwise linear filtering smooths the scaling.
  const bool same = scene_size_ == window;
  glBlitFramebuffer(0, 0, scene_size_.width, scene_size_.height, 0, 0, window.width, window.height,
                    GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

// Puts back plain GL state, so code drawing over the picture need not know which pass ran last.
void Backend::resetStateForOverlay(GLuint framebuffer, Resolution window) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, window.width, window.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glUseProgram(0);
  glBindVertexArray(0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Reads a framebuffer as RGBA bytes with the top row first, while GL delivers the bottom row
// first. `rgba` is changed only on success; an empty size or a GL error returns false.
bool Backend::readPixels(GLuint framebuffer, Resolution size, std::vector<uint8_t>& rgba) {
  if (size.width <= 0 || size.height <= 0) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The cast on the first factor makes the whole product size_t arithmetic, not int.
  std::vector<uint8_t> raw(size_t(size.width) * size.height * 4);
  glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  if (glGetError() != GL_NO_ERROR) return false;
  rgba.resize(raw.size());
  const size_t row = size_t(size.width) * 4;
  for (int y = 0; y < size.height; ++y)
    std::memcpy(&rgba[size_t(y) * row], &raw[size_t(size.height - 1 - y) * row], row);
  return true;
}

// Keeps a copy of the window's picture for readWindowCopy. A window's back buffer may be undefined
// once it has been swapped, while this copy stays until the next call.
void Backend::copyWindow(GLuint framebuffer, Resolution size) {
  if (size.width <= 0 || size.height <= 0) return;
  if (!copy_fbo_) {
    glGenFramebuffers(1, &copy_fbo_);
    glGenRenderbuffers(1, &copy_color_);
  }
  // Storage is made anew only when the size changes; otherwise the blit overwrites the previous
  // picture.
  if (copy_size_ != size) {
    glBindRenderbuffer(GL_RENDERBUFFER, copy_color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width, size.height);
    glBindFramebuffer(GL_FRAMEBUFFER, copy_fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, copy_color_);
    copy_size_ = size;
  }
  // Systems drawing after the renderer leave the GL state as they like; a
  // scissor test left on would copy only part of the finished frame.
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copy_fbo_);
  glBlitFramebuffer(0, 0, size.width, size.height, 0, 0, size.width, size.height, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

// Returns false until copyWindow has run with a non-empty size. `size` receives the dimensions of
// the copy, which can differ from those of a window resized since.
bool Backend::readWindowCopy(std::vector<uint8_t>& rgba, Resolution& size) {
  if (!copy_fbo_) return false;
  size = copy_size_;
  return readPixels(copy_fbo_, copy_size_, rgba);
}

}  // namespace engine::gl
