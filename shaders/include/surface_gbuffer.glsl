// What a surface's deferred pass writes (after surface.glsl, in a fragment stage): the G-buffer for a
// world normal (its layout in gbuffer.glsl), and emission with ambient light into the camera's image.
#include "gbuffer.glsl"
layout(location = 0) out highp uvec4 o_GBuffer;
layout(location = 1) out vec4 o_Light;  // emission and ambient: where the lights add up
void writeGBuffer(vec3 n) {
    vec4 albedo = surfaceAlbedo();
    o_GBuffer = encodeGBuffer(albedo.rgb, _SpecColor.rgb, _Glossiness, n, gl_FragCoord.z);
    o_Light = vec4(_EmissionColor.rgb + _AmbientLight.rgb * albedo.rgb, 1.0);
}
