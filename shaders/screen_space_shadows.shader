// The directional light's shadow seen from the camera: 1 lit, 0 shadowed, per screen pixel.
shader Hidden/ScreenSpaceShadows
pass Mask
cull off
ztest always
zwrite off
glsl
#include "engine.glsl"
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture2;
uniform sampler2DShadow _DirectionalShadowMap;
uniform mat4 _DirectionalShadowMatrix;  // world to shadow-map uv (xy) and stored depth (z), all 0..1
uniform vec4 _DirectionalShadowParams;  // strength, depth bias, normal bias (world units), shadow distance
#ifdef VERTEX
void main() { gl_Position = fullScreenPosition(); }
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 o_Mask;
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture(_CameraDepthTexture, uv).r;
    if (d >= 1.0 || linearEyeDepth(d) > _DirectionalShadowParams.w) {
        o_Mask = vec4(1.0);
        return;
    }
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).xyz);
    vec3 world = worldPositionFromDepth(uv, d) + normal * _DirectionalShadowParams.z;
    vec4 coord = _DirectionalShadowMatrix * vec4(world, 1.0);
    coord.xyz /= coord.w;
    float reference = coord.z - _DirectionalShadowParams.y;
    vec2 texel = vec2(1.0) / vec2(textureSize(_DirectionalShadowMap, 0));
    // Four filtered comparisons half a texel around the point: a 3 x 3 texel tent, as soft as nine taps a
    // texel apart and less than half their cost.
    float lit = 0.0;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            lit += texture(_DirectionalShadowMap, vec3(coord.xy + (vec2(float(x), float(y)) - 0.5) * texel, reference));
    lit *= 0.25;
    o_Mask = vec4(mix(1.0, lit, _DirectionalShadowParams.x));
}
#endif
endglsl
