/*
 * Draws the interface's quads with one shader program, one vertex buffer and one index buffer,
 * with a draw call for each batch that has indices. A frame enters through draw(), which saves the
 * GL state, makes the GL objects if there are none yet, brings the atlas texture up to date,
 * streams the geometry and then walks the batches in list order. Texture unit 0 carries the
 * batch's picture or a white texel, and unit 1 carries the glyph atlas for the whole pass. After
 * release() the next draw() starts again from nothing.
 */
#include "engine/ui/gl_renderer.h"

#include <cstddef>
#include <string>

#include "engine/render/gl/gl.h"
#include "engine/render/gl/shader_registry.h"

#include "engine/core/log.h"

namespace engine::ui {
namespace {

// Positions arrive in window pixels with y down and leave in clip space with y up. On an 800 by
// 600 screen (0, 0) becomes (-1, 1), (400, 150) becomes (0, 0.5) and (800, 600) becomes (1, -1).
// The other attributes pass through unchanged.
const char* kVertexShader = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec2 a_local;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 a_shape;
layout(location = 5) in vec4 a_fill;
layout(location = 6) in vec2 a_kind;
uniform vec2 u_screen;
out vec2 v_uv;
out vec2 v_local;
out vec4 v_color;
out vec4 v_shape;
out vec4 v_fill;
out vec2 v_kind;
void main() {
  v_uv = a_uv;
  v_local = a_local;
  v_color = a_color;
  v_shape = a_shape;
  v_fill = a_fill;
  v_kind = a_kind;
  gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

// Coverage is computed in pixels: the rounded box's signed distance, a
// frame as the band inside the edge, fills as a cut against the fill edge
// (horizontal, vertical, or an angle swept from the origin side).
const char* kFragmentShader = R"(
uniform sampler2D u_picture;
uniform sampler2D u_atlas;
in vec2 v_uv;
in vec2 v_local;
in vec4 v_color;
in vec4 v_shape;
in vec4 v_fill;
in vec2 v_kind;
out vec4 o_color;

const float kTau = 6.28318530718;

float roundedBox(vec2 p, vec2 half_size, float r) {
  vec2 q = abs(p) - half_size + vec2(r);
  return length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
}

float fillCoverage(vec2 p, vec2 half_size, vec4 fill) {
  int method = int(fill.x + 0.5);
  if (method == 0) return 1.0;
  float amount = clamp(fill.y, 0.0, 1.0);
  if (amount <= 0.0) return 0.0;
  if (amount >= 1.0) return 1.0;
  int origin = int(fill.z + 0.5);
  vec2 size = 2.0 * half_size;
  vec2 q = p + half_size;  // 0..size from the bottom-left
  if (method == 1) {
    float x = origin == 1 ? size.x - q.x : q.x;
    return clamp(amount * size.x - x + 0.5, 0.0, 1.0);
  }
  if (method == 2) {
    float y = origin == 1 ? size.y - q.y : q.y;
    return clamp(amount * size.y - y + 0.5, 0.0, 1.0);
  }
  // Radial: the angle from the origin side's direction, clockwise or not.
  vec2 d = p;
  if (origin == 1) d = vec2(-d.y, d.x);
  else if (origin == 2) d = -d;
  else if (origin == 3) d = vec2(d.y, -d.x);
  if (fill.w < 0.5) d.x = -d.x;
  float t = atan(d.x, d.y) / kTau;
  if (t < 0.0) t += 1.0;
  float arc = (amount - t) * kTau * length(p);  // pixels to the fill edge
  return clamp(arc + 0.5, 0.0, 1.0);
}

void main() {
  int kind = int(v_kind.x + 0.5);
  vec4 color = v_color;
  float alpha;
  if (kind == 2) {
    float d = texture(u_atlas, v_uv).r;
    float w = max(fwidth(d) * 0.7, 1e-4);
    float edge = 0.5 - v_kind.y;
    alpha = smoothstep(edge - w, edge + w, d);
  } else {
    float dist = roundedBox(v_local, v_shape.xy, v_shape.z);
    alpha = clamp(0.5 - dist, 0.0, 1.0);
    if (v_shape.w > 0.0) alpha *= clamp(0.5 + dist + v_shape.w, 0.0, 1.0);
    if (kind == 1) color *= texture(u_picture, v_uv);
  }
  alpha *= fillCoverage(v_local, v_shape.xy, v_fill);
  o_color = vec4(color.rgb, color.a * alpha);
}
)";

// The GL state the interface pass changes, put back afterwards.
struct SavedState {
  // Signed because glGetIntegerv writes GLint; the destructor casts the names and enums back.
  GLint program, vao, array_buffer, active_texture, texture0, texture1;
  GLint viewport[4];
  GLboolean blend, depth_test, cull_face, scissor_test, depth_mask;
  GLboolean color_mask[4];
  GLint blend_src_rgb, blend_dst_rgb, blend_src_alpha, blend_dst_alpha;

  // The element array buffer is not queried: its binding belongs to the vertex array object and
  // comes back when that is bound again.
  SavedState() {
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array_buffer);
    // Read before the switches below, which would overwrite the caller's active unit. Texture
    // bindings are kept per unit, so each unit must be made active to ask for its own.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active_texture);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture0);
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture1);
    glGetIntegerv(GL_VIEWPORT, viewport);
    blend = glIsEnabled(GL_BLEND);
    depth_test = glIsEnabled(GL_DEPTH_TEST);
    cull_face = glIsEnabled(GL_CULL_FACE);
    scissor_test = glIsEnabled(GL_SCISSOR_TEST);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
    glGetBooleanv(GL_COLOR_WRITEMASK, color_mask);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blend_src_rgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &blend_dst_rgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend_src_alpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blend_dst_alpha);
  }
  // Runs on each way out of draw() once the state was saved, a failed init() included.
  ~SavedState() {
    glUseProgram(GLuint(program));
    glBindVertexArray(GLuint(vao));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(array_buffer));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, GLuint(texture0));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, GLuint(texture1));
    // Comes after both texture binds, as they have to switch units themselves.
    glActiveTexture(GLenum(active_texture));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
    set(GL_BLEND, blend);
    set(GL_DEPTH_TEST, depth_test);
    set(GL_CULL_FACE, cull_face);
    set(GL_SCISSOR_TEST, scissor_test);
    glDepthMask(depth_mask);
    glColorMask(color_mask[0], color_mask[1], color_mask[2], color_mask[3]);
    glBlendFuncSeparate(GLenum(blend_src_rgb), GLenum(blend_dst_rgb), GLenum(blend_src_alpha),
                        GLenum(blend_dst_alpha));
  }
};

// Acts on the texture bound to the active unit. GL's default minifying filter wants mipmaps, so a
// texture with a single level would be incomplete without this call. Clamping keeps filtering at
// one edge from mixing in texels of the opposite edge.
void setSampling(GLint filter) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Takes the same name and sources as the build() call in init(); keep the two alike.
ENGINE_SHADER_PROGRAM("Interface", kVertexShader, kFragmentShader);

}  // namespace

// Buffer and texture names are plain integers here, so dropping them frees nothing in GL. To free
// them, call release(false) earlier, while their context is current.
GlRenderer::~GlRenderer() = default;

bool GlRenderer::contextCurrent() {
  // Without a current context glGetString answers null (and libepoxy reports
  // version 0) rather than failing, which makes it a safe probe.
  return glGetString(GL_VERSION) != nullptr;
}

// Needs a current context and changes bindings freely, relying on the SavedState in draw() to put
// them back. When the program does not build it returns before any buffer or texture is made.
bool GlRenderer::init() {
  // The renderer's one shader layer injects the #version line and the ES
  // precision block for the current context.
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  std::string error;
  if (!program_.build("Interface", kVertexShader, kFragmentShader,
                      gl::dialectFromVersionString(version ? version : ""), &error)) {
    Log::error("Interface renderer: " + error);
    return false;
  }
  // A uniform is set on the program in use, so this comes first. The two sampler values are
  // texture unit numbers; they stay with the program, so draw() does not repeat them.
  program_.use();
  program_.set("u_picture", 0);
  program_.set("u_atlas", 1);

  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Bound while vao_ is bound, so the vertex array remembers it and draw() gets the index buffer
  // back with vao_ alone. The GL_ARRAY_BUFFER binding is not remembered that way, which is why
  // draw() binds vbo_ again before filling it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  const GLsizei stride = sizeof(Vertex);
  auto attr = [&](GLuint loc, GLint n, GLenum type, GLboolean norm, size_t offset) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, n, type, norm, stride, reinterpret_cast<const void*>(offset));
  };
  // Locations and component counts must agree with the layout lines of kVertexShader, and the
  // offsets with Vertex.
  attr(0, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, x));
  attr(1, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, u));
  attr(2, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, lx));
  // Normalized: a byte of 255 reaches the shader as 1.0 and 128 as about 0.502.
  attr(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(Vertex, rgba));
  attr(4, 4, GL_FLOAT, GL_FALSE, offsetof(Vertex, shape));
  attr(5, 4, GL_FLOAT, GL_FALSE, offsetof(Vertex, fill));
  attr(6, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, kind));
  glBindVertexArray(0);

  // Stands in for a missing picture: multiplying by white leaves the vertex color as it is, and
  // unit 0 always has a complete texture.
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_texture_);
  glBindTexture(GL_TEXTURE_2D, white_texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  setSampling(GL_NEAREST);
  glGenTextures(1, &atlas_texture_);
  // No atlas has size 0, so the first uploadAtlas() takes the branch that allocates storage. The
  // zero byte counts do the same for both buffers in draw().
  atlas_size_ = 0;
  vbo_bytes_ = ibo_bytes_ = 0;
  return true;
}

// Sends the whole atlas when its size or generation differs from what the texture holds, else just
// the changed rows. With rows 40 to 72 dirty in a 1024 atlas, it writes 32 rows at y 40, reading
// from byte 40 * 1024 = 40960.
void GlRenderer::uploadAtlas(GlyphAtlas& atlas) {
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, atlas_texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (atlas_size_ != atlas.size() || atlas_generation_ != atlas.generation()) {
    atlas_size_ = atlas.size();
    atlas_generation_ = atlas.generation();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas_size_, atlas_size_, 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas.pixels().data());
    setSampling(GL_LINEAR);
    // The whole image included any dirty rows, so they must not be sent again next frame.
    atlas.markUploaded();
  } else if (atlas.dirtyEnd() > atlas.dirtyFirst()) {
    const int first = atlas.dirtyFirst();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, atlas_size_, atlas.dirtyEnd() - first, GL_RED,
                    GL_UNSIGNED_BYTE, atlas.pixels().data() + size_t(first) * size_t(atlas_size_));
    atlas.markUploaded();
  }
}

// Keeps one texture per picture name and refills it when the version differs. A refill binds the
// texture to the active unit but a cache hit binds nothing, so the caller binds the result itself.
// Call it with unit 0 active, or a refill would displace the atlas on unit 1.
unsigned GlRenderer::pictureTexture(const Picture& picture) {
  auto it = pictures_.find(picture.name);
  if (it != pictures_.end() && it->second.version == picture.version) return it->second.texture;
  // A new name gets an entry with texture 0; a known one keeps its texture and only the image is
  // replaced.
  PictureTexture& t = pictures_[picture.name];
  if (!t.texture) glGenTextures(1, &t.texture);
  t.version = picture.version;
  glBindTexture(GL_TEXTURE_2D, t.texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, picture.rgba.data());
  // Needs level 0 filled first, as the smaller levels are computed from it.
  glGenerateMipmap(GL_TEXTURE_2D);
  setSampling(GL_LINEAR);
  // Replaces the plain linear filter setSampling() has just set, so shrunken pictures use the
  // mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  return t.texture;
}

bool GlRenderer::draw(const DrawList& list, GlyphAtlas& atlas, Vec2 screen) {
  stats_ = {};
  // After a failed init() each call stops here, so the error is not logged every frame; release()
  // allows another try.
  if (failed_) return false;
  // An empty list or screen counts as success and touches no GL state. It also keeps the vertex
  // shader from dividing by zero.
  if (list.quadCount() == 0 || screen.x <= 0 || screen.y <= 0) return true;
  // Must precede release() and init() below, so that their bindings are undone too.
  SavedState saved;
  // A context made anew (Android gives a fresh one after the app was in the
  // background) no longer knows our objects: forget them and make them again.
  if (ready_ && !glIsProgram(program_.id())) release(true);
  if (!ready_) {
    ready_ = init();
    if (!ready_) {
      failed_ = true;
      return false;
    }
  }
  program_.use();
  program_.set("u_screen", screen);
  glViewport(0, 0, GLsizei(screen.x), GLsizei(screen.y));
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_FALSE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: alpha 0.5 over 1 gives 0.5 +
  // 1 * 0.5 = 1, where the color factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  // Leaves the atlas bound on unit 1; the batch loop switches only unit 0.
  uploadAtlas(atlas);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const size_t vbytes = list.vertices().size() * sizeof(Vertex);
  const size_t ibytes = list.indices().size() * sizeof(uint32_t);
  // Streamed each frame: a fresh store when it must grow, else overwritten.
  if (vbytes > vbo_bytes_) {
    // Twice the need, so slow growth does not reallocate every frame: 10000 bytes make a 20000
    // byte store, which lasts until a frame needs more.
    vbo_bytes_ = vbytes * 2;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vbo_bytes_), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vbytes), list.vertices().data());
  if (ibytes > ibo_bytes_) {
    ibo_bytes_ = ibytes * 2;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ibo_bytes_), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ibytes), list.indices().data());

  // With the depth test off, order alone decides what is on top.
  for (const DrawBatch& b : list.batches()) {
    if (b.index_count == 0) continue;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, b.picture ? pictureTexture(*b.picture) : white_texture_);
    // With an index buffer bound the last argument is a byte offset: first_index 6 starts at byte
    // 24.
    glDrawElements(GL_TRIANGLES, GLsizei(b.index_count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(size_t(b.first_index) * sizeof(uint32_t)));
    ++stats_.draw_calls;
  }
  glBindVertexArray(0);
  stats_.quads = int(list.quadCount());
  return true;
}

void GlRenderer::release(bool context_lost) {
  // After a lost context the old names mean nothing, or may belong to new objects, so they are not
  // deleted. With ready_ false there are no buffers or textures to delete.
  if (!context_lost && ready_) {
    program_.destroy();
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteTextures(1, &atlas_texture_);
    glDeleteTextures(1, &white_texture_);
    for (auto& [name, t] : pictures_) glDeleteTextures(1, &t.texture);
  }
  pictures_.clear();
  program_.forget();
  vao_ = vbo_ = ibo_ = atlas_texture_ = white_texture_ = 0;
  atlas_size_ = 0;
  // Atlas generations start at 1, so 0 never matches and the next upload is a whole one.
  atlas_generation_ = 0;
  vbo_bytes_ = ibo_bytes_ = 0;
  ready_ = false;
  failed_ = false;
}

}  // namespace engine::ui
