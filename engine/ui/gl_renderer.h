#pragma once
// Draws a DrawList with OpenGL 3.3 core or OpenGL ES 3.0, through the
// renderer's GL layer (its header and its shader programs). It draws
// into the framebuffer bound when called, over what is there, and puts back
// the GL state it touched, so it can follow the 3D renderer in a frame.
#include <cstdint>
#include <map>
#include <string>

#include "engine/render/gl/program.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/glyph_atlas.h"

namespace engine::ui {

class GlRenderer {
 public:
  struct Stats {
    int draw_calls = 0;
    int quads = 0;
  };

  GlRenderer() = default;
  ~GlRenderer();  // makes no GL call: the context may already be gone
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // True when some GL context is current on this thread.
  static bool contextCurrent();

  // Draws `list` for a window of `screen` pixels. False when the GL objects
  // could not be made (the reason is logged once).
  bool draw(const DrawList& list, GlyphAtlas& atlas, Vec2 screen);
  // Deletes the GL objects (with the context that made them current), or,
  // after a lost context, only forgets them; they are made again on demand.
  void release(bool context_lost);
  const Stats& stats() const { return stats_; }

 private:
  bool init();
  void uploadAtlas(GlyphAtlas& atlas);
  unsigned pictureTexture(const Picture& picture);

  bool ready_ = false;
  bool failed_ = false;
  gl::Program program_;
  unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
  unsigned atlas_texture_ = 0, white_texture_ = 0;
  int atlas_size_ = 0;
  uint64_t atlas_generation_ = 0;
  size_t vbo_bytes_ = 0, ibo_bytes_ = 0;
  struct PictureTexture {
    unsigned texture = 0;
    uint64_t version = 0;
  };
  std::map<std::string, PictureTexture, std::less<>> pictures_;
  Stats stats_;
};

}  // namespace engine::ui
