// Deferred lights, added into the camera's image from the G-buffer.
//   Directional: full screen, drawn at the far plane and kept only in front of the scene's depth, so the
//   background is never shaded. It never discards: the software rasteriser tests the depth of a shader
//   that may discard only after running it, which would shade the whole screen. DirectionalShadowed is
//   the light with its shadow map: the screen-space shadow is found per pixel here rather than drawn into
//   a mask first, which would cost a full-screen pass, the depth and normal read twice and the mask
//   written and read.
//   Point: a sphere around the light; spot lights are point lights within their cone. Its back faces are
//   tested against the scene's depth, so pixels whose surface lies beyond the sphere (out of the light's
//   reach) and the background are never shaded. When the whole sphere lies beyond the near plane,
//   PointMark first marks in the stencil where its front faces lie in front of the surface, and
//   PointMarked shades only there, clearing each mark as it passes: surfaces in front of the sphere are
//   left out too. The software rasteriser tests the stencil before it runs the shader, and a mark costs
//   far less than shading. Point draws the back faces alone, for a sphere the near plane cuts into.
shader Hidden/DeferredLighting

glsl
#include "engine.glsl"
#include "lighting.glsl"
#include "gbuffer.glsl"
uniform vec4 _LightColor;

#ifdef FRAGMENT
struct Surface {
    float depth;  // window depth, as the depth buffer holds it
    vec3 position;
    vec3 albedo;
    vec3 specular;
    float smoothness;
    vec3 normal;
};

// Only where the camera's depth shows a surface: every pass's depth test keeps the background out.
Surface readSurface(vec2 uv) {
    GBufferSurface g = readGBuffer(uv);
    Surface s;
    s.depth = g.depth;
    s.position = worldPositionFromDepth(uv, g.depth);
    s.albedo = g.albedo;
    s.specular = g.specular;
    s.smoothness = g.smoothness;
    s.normal = g.normal;
    return s;
}

uniform vec4 _LightDirection;  // towards the light
layout(location = 0) out vec4 o_Color;

// The directional light on the surface, times the fraction of it that reaches there.
vec4 directionalLight(Surface s, float shadow) {
    vec3 v = normalize(_WorldSpaceCameraPos.xyz - s.position);
    vec3 lit = shadeLight(s.albedo, s.specular, s.smoothness, s.normal, normalize(_LightDirection.xyz), v, _LightColor.rgb);
    return vec4(lit * shadow, 0.0);
}

uniform vec4 _LightPosition;  // xyz, range
uniform vec4 _LightSpot;      // direction the light faces, cosine of its half angle (below -1: a point light)

// The point or spot light on the surface at this fragment.
vec4 pointLight() {
    Surface s = readSurface(gl_FragCoord.xy / _ScreenParams.xy);
    vec3 toLight = _LightPosition.xyz - s.position;
    float distance = length(toLight);
    vec3 l = toLight / max(distance, 1e-5);
    float attenuation = rangeAttenuation(distance, _LightPosition.w);
    if (_LightSpot.w >= -1.0) {
        float cosAngle = dot(-l, normalize(_LightSpot.xyz));
        attenuation *= smoothstep(_LightSpot.w, mix(_LightSpot.w, 1.0, 0.1), cosAngle);
    }
    vec3 v = normalize(_WorldSpaceCameraPos.xyz - s.position);
    vec3 lit = shadeLight(s.albedo, s.specular, s.smoothness, s.normal, l, v, _LightColor.rgb);
    // Left out rather than discarded beyond the range, for the reason the directional passes give.
    return distance < _LightPosition.w ? vec4(lit * attenuation, 0.0) : vec4(0.0);
}
#endif
endglsl

pass Directional
cull off
ztest greater
zwrite off
blend one one
glsl
#ifdef VERTEX
void main() { gl_Position = vec4(fullScreenPosition().xy, 1.0, 1.0); }
#endif
#ifdef FRAGMENT
void main() {
    Surface s = readSurface(gl_FragCoord.xy / _ScreenParams.xy);
    o_Color = directionalLight(s, 1.0);
}
#endif
endglsl

pass DirectionalShadowed
cull off
ztest greater
zwrite off
blend one one
glsl
uniform sampler2DShadow _DirectionalShadowMap;
uniform mat4 _DirectionalShadowMatrix;  // world to shadow-map uv (xy) and stored depth (z), all 0..1
uniform vec4 _DirectionalShadowParams;  // strength, depth bias, normal bias (world units), shadow distance
uniform float _DirectionalShadowDepth;  // the depth buffer's value at the shadow distance
#ifdef VERTEX
void main() { gl_Position = vec4(fullScreenPosition().xy, 1.0, 1.0); }
#endif
#ifdef FRAGMENT
// 1 lit, 0 shadowed; surfaces beyond the shadow distance are lit.
float directionalShadow(Surface s) {
    vec3 world = s.position + s.normal * _DirectionalShadowParams.z;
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
    float shadow = mix(1.0, lit * 0.25, _DirectionalShadowParams.x);
    return s.depth < _DirectionalShadowDepth ? shadow : 1.0;
}
void main() {
    Surface s = readSurface(gl_FragCoord.xy / _ScreenParams.xy);
    o_Color = directionalLight(s, directionalShadow(s));
}
#endif
endglsl

pass PointMark
cull back
ztest lequal
zwrite off
colormask 0
stencil ref 1 comp always pass replace
glsl
#ifdef VERTEX
void main() { gl_Position = objectToClip(a_Position); }
#endif
#ifdef FRAGMENT
void main() {}
#endif
endglsl

pass PointMarked
cull front
ztest gequal
zwrite off
blend one one
stencil ref 1 comp equal pass zero zfail zero
glsl
#ifdef VERTEX
void main() { gl_Position = objectToClip(a_Position); }
#endif
#ifdef FRAGMENT
void main() { o_Color = pointLight(); }
#endif
endglsl

pass Point
cull front
ztest gequal
zwrite off
blend one one
glsl
#ifdef VERTEX
void main() { gl_Position = objectToClip(a_Position); }
#endif
#ifdef FRAGMENT
void main() { o_Color = pointLight(); }
#endif
endglsl
