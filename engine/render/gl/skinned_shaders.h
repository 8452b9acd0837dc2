#pragma once
// GLSL bodies of the skinned-mesh programs (no #version line: see
// shader_source.h). The colour pass links kSkinnedVertex with the mesh
// fragment shader (shaders.h), so people are lit, fogged and shadowed exactly
// like everything else; the shadow pass links kSkinnedDepthVertex with the
// depth fragment shader.
//
// Palette texture (RGBA32F, texelFetch only, so no float filtering is
// needed on GLES 3.0): one row per instance of the frame,
//   texels 0..6   the look's colours by SkinRegion (sRGB rgb, a unused)
//   texel  7      x: the part mask (an exact integer in a float, 24 bits)
//   texels 8 + 3b .. 8 + 3b + 2: rows 0..2 of bone b's palette matrix
namespace engine::gl::skinned {

extern const char* const kSkinnedVertex;
extern const char* const kSkinnedDepthVertex;
// The mesh fragment stage with people's matte materials (MATTE_CLOTH).
const char* skinnedFragment();

// Vertex inputs (integer ones through glVertexAttribIPointer).
inline constexpr int kPosition = 0, kNormal = 1, kUv = 2, kColor = 3, kExtra = 4, kBones = 5, kWeights = 6;
inline constexpr int kRow = 7;  // per instance: the palette row (uint)

inline constexpr int kLookTexels = 8;
inline constexpr int kPaletteWidth = kLookTexels + 3 * 64;  // texels a row (kMaxPaletteBones)
inline constexpr int kPaletteUnit = 2;                      // texture unit of the palette

}  // namespace engine::gl::skinned
