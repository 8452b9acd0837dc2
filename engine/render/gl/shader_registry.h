#pragma once
// Every GL program the game builds is registered here, beside its sources,
// with ENGINE_SHADER_PROGRAM. The registry is what the offline GLSL check
// (tests/shaders) walks to compile each program as GLSL ES 3.00 and as GLSL
// 3.30 core with the injected #version header, so a shader added later is
// checked without touching the test. Program::build refuses a program whose
// bodies are not registered under its name, so none can slip past the check.
//
// Registration runs during static initialisation (the engine modules are
// object libraries: every registrar is linked in); lookups run after main
// starts. Not thread-safe against registration, which is over by then.
#include <string_view>
#include <vector>

namespace engine::gl {

struct ShaderProgramSource {
  const char* name;      // the name Program::build is given, e.g. "mesh"
  const char* vertex;    // bodies without #version (see shader_source.h)
  const char* fragment;
};

// Adds a program. A second registration under the same name, or one without
// a name or a body, is a programming error: kept out of the list and
// reported on the first lookup (the log is not set up during static init).
bool registerShaderProgram(const ShaderProgramSource& program);

// All registered programs, sorted by name.
std::vector<ShaderProgramSource> registeredShaderPrograms();

// The registered program of that name, or null.
const ShaderProgramSource* findShaderProgram(std::string_view name);

// True when `name` is registered with exactly these bodies.
bool shaderProgramRegistered(std::string_view name, std::string_view vertex, std::string_view fragment);

}  // namespace engine::gl

#define ENGINE_SHADER_PROGRAM_CAT_INNER(a, b) a##b
#define ENGINE_SHADER_PROGRAM_CAT(a, b) ENGINE_SHADER_PROGRAM_CAT_INNER(a, b)
// ENGINE_SHADER_PROGRAM("mesh", kMeshVertex, kMeshFragment); at namespace scope.
#define ENGINE_SHADER_PROGRAM(Name, Vertex, Fragment)                                     \
  [[maybe_unused]] static const bool ENGINE_SHADER_PROGRAM_CAT(engineShaderProgram_, __LINE__) = \
      ::engine::gl::registerShaderProgram({Name, Vertex, Fragment})
