/*
 * Builds one GL program from two shader bodies. The bodies are checked against the registry, then
 * each gets its dialect header from shaderSource and is compiled, and the two are linked. A failed
 * build leaves id_ at 0 and no GL object behind. Uniform locations are cached by name until
 * destroy or forget clears them.
 */
#include "engine/render/gl/program.h"

#include "engine/render/gl/shader_registry.h"

#include <vector>

namespace engine::gl {
namespace {

GLuint compile(GLenum stage, const std::string& source, std::string* log) {
  GLuint s = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // At least one zeroed byte, so an empty log still reads as a valid string.
    std::vector<char> buf(size_t(std::max(len, 1)));
    glGetShaderInfoLog(s, len, nullptr, buf.data());
    if (log) *log = buf.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

bool Program::build(std::string_view name, std::string_view vs_body, std::string_view fs_body,
                    GlslDialect dialect, std::string* error) {
  // Dropping the old program also clears locations_, whose values need not fit the new one.
  destroy();
  if (!shaderProgramRegistered(name, vs_body, fs_body)) {
    // Only registered programs are compiled offline for both GLSL dialects.
    if (error)
      *error = std::string(name) + ": not registered with these bodies; add ENGINE_SHADER_PROGRAM(\"" +
               std::string(name) + "\", vertex, fragment) beside the sources (shader_registry.h)";
    return false;
  }
  std::string log;
  GLuint vs = compile(GL_VERTEX_SHADER, shaderSource(vs_body, dialect), &log);
  if (!vs) {
    if (error) *error = std::string(name) + " vertex shader: " + log;
    return false;
  }
  GLuint fs = compile(GL_FRAGMENT_SHADER, shaderSource(fs_body, dialect), &log);
  if (!fs) {
    glDeleteShader(vs);
    if (error) *error = std::string(name) + " fragment shader: " + log;
    return false;
  }
  id_ = glCreateProgram();
  glAttachShader(id_, vs);
  glAttachShader(id_, fs);
  glLinkProgram(id_);
  // Attached shaders are only flagged for deletion here; GL frees them together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(id_, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> buf(size_t(std::max(len, 1)));
    glGetProgramInfoLog(id_, len, nullptr, buf.data());
    if (error) *error = std::string(name) + " link: " + buf.data();
    glDeleteProgram(id_);
    id_ = 0;
    return false;
  }
  return true;
}

GLint Program::uniform(const char* name) {
  auto it = locations_.find(name);
  if (it != locations_.end()) return it->second;
  const GLint loc = glGetUniformLocation(id_, name);
  // A name the program lacks is cached as -1, which the glUniform calls silently ignore.
  locations_.emplace(name, loc);
  return loc;
}

void Program::destroy() {
  if (id_) glDeleteProgram(id_);
  forget();
}

}  // namespace engine::gl
