/*
 * Makes a GL context current on the calling thread, with a colour-only framebuffer object bound as
 * the target for drawing and reading. The setup runs in stages, and the first that fails returns
 * null with a reason, while the destructor undoes the stages that were reached. A test then
 * clears, draws and reads back, in that order. Clearing and reading act on whatever framebuffer is
 * bound at that moment, so drawing code has to leave this one bound.
 */
#pragma once
// An offscreen GL context for drawing tests: Mesa's surfaceless EGL platform
// (no window, no X server), desktop GL 3.3 core or GLES 3.0, drawing into a
// framebuffer object whose pixels the test reads back.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <stb_image_write.h>

namespace uitest {

class OffscreenGl {
 public:
  enum class Api { Core33, Es30 };

  // Null with `why` set when this machine cannot make such a context.
  static std::unique_ptr<OffscreenGl> create(Api api, int width, int height, std::string& why) {
    auto gl = std::unique_ptr<OffscreenGl>(new OffscreenGl());
    gl->width_ = width;
    gl->height_ = height;
    // Asking with EGL_NO_DISPLAY queries the client extensions, which can be done before there is
    // a display.
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
      gl->display_ = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // The comma expression stores the reason first, then returns nullptr as an empty pointer.
    if (gl->display_ == EGL_NO_DISPLAY) return why = "no surfaceless EGL display", nullptr;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(gl->display_, &major, &minor)) return why = "eglInitialize failed", nullptr;
    const bool es = api == Api::Es30;
    eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API);
    const EGLint config_attrs[] = {EGL_RENDERABLE_TYPE, es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT,
                                   EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    eglChooseConfig(gl->display_, config_attrs, &config, 1, &count);
    std::vector<EGLint> ctx_attrs = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, es ? 0 : 3};
    // The profile mask is a desktop GL attribute, so the GLES list goes without it.
    if (!es) ctx_attrs.insert(ctx_attrs.end(), {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT});
    ctx_attrs.push_back(EGL_NONE);
    // With no matching config, count is 0 and the context is made without one, which relies on
    // EGL_KHR_no_config_context. Pixels go to a framebuffer object, so no EGL surface has to match
    // a config.
    gl->context_ = eglCreateContext(gl->display_, count ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT,
                                    ctx_attrs.data());
    if (gl->context_ == EGL_NO_CONTEXT) return why = "no GL context of that kind", nullptr;
    if (!eglMakeCurrent(gl->display_, EGL_NO_SURFACE, EGL_NO_SURFACE, gl->context_))
      return why = "eglMakeCurrent failed", nullptr;
    glGenFramebuffers(1, &gl->fbo_);
    glGenRenderbuffers(1, &gl->color_);
    glBindRenderbuffer(GL_RENDERBUFFER, gl->color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, gl->fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gl->color_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      return why = "framebuffer incomplete", nullptr;
    glViewport(0, 0, width, height);
    return gl;
  }

  // The GL names are deleted while the context is still bound, then it is unbound and destroyed,
  // and the display goes last. This context must be the current one when the destructor runs.
  ~OffscreenGl() {
    if (display_ == EGL_NO_DISPLAY) return;
    if (context_ != EGL_NO_CONTEXT) {
      if (fbo_) glDeleteFramebuffers(1, &fbo_);
      if (color_) glDeleteRenderbuffers(1, &color_);
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(display_, context_);
    }
    eglTerminate(display_);
  }

  void clear(float r, float g, float b) {
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  // RGBA of the whole framebuffer, rows from the top of the screen down.
  std::vector<uint8_t> read() const {
    std::vector<uint8_t> bottom_up(size_t(width_) * height_ * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    std::vector<uint8_t> top_down(bottom_up.size());
    const size_t row = size_t(width_) * 4;
    // GL returns the bottom row first, so the rows are swapped end for end: at height 378, output
    // row 0 comes from row 377.
    for (int y = 0; y < height_; ++y)
      std::copy_n(&bottom_up[size_t(height_ - 1 - y) * row], row, &top_down[size_t(y) * row]);
    return top_down;
  }

  // For looking at a test's frame: set STREETHEAT_UI_DUMP to a folder.
  void dumpIfAsked(const std::string& name) const {
    const char* dir = std::getenv("STREETHEAT_UI_DUMP");
    if (!dir) return;
    const auto px = read();
    // The last argument is the row stride in bytes, matching the tightly packed rows from read().
    stbi_write_png((std::string(dir) + "/" + name + ".png").c_str(), width_, height_, 4, px.data(),
                   width_ * 4);
  }

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  OffscreenGl() = default;
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  GLuint fbo_ = 0, color_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace uitest
