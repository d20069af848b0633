// The engine's opaque surface, shared by its shaders: albedo (colour x texture x vertex colour), specular
// colour and smoothness, emission; the vertex stage and the albedo (surface_gbuffer.glsl: the deferred
// pass's outputs). _MAINTEX is on only where the draw sets _MainTex (texture_keyword): without it the
// texture is its white default, and a software rasteriser would sample it at every fragment for nothing.
#include "engine.glsl"
uniform vec4 _Color;
uniform vec4 _SpecColor;
uniform float _Glossiness;
uniform vec4 _EmissionColor;  // linear
uniform vec4 _AmbientLight;   // linear, from the scene's RenderSettings

VARYING vec3 v_worldPos;
VARYING vec3 v_normal;
VARYING vec4 v_color;  // white unless the mesh has colours (generated meshes shade themselves with them)
#ifdef _MAINTEX
uniform sampler2D _MainTex;
VARYING vec2 v_uv;
#endif

#ifdef VERTEX
void main() {
    vec4 world = _ObjectToWorld * vec4(a_Position, 1.0);
    v_worldPos = world.xyz;
    v_normal = objectToWorldNormal(a_Normal);
#ifdef _MAINTEX
    v_uv = a_TexCoord;
#endif
    v_color = a_Color;
    gl_Position = _MatrixVP * world;
}
#endif

#ifdef FRAGMENT
vec4 surfaceAlbedo() {
#ifdef _MAINTEX
    return _Color * texture(_MainTex, v_uv) * v_color;
#else
    return _Color * v_color;
#endif
}
#endif
