// Every registered GL program compiled and linked offline by glslang, once as
// GLSL ES 3.00 (what a phone's driver sees) and once as GLSL 3.30 core (the
// desktop), each stage with exactly the header the renderer injects. A driver
// on a desktop often accepts constructs an ES driver refuses, so only this
// check tells us before a phone does. The program links the whole game, so
// the registry holds every module's shaders (renderer and interface alike).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/render/gl/shader_registry.h"
#include "engine/render/gl/shader_source.h"

namespace {

namespace fs = std::filesystem;
using engine::gl::GlslDialect;

struct CheckResult {
  bool ran = false;  // glslangValidator was found and started
  bool ok = false;
  std::string log;
};

const char* dialectName(GlslDialect d) { return d == GlslDialect::Es300 ? "GLSL ES 3.00" : "GLSL 3.30 core"; }

// The injected source with line numbers, as glslang counts them ("0:12").
std::string numbered(const std::string& source) {
  std::istringstream in(source);
  std::ostringstream out;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) out << n << ": " << line << '\n';
  return out.str();
}

class GlslCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = fs::temp_directory_path() / ("streetheat_glsl_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Compiles both stages with the injected header and links them (glslang
  // checks that the vertex outputs match the fragment inputs).
  CheckResult check(const std::string& name, const char* vertex, const char* fragment, GlslDialect dialect) {
    // File names from program names ("skinned depth"): letters and digits only.
    std::string tag = name + (dialect == GlslDialect::Es300 ? "_es" : "_core");
    for (char& ch : tag)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    const fs::path vs = dir_ / (tag + ".vert"), fs_path = dir_ / (tag + ".frag");
    const std::string vs_src = engine::gl::shaderSource(vertex, dialect);
    const std::string fs_src = engine::gl::shaderSource(fragment, dialect);
    std::ofstream(vs) << vs_src;
    std::ofstream(fs_path) << fs_src;
    const std::string cmd = "glslangValidator -l '" + vs.string() + "' '" + fs_path.string() + "' 2>&1";
    CheckResult r;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return r;
    char buf[512];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.log.append(buf, n);
    const int status = ::pclose(pipe);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.ran = code != 127 && code != -1;  // 127: the shell found no such program
    r.ok = code == 0;
    if (!r.ok)
      r.log += "\n--- " + vs.filename().string() + " ---\n" + numbered(vs_src) + "--- " +
               fs_path.filename().string() + " ---\n" + numbered(fs_src);
    return r;
  }

  fs::path dir_;
};

constexpr GlslDialect kDialects[] = {GlslDialect::Es300, GlslDialect::Core330};

TEST_F(GlslCheck, EveryRegisteredProgramCompilesAndLinksForPhoneAndDesktop) {
  const auto programs = engine::gl::registeredShaderPrograms();
  // The renderer's programs and the interface's, at least; each module
  // registers its own beside its sources.
  for (const char* name : {"mesh", "depth", "sky", "sprite", "line", "Interface"})
    EXPECT_NE(engine::gl::findShaderProgram(name), nullptr) << name << " is not registered";
  for (const auto& p : programs) {
    for (GlslDialect d : kDialects) {
      const CheckResult r = check(p.name, p.vertex, p.fragment, d);
      ASSERT_TRUE(r.ran) << "glslangValidator not found: install glslang-tools (tools/setup.sh does)";
      EXPECT_TRUE(r.ok) << "program '" << p.name << "' as " << dialectName(d) << ":\n" << r.log;
    }
  }
}

// Deliberately broken fixtures: each fragment body uses one construct that
// desktop GLSL 3.30 takes and GLSL ES 3.00 refuses. The desktop compile must
// pass (so the failure is the construct's, not a typo's) and the ES one must
// fail, naming the construct in glslang's log.
TEST_F(GlslCheck, DesktopOnlyConstructsAreRefusedAsEs) {
  const char* vertex =
      "layout(location = 0) in vec3 a_position;\n"
      "out vec2 v_uv;\n"
      "void main() { v_uv = a_position.xy; gl_Position = vec4(a_position, 1.0); }\n";
  struct Case {
    const char* what;
    const char* fragment;
    const char* in_log;  // what glslang's ES error names
  };
  const Case cases[] = {
      {"control: the common subset",
       "in vec2 v_uv;\nout vec4 o_color;\nvoid main() { o_color = vec4(v_uv, 0.0, 1.0); }\n", nullptr},
      {"implicit int to float conversion",
       "in vec2 v_uv;\nout vec4 o_color;\nvoid main() { float one = 1; o_color = vec4(v_uv, 0.0, one); }\n",
       "cannot convert"},
      {"noperspective interpolation",
       "noperspective in vec2 v_uv;\nout vec4 o_color;\nvoid main() { o_color = vec4(v_uv, 0.0, 1.0); }\n",
       "noperspective"},
      {"one-dimensional texture",
       "uniform sampler1D u_ramp;\nin vec2 v_uv;\nout vec4 o_color;\n"
       "void main() { o_color = texture(u_ramp, v_uv.x); }\n",
       "sampler1D"},
      {"legacy texture2D",
       "uniform sampler2D u_tex;\nin vec2 v_uv;\nout vec4 o_color;\n"
       "void main() { o_color = texture2D(u_tex, v_uv); }\n",
       "texture2D"},
      {"gl_ClipDistance",
       "in vec2 v_uv;\nout vec4 o_color;\n"
       "void main() { o_color = vec4(v_uv, gl_ClipDistance[0], 1.0); }\n",
       "gl_ClipDistance"},
  };
  for (const Case& c : cases) {
    const CheckResult core = check("fixture", vertex, c.fragment, GlslDialect::Core330);
    ASSERT_TRUE(core.ran) << "glslangValidator not found: install glslang-tools (tools/setup.sh does)";
    EXPECT_TRUE(core.ok) << c.what << " as GLSL 3.30 core:\n" << core.log;
    const CheckResult es = check("fixture", vertex, c.fragment, GlslDialect::Es300);
    if (!c.in_log) {
      EXPECT_TRUE(es.ok) << c.what << " as GLSL ES 3.00:\n" << es.log;
      continue;
    }
    EXPECT_FALSE(es.ok) << c.what << ": the ES check let a desktop-only construct through";
    EXPECT_NE(es.log.find(c.in_log), std::string::npos) << c.what << ":\n" << es.log;
  }
}

// A vertex output the fragment stage reads with another type compiles stage
// by stage; only the link step catches it.
TEST_F(GlslCheck, MismatchedStageInterfaceFailsTheLink) {
  const char* vertex =
      "layout(location = 0) in vec3 a_position;\nout vec2 v_uv;\n"
      "void main() { v_uv = a_position.xy; gl_Position = vec4(a_position, 1.0); }\n";
  const char* fragment = "in vec3 v_uv;\nout vec4 o_color;\nvoid main() { o_color = vec4(v_uv, 1.0); }\n";
  for (GlslDialect d : kDialects) {
    const CheckResult r = check("mismatch", vertex, fragment, d);
    ASSERT_TRUE(r.ran);
    EXPECT_FALSE(r.ok) << dialectName(d);
    EXPECT_NE(r.log.find("Linking"), std::string::npos) << dialectName(d) << ":\n" << r.log;
  }
}

}  // namespace
