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

// Two passes, both only where nothing was drawn: the sky's colours over the whole view, then the disc and its
// halo added only over the square around the sun outside which the halo adds less light than an 8-bit
// picture can show (kFaintest), so that the view away from the sun, most of it most of the time, is spared
// their arc cosine, derivatives and exponential.
pass Sky
cull off
ztest lequal
zwrite off
glsl
#include "engine.glsl"
uniform vec4 _SkyColor;
uniform vec4 _HorizonColor;
uniform vec4 _GroundColor;
uniform vec4 _BlendWidths;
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
    float h = normalize(v_ray).y;
    float width = max(h >= 0.0 ? _BlendWidths.x : _BlendWidths.y, 1e-3);
    float away = 1.0 - exp(-(h * h) / (width * width));
    vec3 sky = mix(_HorizonColor.rgb, h >= 0.0 ? _SkyColor.rgb : _GroundColor.rgb, away);
    o_Color = vec4(sky * _Exposure, 1.0);
}
#endif
endglsl

pass Sun
cull off
ztest lequal
zwrite off
blend one one
glsl
#include "engine.glsl"
uniform vec4 _SunDirection;
uniform vec4 _SunColor;
uniform vec4 _SunShape;
uniform float _SunFollowsLight;
uniform vec4 _MainLightDirection;
uniform float _Exposure;
VARYING vec3 v_ray;
vec3 sunDirection() {
    return normalize(_SunFollowsLight > 0.5 ? _MainLightDirection.xyz : _SunDirection.xyz);
}
#ifdef VERTEX
// Linear light the halo may leave out beyond its square: a tenth of a level of 255 where the sky is darkest.
const float kFaintest = 1e-4;
// Degrees from the sun beyond which its halo is fainter than kFaintest, with a degree to spare for the
// disc's edge; at most 85, short of the right angle at which the square would have no edge (the widest
// halo of the game's skies, the dawn's, adds a fiftieth of a level there).
float sunReach() {
    float peak = max(_SunColor.r, max(_SunColor.g, _SunColor.b)) * _SunShape.y * _Exposure;
    float halo = peak > kFaintest ? max(_SunShape.z, 1e-3) * log(peak / kFaintest) : 0.0;
    return min(_SunShape.x + halo + 1.0, 85.0);
}
void main() {
    // The square that holds the cone of sunReach() around the sun, one unit from the camera, its corners at
    // the quad's; set on the far plane, the rays through it interpolate to every pixel's exactly.
    vec3 sun = sunDirection();
    vec3 across = normalize(cross(abs(sun.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0), sun));
    vec3 up = cross(sun, across);
    v_ray = sun + tan(radians(sunReach())) * (a_Position.x * across + a_Position.y * up);
    gl_Position = (_MatrixP * vec4(mat3(_MatrixV) * v_ray, 1.0)).xyww;
}
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 o_Color;
void main() {
    float angle = degrees(acos(clamp(dot(normalize(v_ray), sunDirection()), -1.0, 1.0)));
    float edge = max(fwidth(angle), 1e-4);
    float disc = 1.0 - smoothstep(_SunShape.x - edge, _SunShape.x + edge, angle);
    float halo = _SunShape.y * exp(-max(angle - _SunShape.x, 0.0) / max(_SunShape.z, 1e-3));
    o_Color = vec4(_SunColor.rgb * max(disc, halo) * _Exposure, 0.0);
}
#endif
endglsl
