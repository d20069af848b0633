// A sea of mist seen from above: a wide horizontal layer of drifting cloud, drawn over what lies beneath it.
//
// Its opacity and the brightness of its tops come from value noise in world space that two wind speeds carry
// along, so the layer billows slowly. Where the layer meets geometry it thins out over _SoftDepth metres,
// so islands dip into it instead of cutting it with a hard line. Far away it thickens into _FarColor, which
// the scene's sky is expected to hold below its horizon, so the sea has no edge against the sky.
// It is the mist itself: the volumetric fog is not applied over it.
shader Art/MistSea
tags RenderType=Transparent Queue=Transparent-10
default _Color 0.15 0.16 0.19 0.8
default _TopColor 0.3 0.32 0.38 1
default _FarColor 0.15 0.16 0.19 1
default _Wind 0.5 0.2 -0.25 0.35
default _NoiseScale 0.045
default _SoftDepth 6
default _FarDistance 220

pass Forward
tags LightMode=Forward
blend srcalpha oneminussrcalpha
zwrite off
cull off
glsl
#include "engine.glsl"
uniform vec4 _Color;     // linear; alpha the layer's opacity where the noise is average
uniform vec4 _TopColor;  // the lit tops of the billows
uniform vec4 _FarColor;
uniform vec4 _Wind;      // xy: the large billows' drift, zw: the small ones', metres per second
uniform float _NoiseScale;
uniform float _SoftDepth;
uniform float _FarDistance;
uniform sampler2D _CameraDepthTexture;

VARYING vec3 v_worldPos;

#ifdef VERTEX
void main() {
    vec4 world = _ObjectToWorld * vec4(a_Position, 1.0);
    v_worldPos = world.xyz;
    gl_Position = _MatrixVP * world;
}
#endif

#ifdef FRAGMENT
layout(location = 0) out vec4 o_Color;

float hash(vec2 p) {
    p = fract(p * vec2(0.1031, 0.1030));
    p += dot(p, p.yx + 33.33);
    return fract((p.x + p.y) * p.x);
}
float valueNoise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x), u.y);
}

void main() {
    float t = _Time.y;
    vec2 p = v_worldPos.xz * _NoiseScale;
    float billows = valueNoise(p + _Wind.xy * _NoiseScale * t) * 0.55 +
                    valueNoise(p * 2.3 + _Wind.zw * _NoiseScale * 2.3 * t) * 0.3 +
                    valueNoise(p * 5.1 - _Wind.xy * _NoiseScale * 5.1 * t) * 0.15;

    float opacity = clamp(_Color.a * (0.55 + billows), 0.0, 1.0);
    vec3 color = mix(_Color.rgb, _TopColor.rgb, smoothstep(0.45, 0.8, billows));

    float eyeDepth = linearEyeDepth(gl_FragCoord.z);
    float sceneDepth = linearEyeDepth(texture(_CameraDepthTexture, gl_FragCoord.xy / _ScreenParams.xy).r);
    opacity *= clamp((sceneDepth - eyeDepth) / max(_SoftDepth, 1e-3), 0.0, 1.0);

    float far = smoothstep(0.0, 1.0, eyeDepth / max(_FarDistance, 1e-3));
    color = mix(color, _FarColor.rgb, far);
    opacity = mix(opacity, 1.0, far);
    o_Color = vec4(color, opacity);
}
#endif
endglsl
