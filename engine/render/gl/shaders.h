#pragma once
// GLSL bodies of the renderer (no #version line: see shader_source.h).
namespace engine::gl::shaders {

extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kSpriteVertex;
extern const char* const kSpriteFragment;
extern const char* const kLineVertex;
extern const char* const kLineFragment;

// Attribute locations shared by the C++ side and the shaders.
inline constexpr int kPosition = 0, kNormal = 1, kUv = 2, kColor = 3, kExtra = 4;
inline constexpr int kModel0 = 5, kInstColor = 9, kInstEmissive = 10, kInstParams = 11;
inline constexpr int kMaxPointLights = 8;

}  // namespace engine::gl::shaders
