/*
 * Builds the source texts of the seven shader programs by joining pieces and hands them out as one
 * table. model_vertex and fragment put HEAD first, then a string of #defines, then the shared
 * fragment pieces where needed, then a body, so the defines pick the branches of the body's
 * #ifdefs. A single Texts object, made on the first call to shader_sources, owns the joined
 * strings and fills the ShaderSource table with pointers into them. The table's order is the slot
 * order: entry i belongs to slot i + 1.
 */
#include "render/shader_sources.h"

#include <string>

// Texts are put together from pieces: the model vertex stage is one body
// whose #ifdefs give the lit and environment variants, with and without
// tangents. Every text starts with the bone count define.
namespace {

// Sizes the bone uniform arrays of every text; kMaxBone in the header carries the same number, and
// shader_set_bones cuts bone counts to it.
#define HEAD "#define MAX_BONE 10\n"

// Skinning: four (weight, bone) pairs a vertex, all four always applied.
// A bone index outside the bones given (a file may name any number) is
// read as the nearest bone that is: the uniform arrays are never indexed
// out of range. A zero-length vector stays zero instead of becoming NaN.
const char kModelVertexBody[] = R"(
uniform int nbones;
uniform vec3 bone_c[MAX_BONE];
uniform vec3 bone_t[MAX_BONE];
uniform mat3 bone_r[MAX_BONE];
varying vec3 normal;
varying vec3 viewer;
#ifdef TANGENTS
varying vec3 tangent;
#endif
#ifdef LIT
varying vec3 light;
varying vec4 diffuse;
varying vec4 ambient;
#endif

vec3 unit(vec3 v) {
  float l = length(v);
  return l > 0.0 ? v / l : v;
}

int bone_index(float b) {
  return int(floor(clamp(b, 0.0, float(nbones - 1)) + 0.5));
}

void add_bone(float w, float b, inout vec3 p, inout vec3 n, inout vec3 t) {
  int i = bone_index(b);
  mat3 r = bone_r[i];
  p += w * (r * (gl_Vertex.xyz - bone_c[i]) + bone_t[i]);
  n += w * (r * gl_Normal);
#ifdef TANGENTS
  t += w * (r * gl_MultiTexCoord1.xyz);
#endif
}

void main() {
#ifdef LIT
  light = unit(gl_LightSource[0].position.xyz);
  diffuse = gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse;
  ambient = gl_FrontMaterial.ambient * gl_LightSource[0].ambient
#ifndef NO_MODEL_AMBIENT
          + gl_LightModel.ambient * gl_FrontMaterial.ambient
#endif
          ;
  // The alpha as the fixed-function lighting gives it: the material's
  // diffuse alpha (below 1 for a fading rider).
  ambient.a = gl_FrontMaterial.diffuse.a;
#else
  gl_FrontColor = gl_Color;
#endif
#ifdef PASS_TEXCOORD
  gl_TexCoord[0] = gl_MultiTexCoord0;
#endif
  if (nbones <= 0) {
    normal = unit(gl_NormalMatrix * gl_Normal);
#ifdef TANGENTS
    tangent = unit(gl_NormalMatrix * gl_MultiTexCoord1.xyz);
#endif
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    viewer = eye.xyz / eye.w;
    gl_Position = ftransform();
  } else {
    vec3 p = vec3(0.0);
    vec3 n = vec3(0.0);
    vec3 t = vec3(0.0);
    add_bone(gl_MultiTexCoord2.x, gl_MultiTexCoord3.x, p, n, t);
    add_bone(gl_MultiTexCoord2.y, gl_MultiTexCoord3.y, p, n, t);
    add_bone(gl_MultiTexCoord2.z, gl_MultiTexCoord3.z, p, n, t);
    add_bone(gl_MultiTexCoord2.w, gl_MultiTexCoord3.w, p, n, t);
    viewer = (gl_ModelViewMatrix * vec4(p, 1.0)).xyz;
    normal = unit(gl_NormalMatrix * n);
#ifdef TANGENTS
    tangent = unit(gl_NormalMatrix * t);
#endif
    gl_Position = gl_ModelViewProjectionMatrix * vec4(p, 1.0);
  }
}
)";

// Pieces shared by the fragment stages.
const char kFragmentCommon[] = R"(
vec3 unit(vec3 v) {
  float l = length(v);
  return l > 0.0 ? v / l : v;
}

// Exponential fog by the eye distance (e^(-density z)).
vec3 fogged(vec3 colour) {
  float z = gl_FragCoord.z / gl_FragCoord.w;
  float f = clamp(exp2(-1.4426950408889634 * gl_Fog.density * z), 0.0, 1.0);
  return mix(gl_Fog.color.rgb, colour, f);
}

// The normal from a normal map texel in the frame of the surface's normal
// and tangent.
vec3 mapped_normal(vec3 nv_in, vec3 tangent_in, vec3 texel) {
  vec3 nv = unit(nv_in);
  vec3 t = unit(tangent_in - nv * dot(nv, tangent_in));
  vec3 b = cross(nv, t);
  return unit(mat3(t, b, nv) * (texel * 2.0 - 1.0));
}
)";

// Per-fragment lighting: ambient plus diffuse times N.L, multiplied by the texture, then specular
// added after the texture so the texture does not tint it, then fog. A light behind the surface
// (ndl below 0) removes both diffuse and specular. With a specular map the exponent is alpha * 128
// + 0.125: alpha 0.5 gives 64.125, and only a full alpha of 1 (128.125, past 127.875) hands over
// to the material's shininess.
const char kLitFragmentBody[] = R"(
uniform sampler2D tex;
#ifdef NORMAL_MAP
uniform sampler2D nmap;
varying vec3 tangent;
#endif
#ifdef SPECULAR_MAP
uniform sampler2D smap;
#endif
varying vec3 normal;
varying vec3 viewer;
varying vec3 light;
varying vec4 diffuse;
varying vec4 ambient;

void main() {
  vec2 st = gl_TexCoord[0].st;
#ifdef NORMAL_MAP
  vec3 n = mapped_normal(normal, tangent, texture2D(nmap, st).rgb);
#else
  vec3 n = unit(normal);
#endif
  float ndl = dot(n, light);
  float rdl = max(dot(reflect(unit(viewer), n), light), 0.0);
  if (ndl < 0.0) {
    ndl = 0.0;
    rdl = 0.0;
  }
  vec4 colour = ambient;
  colour.rgb += diffuse.rgb * ndl;
  colour *= texture2D(tex, st);
#ifdef SPECULAR_MAP
  vec4 s = texture2D(smap, st);
  float exponent = s.a * 128.0 + 0.125;
  if (exponent >= 127.875) exponent = gl_FrontMaterial.shininess;
  colour.rgb += s.rgb * gl_LightSource[0].specular.rgb * pow(rdl, exponent);
#else
  colour.rgb += gl_FrontMaterial.specular.rgb * gl_LightSource[0].specular.rgb * pow(rdl, gl_FrontMaterial.shininess);
#endif
  colour.rgb = fogged(colour.rgb);
  gl_FragColor = colour;
}
)";

// An angular map: straight up at the centre, the horizon at radius 0.25,
// straight down at the rim.
const char kEnvFragmentBody[] = R"(
uniform sampler2D tex;
uniform mat3 envmat;
#ifdef NORMAL_MAP
uniform sampler2D nmap;
varying vec3 tangent;
#endif
varying vec3 normal;
varying vec3 viewer;

void main() {
#ifdef NORMAL_MAP
  vec3 n = mapped_normal(normal, tangent, texture2D(nmap, gl_TexCoord[0].st).rgb);
#else
  vec3 n = unit(normal);
#endif
  vec3 v = unit(envmat * reflect(viewer, n));
  vec2 across = v.xz;
  float l = length(across);
  across = l > 0.0 ? across / l : vec2(0.0);
  vec2 st = across * acos(clamp(v.y, -1.0, 1.0)) * 0.15915494309189535 + 0.5;
  gl_FragColor = texture2D(tex, st) * gl_Color;
}
)";

// Used as they are, with no defines and no shared pieces, which is why the terrain normals stages
// call normalize rather than unit. Texture matrix 1 turns the vertex into coordinates on the base
// map (divided by w), while unit 0's coordinates pass through for the detail map.
const char kTerrainNormalsVertex[] = HEAD R"(
varying vec2 tc;
void main() {
  vec4 p = gl_TextureMatrix[1] * gl_Vertex;
  tc = p.xy / p.w;
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_Position = ftransform();
}
)";

// A detail normal map laid onto the base normal map; the output has the
// base map's encoding (x and z in red and blue, the light in green).
const char kTerrainNormalsFragment[] = HEAD R"(
uniform sampler2D tex;
uniform sampler2D base;
varying vec2 tc;

void main() {
  // The detail texture's turn on the screen, from how s changes across it.
  vec2 c0 = vec2(dFdx(gl_TexCoord[0].s), -dFdy(gl_TexCoord[0].s));
  float l = length(c0);
  c0 = l > 0.0 ? c0 / l : vec2(1.0, 0.0);
  mat2 turn = mat2(c0, vec2(-c0.y, c0.x));
  vec4 texel = texture2D(tex, gl_TexCoord[0].st);
  vec3 n = texel.rbg * 2.0 - 1.0;
  n.x = -n.x;
  n.xz = turn * n.xz;
  vec4 b = texture2D(base, tc);
  float light = b.g;
  vec3 r1 = b.rgb * 2.0 - 1.0;
  r1.y = sqrt(max(1.0 - r1.z * r1.z - r1.x * r1.x, 0.0));
  vec3 r0 = vec3(1.0, 0.0, 0.0);
  vec3 r2 = normalize(cross(r0, r1));
  r0 = normalize(cross(r1, r2));
  n = normalize(mat3(r0, r1, r2) * n);
  const float rim = 126.0 / 128.0;
  if (n.x * n.x + n.z * n.z > rim * rim) {
    n.y = 0.0;
    n = normalize(n) * rim;
  }
  vec3 encoded = (n + 1.0) * 0.5;
  gl_FragColor = vec4(encoded.r, light, encoded.b, texel.a);
}
)";

// Like the lit branch of the model vertex stage but with no bones, no normal and no light model
// ambient term; the normal comes from the normal map in the fragment stage. The ambient alpha is
// capped at 1 instead of taken from the diffuse alpha.
const char kTerrainVertex[] = HEAD R"(
varying vec3 viewer;
varying vec3 light;
varying vec4 diffuse;
varying vec4 ambient;
void main() {
  light = normalize(gl_LightSource[0].position.xyz);
  diffuse = gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse;
  ambient = gl_FrontMaterial.ambient * gl_LightSource[0].ambient;
  ambient.a = min(ambient.a, 1.0);
  gl_TexCoord[0] = gl_MultiTexCoord0;
  vec4 eye = gl_ModelViewMatrix * gl_Vertex;
  viewer = eye.xyz / eye.w;
  gl_Position = ftransform();
}
)";

// The normal map's red and blue give x and z, and y is rebuilt from them, so the green channel is
// free to hold a shade. That shade scales diffuse and specular but not ambient. The specular map's
// red is the strength and green the exponent, with no fallback to the material's shininess. For
// example x = 0.8, z = 0.8 give 1 - 1.28 below zero, so y is clamped to 0.
const char kTerrainFragmentBody[] = R"(
uniform sampler2D tex;
uniform sampler2D nmap;
uniform sampler2D smap;
varying vec3 viewer;
varying vec3 light;
varying vec4 diffuse;
varying vec4 ambient;

void main() {
  vec2 st = gl_TexCoord[0].st;
  vec4 m = texture2D(nmap, st);
  float shade = m.g;
  vec3 n = m.rgb * 2.0 - 1.0;
  // A worn map can put x and z outside the unit circle.
  n.y = sqrt(max(1.0 - n.z * n.z - n.x * n.x, 0.0));
  n = unit(gl_NormalMatrix * n);
  float ndl = dot(n, light);
  float rdl = max(dot(reflect(unit(viewer), n), light), 0.0);
  if (ndl < 0.0) {
    ndl = 0.0;
    rdl = 0.0;
  }
  vec4 colour = ambient;
  colour.rgb += diffuse.rgb * ndl * shade;
  colour *= texture2D(tex, st);
  vec4 s = texture2D(smap, st);
  float exponent = s.g * 128.0 + 0.125;
  colour.rgb += s.r * gl_LightSource[0].specular.rgb * pow(rdl, exponent) * shade;
  colour.rgb = fogged(colour.rgb);
  gl_FragColor = colour;
}
)";

// HEAD comes first so that MAX_BONE and the defines are in place before the body's #ifdefs and
// arrays.
std::string model_vertex(const char* defines) { return std::string(HEAD) + defines + kModelVertexBody; }
// The shared pieces sit between the defines and the body, so every body can call unit, fogged and
// mapped_normal.
std::string fragment(const char* defines, const char* body) {
  return std::string(HEAD) + defines + kFragmentCommon + body;
}

// sources points into vertex and fragment_ of the same object, so the table holds only while that
// object lives unchanged.
struct Texts {
  std::string vertex[7], fragment_[7];
  ShaderSource sources[7];
  Texts() {
    // Lit stages pass the texture coordinates on, because the lit fragment stage always samples
    // `tex` at them.
    const char* lit = "#define LIT\n#define PASS_TEXCOORD\n";
    const char* lit_tangents = "#define LIT\n#define PASS_TEXCOORD\n#define TANGENTS\n";
    vertex[0] = model_vertex(lit);
    fragment_[0] = fragment("", kLitFragmentBody);
    // No LIT and no PASS_TEXCOORD: the vertex stage passes the vertex colour that the environment
    // fragment stage multiplies by. Without a normal map, that fragment stage reads no texture
    // coordinates.
    vertex[1] = model_vertex("");
    fragment_[1] = fragment("", kEnvFragmentBody);
    vertex[2] = model_vertex(lit_tangents);
    fragment_[2] = fragment("#define NORMAL_MAP\n", kLitFragmentBody);
    // Still unlit, but the normal map needs both texture coordinates and tangents.
    vertex[3] = model_vertex("#define PASS_TEXCOORD\n#define TANGENTS\n");
    fragment_[3] = fragment("#define NORMAL_MAP\n", kEnvFragmentBody);
    // norm_spec_lit shares norm_lit's vertex stage and differs only in its fragment defines.
    vertex[4] = model_vertex(lit_tangents);
    fragment_[4] = fragment("#define NORMAL_MAP\n#define SPECULAR_MAP\n", kLitFragmentBody);
    vertex[5] = kTerrainNormalsVertex;
    fragment_[5] = kTerrainNormalsFragment;
    vertex[6] = kTerrainVertex;
    fragment_[6] = fragment("", kTerrainFragmentBody);
    // Index i is slot i + 1, so these names follow the slot enum from kShaderLit on.
    const char* names[7] = {"lit", "env", "norm_lit", "norm_env", "norm_spec_lit", "terrain_normals", "terrain"};
    // The pointers come from c_str of this object's own strings.
    for (int i = 0; i < 7; ++i) sources[i] = {names[i], vertex[i].c_str(), fragment_[i].c_str()};
  }
};

}  // namespace

// The table of seven entries is built on the first call. C++ makes that one-time construction safe
// even if several threads call at once, and the table then lasts until the program exits.
const ShaderSource* shader_sources() {
  static const Texts texts;
  return texts.sources;
}
