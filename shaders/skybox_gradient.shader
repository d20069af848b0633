// A sky of three colours: zenith, horizon and ground, blended by the height of the view direction, with an
// optional sun disc. Colours are linear (material files give them gamma-space under "colors").
shader Skybox/Gradient
tags RenderType=Background Queue=Background
default _SkyColor 0.18 0.38 0.75 1
default _HorizonColor 0.75 0.82 0.9 1
default _GroundColor 0.2 0.18 0.16 1
default _SunDirection 0.3 0.6 0.5 0
default _SunColor 0 0 0 0
default _Exposure 1

pass Sky
cull off
ztest lequal
zwrite off
glsl
#include "engine.glsl"
uniform vec4 _SkyColor;
uniform vec4 _HorizonColor;
uniform vec4 _GroundColor;
uniform vec4 _SunDirection;
uniform vec4 _SunColor;
uniform float _Exposure;
VARYING vec2 v_ndc;
#ifdef VERTEX
void main() {
    v_ndc = a_Position.xy;
    gl_Position = vec4(a_Position.xy, 1.0, 1.0);  // on the far plane: only where nothing was drawn
}
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 o_Color;
void main() {
    vec4 far = _MatrixInvVP * vec4(v_ndc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - _WorldSpaceCameraPos.xyz);
    float h = dir.y;
    vec3 sky = h >= 0.0 ? mix(_HorizonColor.rgb, _SkyColor.rgb, pow(h, 0.5)) : mix(_HorizonColor.rgb, _GroundColor.rgb, pow(-h, 0.35));
    float sun = max(dot(dir, normalize(_SunDirection.xyz)), 0.0);
    sky += _SunColor.rgb * pow(sun, 400.0);
    o_Color = vec4(sky * _Exposure, 1.0);
}
#endif
endglsl
