// Alpha-blended surfaces, lit forward by the main light and the ambient light. With VOLUMETRIC_FOG on
// (while a fog camera draws its transparent geometry) they take the fog of the volume in front of them.
shader Transparent
tags RenderType=Transparent Queue=Transparent
default _Color 1 1 1 0.5
default _MainTex white
default _SpecColor 0.04 0.04 0.04 1
default _Glossiness 0.3
default _EmissionColor 0 0 0 0

pass Forward
tags LightMode=Forward
blend srcalpha oneminussrcalpha
zwrite off
multi_compile _ VOLUMETRIC_FOG
glsl
#include "engine.glsl"
#include "lighting.glsl"
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _SpecColor;
uniform float _Glossiness;
uniform vec4 _EmissionColor;
uniform vec4 _AmbientLight;
uniform vec4 _MainLightDirection;
uniform vec4 _MainLightColor;

VARYING vec3 v_worldPos;
VARYING vec3 v_normal;
VARYING vec2 v_uv;

#ifdef VERTEX
void main() {
    vec4 world = _ObjectToWorld * vec4(a_Position, 1.0);
    v_worldPos = world.xyz;
    v_normal = objectToWorldNormal(a_Normal);
    v_uv = a_TexCoord;
    gl_Position = _MatrixVP * world;
}
#endif

#ifdef FRAGMENT
#ifdef VOLUMETRIC_FOG
#include "volumetric_fog.glsl"
#endif
layout(location = 0) out vec4 o_Color;
void main() {
    vec4 albedo = _Color * texture(_MainTex, v_uv);
    vec3 n = normalize(v_normal);
    vec3 v = normalize(_WorldSpaceCameraPos.xyz - v_worldPos);
    vec3 lit = shadeLight(albedo.rgb, _SpecColor.rgb, _Glossiness, n, _MainLightDirection.xyz, v, _MainLightColor.rgb);
    vec3 color = lit + _AmbientLight.rgb * albedo.rgb + _EmissionColor.rgb;
#ifdef VOLUMETRIC_FOG
    color = applyVolumetricFog(color, gl_FragCoord.xy / _ScreenParams.xy, linearEyeDepth(gl_FragCoord.z));
#endif
    o_Color = vec4(color, albedo.a);
}
#endif
endglsl
