// A sky of three colours: zenith, horizon and ground, blended by the height of the view direction, with an
// optional sun (or moon) disc and its halo. Colours are linear (material files give them gamma-space under
// "colors").
//
// Both blends leave the horizon with zero slope (a Gaussian in the height of the view direction), so the
// sky and the ground side meet without a crease; _BlendWidths.x and .y are the heights of the view direction
// at which the sky and the ground are 63% of the way from the horizon colour to their own. The disc has an edge one pixel wide wherever it is drawn.
// _SunShape: x the disc's angular radius in degrees, y the halo's brightness next to the disc as a share
// of the disc's, z the halo's angular width in degrees. _SunFollowsLight 1 puts the disc where the scene's
// directional light comes from, so the moon and the light's shadows agree.
shader Skybox/Gradient
tags RenderType=Background Queue=Background
default _SkyColor 0.18 0.38 0.75 1
default _HorizonColor 0.75 0.82 0.9 1
default _GroundColor 0.2 0.18 0.16 1
default _SunDirection 0.3 0.6 0.5 0
default _SunColor 0 0 0 0
default _SunShape 1 0.1 6 0
default _BlendWidths 0.32 0.12 0 0
default _SunFollowsLight 0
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
uniform vec4 _SunShape;
uniform vec4 _BlendWidths;
uniform float _SunFollowsLight;
uniform vec4 _MainLightDirection;
uniform float _Exposure;
// From the camera to the far plane; the far plane's points run evenly across the screen, so the corners'
// rays interpolate to every pixel's exactly.
VARYING vec3 v_ray;
#ifdef VERTEX
void main() {
    vec4 far = _MatrixInvVP * vec4(a_Position.xy, 1.0, 1.0);
    v_ray = far.xyz / far.w - _WorldSpaceCameraPos.xyz;
    gl_Position = vec4(a_Position.xy, 1.0, 1.0);  // on the far plane: only where nothing was drawn
}
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 o_Color;
void main() {
    vec3 dir = normalize(v_ray);
    float h = dir.y;
    float width = max(h >= 0.0 ? _BlendWidths.x : _BlendWidths.y, 1e-3);
    float away = 1.0 - exp(-(h * h) / (width * width));
    vec3 sky = mix(_HorizonColor.rgb, h >= 0.0 ? _SkyColor.rgb : _GroundColor.rgb, away);

    vec3 sunDirection = normalize(_SunFollowsLight > 0.5 ? _MainLightDirection.xyz : _SunDirection.xyz);
    float angle = degrees(acos(clamp(dot(dir, sunDirection), -1.0, 1.0)));
    float edge = max(fwidth(angle), 1e-4);
    float disc = 1.0 - smoothstep(_SunShape.x - edge, _SunShape.x + edge, angle);
    float halo = _SunShape.y * exp(-max(angle - _SunShape.x, 0.0) / max(_SunShape.z, 1e-3));
    sky += _SunColor.rgb * max(disc, halo);
    o_Color = vec4(sky * _Exposure, 1.0);
}
#endif
endglsl
