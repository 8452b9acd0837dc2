#include "engine/render/gl/shader_source.h"

#include "engine/core/log.h"

namespace engine::gl {

GlslDialect dialectFromVersionString(std::string_view gl_version) {
  return gl_version.find("OpenGL ES") != std::string_view::npos ? GlslDialect::Es300
                                                                : GlslDialect::Core330;
}

std::string shaderSource(std::string_view body, GlslDialect dialect) {
  // A stray #version in a body would make the driver reject the whole stage
  // (it must be the first line), so drop it and say where the fix goes.
  std::string cleaned;
  cleaned.reserve(body.size());
  size_t pos = 0;
  while (pos < body.size()) {
    size_t end = body.find('\n', pos);
    if (end == std::string_view::npos) end = body.size();
    std::string_view line = body.substr(pos, end - pos);
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && line.substr(first).starts_with("#version")) {
      Log::error("shader body carries its own #version line; remove it (the renderer injects it)");
    } else {
      cleaned.append(line);
      cleaned.push_back('\n');
    }
    pos = end + 1;
  }
  std::string out;
  if (dialect == GlslDialect::Es300) {
    // Precision: GLSL ES 3.00 guarantees highp in both stages, and the city
    // needs it: world positions run to kilometres, where mediump (half
    // floats, 11-bit mantissa) steps by half a metre or more. The fragment
    // stage has no default for float, nor for most sampler types, so every
    // sampler type of ES 3.00 gets one; highp samplers keep float textures
    // (depth, bone matrices) exact. Desktop GL ignores precision, so the
    // block is ES only.
    out =
        "#version 300 es\n"
        "#define GLES 1\n"
        "precision highp float;\n"
        "precision highp int;\n"
        "precision highp sampler2D;\n"
        "precision highp sampler3D;\n"
        "precision highp samplerCube;\n"
        "precision highp sampler2DArray;\n"
        "precision highp sampler2DShadow;\n"
        "precision highp samplerCubeShadow;\n"
        "precision highp sampler2DArrayShadow;\n"
        "precision highp isampler2D;\n"
        "precision highp isampler3D;\n"
        "precision highp isamplerCube;\n"
        "precision highp isampler2DArray;\n"
        "precision highp usampler2D;\n"
        "precision highp usampler3D;\n"
        "precision highp usamplerCube;\n"
        "precision highp usampler2DArray;\n";
  } else {
    out = "#version 330 core\n";
  }
  out += cleaned;
  return out;
}

}  // namespace engine::gl
