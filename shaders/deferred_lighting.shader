// Deferred lights, added into the camera's image from the G-buffer.
//   Directional: full screen, shadowed by the screen-space shadow mask (white when unshadowed); drawn at the
//   far plane and kept only in front of the scene's depth, so the background is never shaded.
//   Point: a sphere around the light drawn inside-out; spot lights are point lights within their cone. Its
//   back faces are tested against the scene's depth, so pixels whose surface lies beyond the sphere (out of
//   the light's reach) and the background are never shaded.
shader Hidden/DeferredLighting

glsl
#include "engine.glsl"
#include "lighting.glsl"
#include "gbuffer.glsl"
uniform sampler2D _CameraDepthTexture;
uniform vec4 _LightColor;

#ifdef FRAGMENT
struct Surface {
    vec3 position;
    vec3 albedo;
    vec3 specular;
    float smoothness;
    vec3 normal;
};

// False where nothing was drawn (the background).
bool readSurface(vec2 uv, out Surface s) {
    float d = texture(_CameraDepthTexture, uv).r;
    s.position = worldPositionFromDepth(uv, d);
    GBufferSurface g = readGBuffer();
    s.albedo = g.albedo;
    s.specular = g.specular;
    s.smoothness = g.smoothness;
    s.normal = g.normal;
    return d < 1.0;
}
#endif
endglsl

pass Directional
cull off
ztest greater
zwrite off
blend one one
glsl
uniform vec4 _LightDirection;  // towards the light
uniform sampler2D _ShadowMask;
#ifdef VERTEX
void main() { gl_Position = vec4(fullScreenPosition().xy, 1.0, 1.0); }
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 o_Color;
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    Surface s;
    if (!readSurface(uv, s)) discard;
    vec3 v = normalize(_WorldSpaceCameraPos.xyz - s.position);
    float shadow = texture(_ShadowMask, uv).r;
    vec3 lit = shadeLight(s.albedo, s.specular, s.smoothness, s.normal, normalize(_LightDirection.xyz), v, _LightColor.rgb);
    o_Color = vec4(lit * shadow, 0.0);
}
#endif
endglsl

pass Point
cull front
ztest gequal
zwrite off
blend one one
glsl
uniform vec4 _LightPosition;  // xyz, range
uniform vec4 _LightSpot;      // direction the light faces, cosine of its half angle (below -1: a point light)
#ifdef VERTEX
void main() { gl_Position = objectToClip(a_Position); }
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 o_Color;
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    Surface s;
    if (!readSurface(uv, s)) discard;
    vec3 toLight = _LightPosition.xyz - s.position;
    float distance = length(toLight);
    if (distance >= _LightPosition.w) discard;
    vec3 l = toLight / max(distance, 1e-5);
    float attenuation = rangeAttenuation(distance, _LightPosition.w);
    if (_LightSpot.w >= -1.0) {
        float cosAngle = dot(-l, normalize(_LightSpot.xyz));
        attenuation *= smoothstep(_LightSpot.w, mix(_LightSpot.w, 1.0, 0.1), cosAngle);
    }
    vec3 v = normalize(_WorldSpaceCameraPos.xyz - s.position);
    vec3 lit = shadeLight(s.albedo, s.specular, s.smoothness, s.normal, l, v, _LightColor.rgb);
    o_Color = vec4(lit * attenuation, 0.0);
}
#endif
endglsl
