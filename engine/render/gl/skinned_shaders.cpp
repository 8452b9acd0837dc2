/*
 * Holds the vertex stages that skin a mesh on the GPU and pairs them with the static meshes'
 * fragment stages. Both paste in SKIN_COMMON through literal concatenation, which is why it is a
 * macro and not a constant. It finds a bone's three texels from column 8 on, so bone 2 sits in
 * columns 14, 15 and 16; these are matrix rows, which bonePalette rearranges into GLSL's columns.
 * The two stages must place vertices alike, or shadows would part from their bodies.
 */
#include "engine/render/gl/skinned_shaders.h"

#include <string>

#include "engine/render/gl/shader_registry.h"
#include "engine/render/gl/shaders.h"

namespace engine::gl::skinned {

// Linear blend skinning of up to four bones; the palette already holds the
// object's world matrix, so the result is in world space.
#define SKIN_COMMON                                                                  \
  "uniform sampler2D u_palette;\n"                                                   \
  "mat4 bonePalette(int row, uint bone) {\n"                                         \
  "  int x = 8 + int(bone) * 3;\n"                                                   \
  "  vec4 r0 = texelFetch(u_palette, ivec2(x, row), 0);\n"                           \
  "  vec4 r1 = texelFetch(u_palette, ivec2(x + 1, row), 0);\n"                       \
  "  vec4 r2 = texelFetch(u_palette, ivec2(x + 2, row), 0);\n"                       \
  "  return mat4(vec4(r0.x, r1.x, r2.x, 0.0), vec4(r0.y, r1.y, r2.y, 0.0),\n"        \
  "              vec4(r0.z, r1.z, r2.z, 0.0), vec4(r0.w, r1.w, r2.w, 1.0));\n"       \
  "}\n"                                                                              \
  "mat4 skinMatrix(int row, uvec4 bones, vec4 weights) {\n"                          \
  "  mat4 m = bonePalette(row, bones.x) * weights.x;\n"                              \
  "  if (weights.y > 0.0) m += bonePalette(row, bones.y) * weights.y;\n"             \
  "  if (weights.z > 0.0) m += bonePalette(row, bones.z) * weights.z;\n"             \
  "  if (weights.w > 0.0) m += bonePalette(row, bones.w) * weights.w;\n"             \
  "  return m;\n"                                                                    \
  "}\n"                                                                              \
  "bool partShown(int row, uint part) {\n"                                           \
  "  if (part == 0u) return true;\n"                                                 \
  "  uint mask = uint(texelFetch(u_palette, ivec2(7, row), 0).x + 0.5);\n"           \
  "  return ((mask >> (part - 1u)) & 1u) != 0u;\n"                                   \
  "}\n"

// The layout locations must match the constants in skinned_shaders.h. Weights are expected to add
// up to 1, as skinMatrix does not normalise them, and zero weights after the first skip their
// fetches. Part 0 always shows and part n tests bit n - 1, so a mask of 5 shows parts 1 and 3 but
// hides part 2. Alpha is turned back into its byte by scaling and rounding: regions 0 to 6
// multiply the vertex colour by the look's colour, higher ones leave it alone. The normal is not
// renormalised here.
const char* const kSkinnedVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;    // rgb shade; a: region / 255
layout(location = 4) in uvec4 a_extra;   // x: optional part, y: texture weight 0..255
layout(location = 5) in uvec4 a_bones;
layout(location = 6) in vec4 a_weights;
layout(location = 7) in uint i_row;

uniform mat4 u_view_proj;
uniform mat4 u_shadow_matrix;

out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_albedo;
out vec3 v_emissive;
out float v_glow;
out float v_tex_weight;
out vec4 v_shadow;
flat out float v_tile;  // the mesh fragment shader's atlas tile: none
)" SKIN_COMMON R"(
void main() {
  int row = int(i_row);
  v_emissive = vec3(0.0);
  v_glow = 0.0;
  v_uv = a_uv;
  v_tex_weight = float(a_extra.y) / 255.0;
  v_tile = -1.0;
  if (!partShown(row, a_extra.x)) {
    // A part this look does not wear: every corner on one point outside the
    // clip volume, so its triangles make no fragment.
    v_world = vec3(0.0);
    v_normal = vec3(0.0, 1.0, 0.0);
    v_albedo = vec4(0.0);
    v_shadow = vec4(0.0, 0.0, 0.0, 1.0);
    gl_Position = vec4(0.0, 0.0, 2.0, 1.0);
    return;
  }
  mat4 skin = skinMatrix(row, a_bones, a_weights);
  vec4 world = skin * vec4(a_position, 1.0);
  v_normal = mat3(skin) * a_normal;
  v_world = world.xyz;
  int region = int(a_color.a * 255.0 + 0.5);
  vec3 base = region < 7 ? texelFetch(u_palette, ivec2(region, row), 0).rgb : vec3(1.0);
  v_albedo = vec4(a_color.rgb * base, 1.0);
  v_shadow = u_shadow_matrix * world;
  gl_Position = u_view_proj * world;
}
)";

// Declares only the inputs that affect position, at the same locations as the colour stage, so one
// vertex array serves both programs. The part test is repeated because a hidden part would
// otherwise still cast a shadow. Here u_view_proj receives the light's matrix.
const char* const kSkinnedDepthVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 4) in uvec4 a_extra;
layout(location = 5) in uvec4 a_bones;
layout(location = 6) in vec4 a_weights;
layout(location = 7) in uint i_row;
uniform mat4 u_view_proj;
)" SKIN_COMMON R"(
void main() {
  int row = int(i_row);
  if (!partShown(row, a_extra.x)) {
    gl_Position = vec4(0.0, 0.0, 2.0, 1.0);
    return;
  }
  gl_Position = u_view_proj * (skinMatrix(row, a_bones, a_weights) * vec4(a_position, 1.0));
}
)";

// The define has to come before the shared body to affect any test of MATTE_CLOTH in it. Static
// meshes keep using kMeshFragment without it.
const char* skinnedFragment() {
  // Built once, on first use (static registration included); kMeshFragment is
  // constant-initialised, so it is there whenever this runs.
  static const std::string fragment = std::string("#define MATTE_CLOTH 1\n") + shaders::kMeshFragment;
  // The string is static and not modified after it is built, so callers may keep this pointer
  // while the program runs.
  return fragment.c_str();
}

// The skinned stages share the static meshes' fragment stages.
ENGINE_SHADER_PROGRAM("skinned", kSkinnedVertex, skinnedFragment());
// These pairings mirror the ones SkinnedDraw::ensureReady builds, so a change to either belongs in
// both places.
ENGINE_SHADER_PROGRAM("skinned depth", kSkinnedDepthVertex, shaders::kDepthFragment);

}  // namespace engine::gl::skinned
