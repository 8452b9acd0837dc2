#pragma once
// A linked GL program with its uniform locations looked up once.
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/math.h"
#include "engine/render/gl/gl.h"
#include "engine/render/gl/shader_source.h"

namespace engine::gl {

class Program {
 public:
  // Compiles and links; false with `error` set (stage, log) on failure.
  bool build(std::string_view name, std::string_view vertex_body, std::string_view fragment_body,
             GlslDialect dialect, std::string* error);
  void use() const { glUseProgram(id_); }
  GLint uniform(const char* name);
  GLuint id() const { return id_; }
  bool valid() const { return id_ != 0; }
  // Forgets the GL name without deleting it (the context that owned it is gone).
  void forget() {
    id_ = 0;
    locations_.clear();
  }
  void destroy();

  void set(const char* name, int v) { glUniform1i(uniform(name), v); }
  void set(const char* name, float v) { glUniform1f(uniform(name), v); }
  void set(const char* name, const Vec2& v) { glUniform2f(uniform(name), v.x, v.y); }
  void set(const char* name, const Vec3& v) { glUniform3f(uniform(name), v.x, v.y, v.z); }
  void set(const char* name, const Vec4& v) { glUniform4f(uniform(name), v.x, v.y, v.z, v.w); }
  void set(const char* name, const Mat4& m) { glUniformMatrix4fv(uniform(name), 1, GL_FALSE, &m[0][0]); }

 private:
  GLuint id_ = 0;
  std::unordered_map<std::string, GLint> locations_;
};

}  // namespace engine::gl
