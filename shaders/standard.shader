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
#include "surface.glsl"
endglsl

pass Deferred
tags LightMode=Deferred
texture_keyword _MAINTEX _MainTex
glsl
#ifdef FRAGMENT
#include "surface_gbuffer.glsl"
void main() { writeGBuffer(normalize(v_normal)); }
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
texture_keyword _MAINTEX _MainTex
glsl
#include "lighting.glsl"
#ifdef FRAGMENT
uniform vec4 _MainLightDirection;  // towards the light
uniform vec4 _MainLightColor;
layout(location = 0) out vec4 o_Color;
void main() {
    vec4 albedo = surfaceAlbedo();
    vec3 n = normalize(v_normal);
    vec3 v = normalize(_WorldSpaceCameraPos.xyz - v_worldPos);
    vec3 lit = shadeLight(albedo.rgb, _SpecColor.rgb, _Glossiness, n, _MainLightDirection.xyz, v, _MainLightColor.rgb);
    o_Color = vec4(lit + _AmbientLight.rgb * albedo.rgb + _EmissionColor.rgb, 1.0);
}
#endif
endglsl
