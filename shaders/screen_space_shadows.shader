// The directional light's shadow seen from the camera: 1 lit, 0 shadowed, per screen pixel. Drawn over a
// mask cleared to 1 as a quad at the shadow distance, kept only in front of the scene's depth, so the
// background and the surfaces out of the shadow's reach are never shaded.
shader Hidden/ScreenSpaceShadows
pass Mask
cull off
ztest greater
zwrite off
glsl
#include "engine.glsl"
#include "gbuffer.glsl"
uniform sampler2D _CameraDepthTexture;
uniform sampler2DShadow _DirectionalShadowMap;
uniform mat4 _DirectionalShadowMatrix;  // world to shadow-map uv (xy) and stored depth (z), all 0..1
uniform vec4 _DirectionalShadowParams;  // strength, depth bias, normal bias (world units), shadow distance
#ifdef VERTEX
void main() {
    // At the far plane at most, where the depth of the background does not pass the test.
    vec4 reach = _MatrixP * vec4(0.0, 0.0, -_DirectionalShadowParams.w, 1.0);
    gl_Position = vec4(a_Position.xy * reach.w, min(reach.z, reach.w), reach.w);
}
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 o_Mask;
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture(_CameraDepthTexture, uv).r;
    vec3 normal = readGBuffer().normal;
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
