// The #version line and ES precision block are injected, bodies stay in the
// common subset of GLSL 3.30 and GLSL ES 3.00.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/gl/program.h"
#include "engine/render/gl/shader_registry.h"
#include "engine/render/gl/shader_source.h"
#include "engine/render/gl/shaders.h"

namespace engine::gl {
namespace {

// Covers the path of a shader from its body text to a program, as far as it goes without a GL
// context. shaderSource() puts a dialect's header in front of a body, the registry ties each
// program name to one vertex and one fragment body, and Program::build() consults that registry
// before it compiles. The registry and the log are shared by all tests in the process, so tests
// that look for an error clear the log first, and refused registrations must leave the registry as
// it was.
TEST(ShaderSource, VersionLineForEachDialect) {
  const std::string body = "void main() {}\n";
  const std::string core = shaderSource(body, GlslDialect::Core330);
  const std::string es = shaderSource(body, GlslDialect::Es300);
  EXPECT_TRUE(core.starts_with("#version 330 core\n"));
  EXPECT_EQ(core.find("precision"), std::string::npos);
  EXPECT_EQ(core.find("GLES"), std::string::npos);
  EXPECT_TRUE(es.starts_with("#version 300 es\n"));
  EXPECT_NE(es.find("precision highp float;"), std::string::npos);
  EXPECT_NE(es.find("precision highp sampler2DShadow;"), std::string::npos);
  EXPECT_NE(es.find("#define GLES 1"), std::string::npos);
  // The body must come out unchanged and last; everything added goes in front of it.
  EXPECT_TRUE(core.ends_with(body));
  EXPECT_TRUE(es.ends_with(body));
}

TEST(ShaderSource, DialectFromTheDriverVersion) {
  struct Case {
    const char* version;
    GlslDialect dialect;
  };
  // Desktop strings begin with the version number, ES strings with "OpenGL ES". The number itself
  // does not choose the dialect: 4.5 still gives Core330, and ES 3.2 still gives Es300.
  for (const Case c : {Case{"4.5 (Core Profile) Mesa 22.3.6", GlslDialect::Core330},
                       Case{"3.3.0 NVIDIA 535.54", GlslDialect::Core330},
                       Case{"OpenGL ES 3.2 Mesa 22.3.6", GlslDialect::Es300},
                       Case{"OpenGL ES 3.0 V@415.0 (GIT@663be55, I724753c5e3)", GlslDialect::Es300}})
    EXPECT_EQ(dialectFromVersionString(c.version), c.dialect) << c.version;
}

TEST(ShaderSource, StrayVersionLineInABodyIsDroppedAndReported) {
  Log::setEcho(false);
  // Empties the log so that an error left by an earlier test cannot satisfy the check below.
  Log::clear();
  // The stray line is indented, so it has to be recognised behind leading spaces too.
  const std::string out = shaderSource("  #version 450\nvoid main() {}\n", GlslDialect::Es300);
  EXPECT_EQ(out.find("450"), std::string::npos);
  EXPECT_EQ(out.find("#version"), out.rfind("#version")) << "exactly one version line";
  EXPECT_TRUE(Log::contains(LogLevel::Error, "#version"));
}

TEST(ShaderSource, RendererBodiesUseOnlyTheCommonSubset) {
  // Constructs that one of GLSL 3.30 core and GLSL ES 3.00 refuses.
  const char* forbidden[] = {"#version", "texture2D", "gl_FragColor", "attribute ", "varying ",
                             "layout(binding", "layout (binding", "precision ", "double", "#extension"};
  std::vector<const char*> bodies = {shaders::kMeshVertex, shaders::kMeshFragment, shaders::kDepthVertex,
                                     shaders::kDepthFragment, shaders::kSkyVertex, shaders::kSkyFragment,
                                     shaders::kSpriteVertex, shaders::kSpriteFragment, shaders::kLineVertex,
                                     shaders::kLineFragment};
  // Adds both bodies of each registered program, so a newly registered shader is checked without
  // being listed here. The renderer's own are registered as well and are simply checked twice.
  for (const ShaderProgramSource& p : registeredShaderPrograms()) bodies.insert(bodies.end(), {p.vertex, p.fragment});
  for (const char* body : bodies) {
    const std::string s = body;
    // A plain substring search: a forbidden word also fails inside a comment or a longer name, as
    // "double" does in "doubled".
    for (const char* f : forbidden) EXPECT_EQ(s.find(f), std::string::npos) << f << " in:\n" << s.substr(0, 120);
    EXPECT_NE(s.find("void main()"), std::string::npos);
  }
}

TEST(ShaderRegistry, RendererProgramsAreRegisteredWithTheirBodies) {
  struct Case {
    const char* name;
    const char* vertex;
    const char* fragment;
  };
  for (const Case c : {Case{"mesh", shaders::kMeshVertex, shaders::kMeshFragment},
                       Case{"depth", shaders::kDepthVertex, shaders::kDepthFragment},
                       Case{"sky", shaders::kSkyVertex, shaders::kSkyFragment},
                       Case{"sprite", shaders::kSpriteVertex, shaders::kSpriteFragment},
                       Case{"line", shaders::kLineVertex, shaders::kLineFragment}}) {
    // The name and both bodies must match; knowing the name alone is not enough.
    EXPECT_TRUE(shaderProgramRegistered(c.name, c.vertex, c.fragment)) << c.name;
    // Same name, another body: not the registered program.
    EXPECT_FALSE(shaderProgramRegistered(c.name, c.vertex, "void main() {}\n")) << c.name;
  }
  const auto all = registeredShaderPrograms();
  // Strictly less, so one comparison proves both order and uniqueness, as in depth < line < mesh;
  // a name present twice would compare equal and fail. The string_view makes it compare text and
  // not pointers.
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(std::string_view(all[i - 1].name), all[i].name) << "sorted, unique";
}

TEST(ShaderRegistry, SecondRegistrationUnderANameIsRefusedAndReported) {
  Log::setEcho(false);
  Log::clear();
  static const char* const kBody = "void main() {}\n";
  // The name is taken, so the call returns false and the earlier entry stays, as the lookup with
  // the original bodies confirms below.
  EXPECT_FALSE(registerShaderProgram({"mesh", kBody, kBody}));
  EXPECT_FALSE(registerShaderProgram({"", kBody, kBody}));
  EXPECT_FALSE(registerShaderProgram({"no_body", nullptr, kBody}));
  EXPECT_TRUE(shaderProgramRegistered("mesh", shaders::kMeshVertex, shaders::kMeshFragment)) << "first one kept";
  // A refused entry is not stored in part: looking up its name finds nothing.
  EXPECT_EQ(findShaderProgram("no_body"), nullptr);
  EXPECT_TRUE(Log::contains(LogLevel::Error, "'mesh' is registered twice"));
  EXPECT_TRUE(Log::contains(LogLevel::Error, "'no_body' registered without a name or a body"));
}

TEST(ShaderRegistry, ProgramBuildRefusesAnUnregisteredProgramBeforeTouchingGl) {
  // No GL context here: the refusal must come before any GL call.
  Program p;
  std::string error;
  EXPECT_FALSE(p.build("unlisted", "void main() {}\n", "void main() {}\n", GlslDialect::Es300, &error));
  // The message names the macro, which tells the reader how a program gets registered.
  EXPECT_NE(error.find("ENGINE_SHADER_PROGRAM"), std::string::npos) << error;
  EXPECT_FALSE(p.valid());
  // Cleared so that the text checked last can only come from the second build.
  error.clear();
  EXPECT_FALSE(p.build("mesh", shaders::kMeshVertex, "void main() {}\n", GlslDialect::Es300, &error))
      << "a registered name with another body";
  EXPECT_NE(error.find("mesh"), std::string::npos);
}

}  // namespace
}  // namespace engine::gl
