// The engine's opaque surface: albedo (colour x texture x vertex colour), specular colour and smoothness,
// emission.
// Drawn into the G-buffer for deferred lighting, into shadow maps, and lit forward when asked.
shader Standard
tags RenderType=Opaque Queue=Geometry
default _Color 1 1 1 1
default _MainTex white
default _SpecColor 0.04 0.04 0.04 1
default _Glossiness 0.3
default _EmissionColor 0 0 0 0

glsl
#include "engine.glsl"
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _SpecColor;
uniform float _Glossiness;
uniform vec4 _EmissionColor;  // linear
uniform vec4 _AmbientLight;   // linear, from the scene's RenderSettings

VARYING vec3 v_worldPos;
VARYING vec3 v_normal;
VARYING vec2 v_uv;
VARYING vec4 v_color;  // white unless the mesh has colours (generated meshes shade themselves with them)

#ifdef VERTEX
void main() {
    vec4 world = _ObjectToWorld * vec4(a_Position, 1.0);
    v_worldPos = world.xyz;
    v_normal = objectToWorldNormal(a_Normal);
    v_uv = a_TexCoord;
    v_color = a_Color;
    gl_Position = _MatrixVP * world;
}
#endif
endglsl

pass Deferred
tags LightMode=Deferred
glsl
#ifdef FRAGMENT
layout(location = 0) out vec4 o_Albedo;    // albedo (stored sRGB)
layout(location = 1) out vec4 o_Specular;  // specular colour, smoothness
layout(location = 2) out vec4 o_Normal;    // world normal
layout(location = 3) out vec4 o_Light;     // emission and ambient: where the lights add up
void main() {
    vec4 albedo = _Color * texture(_MainTex, v_uv) * v_color;
    vec3 n = normalize(v_normal);
    o_Albedo = vec4(albedo.rgb, 1.0);
    o_Specular = vec4(_SpecColor.rgb, _Glossiness);
    o_Normal = vec4(n, 1.0);
    o_Light = vec4(_EmissionColor.rgb + _AmbientLight.rgb * albedo.rgb, 1.0);
}
#endif
endglsl

pass ShadowCaster
tags LightMode=ShadowCaster
colormask 0
glsl
#ifdef FRAGMENT
void main() {}
#endif
endglsl

pass Forward
tags LightMode=Forward
glsl
#include "lighting.glsl"
#ifdef FRAGMENT
uniform vec4 _MainLightDirection;  // towards the light
uniform vec4 _MainLightColor;
layout(location = 0) out vec4 o_Color;
void main() {
    vec4 albedo = _Color * texture(_MainTex, v_uv) * v_color;
    vec3 n = normalize(v_normal);
    vec3 v = normalize(_WorldSpaceCameraPos.xyz - v_worldPos);
    vec3 lit = shadeLight(albedo.rgb, _SpecColor.rgb, _Glossiness, n, _MainLightDirection.xyz, v, _MainLightColor.rgb);
    o_Color = vec4(lit + _AmbientLight.rgb * albedo.rgb + _EmissionColor.rgb, 1.0);
}
#endif
endglsl
