/*
 * Collects shader programs in one list during static initialisation and answers lookups by name
 * afterwards. Bad registrations are set aside as error text, and both the name lookup and the
 * sorted listing write that text to the log before they answer. Stored entries keep the caller's
 * pointers, so names and bodies must outlive the registry.
 */
#include "engine/render/gl/shader_registry.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"

namespace engine::gl {
namespace {

struct Registry {
  std::vector<ShaderProgramSource> programs;
  std::vector<std::string> refused;  // error lines, written once at the first lookup
  size_t reported = 0;  // refused[0..reported) are in the log already
};

// A function-local static: registrars in other translation units may run
// before this file's globals are constructed.
Registry& registry() {
  static Registry r;
  return r;
}

void reportDuplicates() {
  Registry& r = registry();
  for (; r.reported < r.refused.size(); ++r.reported) Log::error(r.refused[r.reported]);
}

}  // namespace

bool registerShaderProgram(const ShaderProgramSource& program) {
  Registry& r = registry();
  // A null name becomes an empty one, so the comparison and the messages below never read through
  // null.
  const std::string_view name = program.name ? program.name : "";
  const bool taken = std::any_of(r.programs.begin(), r.programs.end(),
                                 [&](const ShaderProgramSource& p) { return name == p.name; });
  if (name.empty() || !program.vertex || !program.fragment) {
    r.refused.push_back("shader program '" + std::string(name) + "' registered without a name or a body; ignored");
    return false;
  }
  if (taken) {
    r.refused.push_back("shader program '" + std::string(name) +
                        "' is registered twice; the second registration is ignored");
    return false;
  }
  r.programs.push_back(program);
  return true;
}

std::vector<ShaderProgramSource> registeredShaderPrograms() {
  reportDuplicates();
  std::vector<ShaderProgramSource> out = registry().programs;
  std::sort(out.begin(), out.end(), [](const ShaderProgramSource& a, const ShaderProgramSource& b) {
    return std::string_view(a.name) < std::string_view(b.name);
  });
  return out;
}

// The result points into the programs vector, so a later registration that makes it grow would
// leave it dangling.
const ShaderProgramSource* findShaderProgram(std::string_view name) {
  reportDuplicates();
  for (const ShaderProgramSource& p : registry().programs)
    if (name == p.name) return &p;
  return nullptr;
}

bool shaderProgramRegistered(std::string_view name, std::string_view vertex, std::string_view fragment) {
  const ShaderProgramSource* p = findShaderProgram(name);
  // Text is compared, not addresses, so an equal copy of a body passes and a single changed
  // character fails.
  return p && vertex == p->vertex && fragment == p->fragment;
}

}  // namespace engine::gl
