/*
 * Holds the GLSL bodies of five programs as string constants and registers each vertex and
 * fragment pair at the end. Mesh and sprite colours are worked out in linear light, go through
 * toDisplay, and only then meet the fog, which is a display colour; the sky writes display colours
 * directly, without the curve. The stages of a pair are joined by the names of their in and out
 * variables, so a change to one needs the same change in the other.
 */
#include "engine/render/gl/shaders.h"

#include "engine/render/gl/shader_registry.h"

namespace engine::gl::shaders {

// Shared tone curve: filmic (ACES fit), then display gamma. Fog is mixed
// after the curve so far objects melt exactly into the sky's horizon.
#define SHARED_DISPLAY                                                   \
  "vec3 toDisplay(vec3 c) {\n"                                           \
  "  c *= 0.85;\n"                                                       \
  "  c = clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);\n" \
  "  return pow(c, vec3(1.0 / 2.2));\n"                                  \
  "}\n"

// Places one instance of a mesh and prepares its colours. The alpha of a_color is a tint weight: 0
// keeps the vertex colour, 1 multiplies it fully by i_color. With i_params.x above 0 it is the
// size of one texture repeat in metres: a cube from -0.5 to 0.5 scaled by 8, with i_params.x = 4,
// gets p from -4 to 4 and uv from -0.5 to 1.5, so two repeats. The squared column lengths in s2
// stand for the scale only while the model matrix has no shear. v_normal leaves here without unit
// length; the fragment stage normalises it.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 a_extra;
layout(location = 5) in vec4 i_model0;
layout(location = 6) in vec4 i_model1;
layout(location = 7) in vec4 i_model2;
layout(location = 8) in vec4 i_model3;
layout(location = 9) in vec4 i_color;
layout(location = 10) in vec4 i_emissive;
layout(location = 11) in vec4 i_params;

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
flat out float v_tile;  // atlas tile 0..15, -1: a plain texture

void main() {
  mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
  vec4 world = model * vec4(a_position, 1.0);
  // Normals through R * S^-1 (the inverse transpose of a scaled rotation).
  vec3 s2 = vec3(dot(model[0].xyz, model[0].xyz), dot(model[1].xyz, model[1].xyz),
                 dot(model[2].xyz, model[2].xyz));
  v_normal = mat3(model) * (a_normal / max(s2, vec3(1e-8)));
  v_world = world.xyz;
  if (i_params.x > 0.0) {
    // Texture laid on the faces in metres, so one mesh tiles at any scale.
    vec3 p = a_position * sqrt(s2);
    vec3 an = abs(a_normal);
    vec2 uv = an.y > 0.5 ? p.xz : (an.x > an.z ? vec2(p.z, p.y) : vec2(p.x, p.y));
    v_uv = uv / i_params.x + 0.5;  // an object centred on its origin maps 0..1 at scale 1
  } else {
    v_uv = a_uv;
  }
  vec3 albedo = a_color.rgb * mix(vec3(1.0), i_color.rgb, a_color.a);
  v_albedo = vec4(albedo, i_color.a);
  v_emissive = i_emissive.rgb;
  v_glow = a_extra.x * i_emissive.a;
  v_tex_weight = a_extra.y;
  v_tile = a_extra.w > 0.5 ? floor(a_extra.z * 255.0 + 0.5) : -1.0;
  v_shadow = u_shadow_matrix * world;
  gl_Position = u_view_proj * world;
}
)";

// Lights a mesh pixel. sampleAlbedo takes its gradients and the plain sample before testing
// v_tile, because implicit derivatives are undefined once neighbouring pixels may branch apart.
// Tile 6 gives cell (2, 2), the third column in the second row from the top. u_shadow_matrix must
// already map to 0..1; the depth bias grows from 0.0008 facing the sun to 0.0033 at grazing
// angles. A point light at half its range keeps (1 - 0.5)^2 = 0.25 of its strength. The exponent
// 0.55 in the fog colour must stay equal to the one in kSkyFragment, or far objects stand out
// against the sky.
const char* const kMeshFragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_albedo;
in vec3 v_emissive;
in float v_glow;
in float v_tex_weight;
in vec4 v_shadow;
flat in float v_tile;

uniform sampler2D u_texture;
uniform sampler2DShadow u_shadow_map;
uniform float u_shadow_strength;   // 0: no shadows
uniform vec2 u_shadow_texel;
uniform vec3 u_sun_dir;            // towards the sun
uniform vec3 u_sun_color;          // linear, intensity included
uniform vec3 u_ambient_sky;
uniform vec3 u_ambient_ground;
uniform vec3 u_camera_pos;
uniform vec3 u_fog_color;          // display colour at the horizon
uniform vec3 u_fog_zenith;         // display colour of the sky overhead (fog melts into the sky)
uniform float u_fog_density;
uniform vec3 u_window_glow;        // linear
uniform float u_lamp_scale;
uniform int u_point_count;
uniform vec4 u_point_pos[8];       // xyz, range
uniform vec4 u_point_color[8];     // linear rgb * intensity
uniform vec4 u_point_spot[8];      // xyz: direction the light faces, w: cos of the cone's half angle (-2: all round)

layout(location = 0) out vec4 frag_color;

)" SHARED_DISPLAY R"(
float sunShadow(vec3 n) {
  if (u_shadow_strength <= 0.0) return 1.0;
  vec3 p = v_shadow.xyz / v_shadow.w;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float slope = 1.0 - clamp(dot(n, u_sun_dir), 0.0, 1.0);
  float ref = p.z - (0.0008 + 0.0025 * slope);
  float s = 0.0;
  s += texture(u_shadow_map, vec3(p.xy + vec2(-0.6, -0.6) * u_shadow_texel, ref));
  s += texture(u_shadow_map, vec3(p.xy + vec2( 0.6, -0.6) * u_shadow_texel, ref));
  s += texture(u_shadow_map, vec3(p.xy + vec2(-0.6,  0.6) * u_shadow_texel, ref));
  s += texture(u_shadow_map, vec3(p.xy + vec2( 0.6,  0.6) * u_shadow_texel, ref));
  s *= 0.25;
  // Fade out at the edge of the shadowed area instead of a hard line.
  vec2 edge = min(p.xy, 1.0 - p.xy);
  float fade = clamp(min(edge.x, edge.y) * 12.0, 0.0, 1.0);
  return mix(1.0, s, u_shadow_strength * fade);
}

// A 4 x 4 atlas: the uv repeats inside its tile (row 0 at the image's
// top, so at GL's v = 1), with gradients of the unwrapped uv so the
// wrap seam picks no coarse mip; a little inset keeps neighbours out.
vec4 sampleAlbedo() {
  vec2 gx = dFdx(v_uv), gy = dFdy(v_uv);
  vec4 plain = texture(u_texture, v_uv);
  if (v_tile < 0.0) return plain;
  vec2 cell = vec2(mod(v_tile, 4.0), 3.0 - floor(v_tile / 4.0));
  vec2 f = clamp(fract(v_uv), vec2(1.0 / 64.0), vec2(63.0 / 64.0));
  return textureGrad(u_texture, (cell + f) * 0.25, gx * 0.25, gy * 0.25);
}

void main() {
  vec4 tex = sampleAlbedo();
  vec3 albedo = v_albedo.rgb * mix(vec3(1.0), tex.rgb, v_tex_weight);
  albedo = pow(albedo, vec3(2.2));
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
  vec3 to_eye = u_camera_pos - v_world;
  float dist = length(to_eye);
  vec3 v = to_eye / max(dist, 1e-4);

  float ndl = max(dot(n, u_sun_dir), 0.0);
  float shadow = ndl > 0.0 ? sunShadow(n) : 1.0;
  vec3 ambient = mix(u_ambient_ground, u_ambient_sky, n.y * 0.5 + 0.5);
  vec3 light = ambient + u_sun_color * ndl * shadow;
  vec3 h = normalize(u_sun_dir + v);
  // Dark, untinted parts (glass, trim) are the shiny ones.
  float gloss = mix(0.05, 0.5, 1.0 - clamp(dot(v_albedo.rgb, vec3(0.5)), 0.0, 1.0));
#ifdef MATTE_CLOTH
  gloss = 0.06;  // people: cloth, skin and hair do not shine like dark glass
#endif
  vec3 spec = u_sun_color * pow(max(dot(n, h), 0.0), 40.0) * gloss * shadow * ndl;

  for (int i = 0; i < 8; ++i) {
    if (i >= u_point_count) break;
    vec3 d = u_point_pos[i].xyz - v_world;
    float len = length(d);
    float att = clamp(1.0 - len / u_point_pos[i].w, 0.0, 1.0);
    att *= att;
    vec3 l = d / max(len, 1e-4);
    float cone = u_point_spot[i].w;
    if (cone > -1.5) att *= smoothstep(cone, cone + 0.12, dot(-l, u_point_spot[i].xyz));
    light += u_point_color[i].rgb * att * (max(dot(n, l), 0.0) * 0.85 + 0.15);
    spec += u_point_color[i].rgb * att * pow(max(dot(n, normalize(l + v)), 0.0), 30.0) * gloss;
  }

  vec3 color = albedo * light + spec;
  color += v_emissive;
  color += pow(v_albedo.rgb, vec3(2.2)) * v_glow * u_lamp_scale * 3.0;
  color += u_window_glow * tex.a * v_tex_weight;

  vec3 display = toDisplay(color);
  float fd = u_fog_density * dist;
  float fog = 1.0 - exp(-fd * fd);
  // The sky's own gradient (see the sky shader), so a tall far block fades
  // into the sky behind it and is not drawn once the fog is whole.
  vec3 fog_color = mix(u_fog_color, u_fog_zenith, pow(clamp(-v.y, 0.0, 1.0), 0.55));
  frag_color = vec4(mix(display, fog_color, fog), v_albedo.a);
}
)";

// Repeats the position arithmetic of kMeshVertex and reads the same attribute locations, 0 and 5
// to 8, so the mesh and instance layouts serve both programs. A change to how kMeshVertex places
// its vertices belongs here too, or the depth drawn would no longer match the visible shape.
const char* const kDepthVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 5) in vec4 i_model0;
layout(location = 6) in vec4 i_model1;
layout(location = 7) in vec4 i_model2;
layout(location = 8) in vec4 i_model3;
uniform mat4 u_view_proj;
void main() {
  mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
  gl_Position = u_view_proj * (model * vec4(a_position, 1.0));
}
)";

// The colour is a constant because the useful result is the depth, which comes from gl_Position. A
// body is needed even so: registration refuses a program without one.
const char* const kDepthFragment = R"(
layout(location = 0) out vec4 frag_color;
void main() { frag_color = vec4(1.0); }
)";

// Needs no vertex buffer: gl_VertexID 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), a triangle
// whose visible part is the whole -1..1 square. With z and w both 1 the depth is that of the far
// plane, so against a buffer cleared to 1.0 a strict less-than depth test would reject the sky.
const char* const kSkyVertex = R"(
out vec2 v_ndc;
void main() {
  // One triangle that covers the screen.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  v_ndc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Turns each pixel into a view direction by unprojecting a near and a far point and subtracting
// them, so the camera position cancels out. The power 0.55 lifts the gradient quickly near the
// horizon: up = 0.1 is already about 28 percent zenith colour. Below it the ground colour reaches
// at most 45 percent, from up = -1/3 down. u_sun_size must be above 0, since smoothstep is
// undefined when its two edges are equal. Stars are chosen per cell of the direction, not per
// pixel, so they stay fixed in the sky as the camera turns.
const char* const kSkyFragment = R"(
in vec2 v_ndc;
uniform mat4 u_inv_view_proj;
uniform vec3 u_zenith;       // display colours
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;    // display colour of the disc
uniform float u_sun_size;
uniform float u_stars;
layout(location = 0) out vec4 frag_color;

float hash(vec3 p) {
  p = fract(p * 0.3183099 + vec3(0.1, 0.2, 0.3));
  p *= 17.0;
  return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

void main() {
  vec4 a = u_inv_view_proj * vec4(v_ndc, -1.0, 1.0);
  vec4 b = u_inv_view_proj * vec4(v_ndc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  float up = dir.y;
  vec3 c;
  if (up >= 0.0) {
    c = mix(u_horizon, u_zenith, pow(up, 0.55));
  } else {
    // Below the horizon the distance is fog: only a hint of the ground.
    c = mix(u_horizon, u_ground, clamp(-up * 3.0, 0.0, 1.0) * 0.45);
  }
  float sd = max(dot(dir, u_sun_dir), 0.0);
  float disc = smoothstep(1.0 - 0.00035 * u_sun_size, 1.0 - 0.00018 * u_sun_size, sd);
  float halo = pow(sd, 300.0) * 0.5 + pow(sd, 12.0) * 0.18;
  c += u_sun_color * (disc + halo) * step(0.0, up + 0.05);
  if (u_stars > 0.0 && up > 0.0) {
    vec3 cell = floor(dir * 180.0);
    float h = hash(cell);
    float star = step(0.9965, h) * smoothstep(0.0, 0.25, up);
    c += vec3(star * u_stars * (0.5 + 0.5 * hash(cell + 7.0)));
  }
  frag_color = vec4(c, 1.0);
}
)";

// Builds a camera-facing quad per instance from gl_VertexID: 0 to 3 give (-1, -1), (1, -1), (-1,
// 1) and (1, 1), the order of a triangle strip. Size is the full width, so a sprite of size 2
// reaches 1 m to each side of its centre and is pulled 1 m towards the eye. v_dist is measured
// after that pull. v_corner stays unrotated, which is enough because the fragment stage uses only
// its length.
const char* const kSpriteVertex = R"(
layout(location = 0) in vec4 i_pos_size;   // xyz, size (m)
layout(location = 1) in vec4 i_color;      // linear rgb * brightness, alpha
layout(location = 2) in vec2 i_rot_soft;   // rotation (radians), softness
uniform mat4 u_view_proj;
uniform vec3 u_cam_right;
uniform vec3 u_cam_up;
uniform vec3 u_cam_pos;
out vec2 v_corner;
out vec4 v_color;
out float v_soft;
out float v_dist;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
  float c = cos(i_rot_soft.x), s = sin(i_rot_soft.x);
  vec2 r = vec2(corner.x * c - corner.y * s, corner.x * s + corner.y * c);
  vec3 center = i_pos_size.xyz;
  // Pulled towards the eye so a glow on a surface is not cut by it.
  vec3 to_eye = normalize(u_cam_pos - center);
  center += to_eye * i_pos_size.w * 0.5;
  vec3 p = center + (u_cam_right * r.x + u_cam_up * r.y) * i_pos_size.w * 0.5;
  v_corner = corner;
  v_color = i_color;
  v_soft = i_rot_soft.y;
  v_dist = length(u_cam_pos - center);
  gl_Position = u_view_proj * vec4(p, 1.0);
}
)";

// Shapes the quad into a round spot; softness steepens the falloff, so halfway out the strength is
// 0.5 at softness 0 and about 0.18 at 1. The two modes treat fog differently: a glow is scaled
// towards black, since adding the fog colour would brighten the background, while smoke is mixed
// towards it. In additive mode the alpha of v_color has no effect. The blend state has to agree
// with u_additive, as the shader cannot set it.
const char* const kSpriteFragment = R"(
in vec2 v_corner;
in vec4 v_color;
in float v_soft;
in float v_dist;
uniform float u_additive;     // 1: glow (rgb added), 0: smoke (alpha blended)
uniform vec3 u_sprite_light;  // light falling on smoke (ambient and sun), linear
uniform vec3 u_fog_color;
uniform float u_fog_density;
layout(location = 0) out vec4 frag_color;
)" SHARED_DISPLAY R"(
void main() {
  float r = length(v_corner);
  if (r >= 1.0) discard;
  float k = 1.0 - r;
  float a = pow(k, mix(1.0, 2.5, v_soft));
  float fd = u_fog_density * v_dist;
  float fog = 1.0 - exp(-fd * fd);
  if (u_additive > 0.5) {
    // A hot core that whitens, a coloured falloff.
    vec3 c = v_color.rgb * a + v_color.rgb * pow(k, 6.0) * 0.8;
    frag_color = vec4(toDisplay(c) * (1.0 - fog), 1.0);
  } else {
    vec3 c = mix(toDisplay(v_color.rgb * u_sprite_light), u_fog_color, fog);
    frag_color = vec4(c, v_color.a * a * (0.6 + 0.4 * (1.0 - r)));
  }
}
)";

// Positions are already in world space, so there is no model matrix. The colour sits at location
// 3, as in kMeshVertex, leaving 1 and 2 unused.
const char* const kLineVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec4 a_color;
uniform mat4 u_view_proj;
out vec4 v_color;
void main() {
  v_color = a_color;
  gl_Position = u_view_proj * vec4(a_position, 1.0);
}
)";

// Neither the tone curve nor fog is applied, so line colours are display colours and keep their
// strength at a distance.
const char* const kLineFragment = R"(
in vec4 v_color;
layout(location = 0) out vec4 frag_color;
void main() { frag_color = v_color; }
)";

// These names must match the ones passed to Program::build, which refuses a pair registered
// differently. The body pointers are constants set before any registrar runs, so the order of
// static initialisation does not matter here. Each registration needs its own line, because the
// macro builds its variable name from the line number.
ENGINE_SHADER_PROGRAM("mesh", kMeshVertex, kMeshFragment);
ENGINE_SHADER_PROGRAM("depth", kDepthVertex, kDepthFragment);
ENGINE_SHADER_PROGRAM("sky", kSkyVertex, kSkyFragment);
ENGINE_SHADER_PROGRAM("sprite", kSpriteVertex, kSpriteFragment);
ENGINE_SHADER_PROGRAM("line", kLineVertex, kLineFragment);

}  // namespace engine::gl::shaders
