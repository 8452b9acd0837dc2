#pragma once
// Shader sources are written once, in the common subset of GLSL 3.30 core and
// GLSL ES 3.00 (layout locations on vertex inputs and fragment outputs, no
// uniform bindings in the source, texture() not texture2D()). The #version
// line and the ES precision defaults are injected here, never written in a
// shader body.
#include <string>
#include <string_view>

namespace engine::gl {

enum class GlslDialect { Core330, Es300 };

// "OpenGL ES 3.2 Mesa ..." -> Es300; "4.5 (Core Profile) Mesa ..." -> Core330.
GlslDialect dialectFromVersionString(std::string_view gl_version);

// The full source for one stage: version line, precision block (ES only),
// `#define GLES 1` on ES, then the body. A body that carries its own #version
// line is a programming error: it is stripped and reported.
std::string shaderSource(std::string_view body, GlslDialect dialect);

}  // namespace engine::gl
