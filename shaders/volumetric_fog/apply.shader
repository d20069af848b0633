// The fog over the camera's opaque image: each pixel's colour is dimmed by the transmittance to its depth
// and gains the light scattered in front of it (volumetric_fog.glsl).
//
// Drawn on the far plane, testing greater: over the camera's depth (Graphics::blitOverSurfaces) it shades
// only the surfaces, and the pixels that the sky paints over right after are spared; with no depth bound
// the test passes everywhere.
shader Hidden/VolumetricFog/ApplyToOpaque
pass Apply
cull off
ztest greater
zwrite off
glsl
#include "engine.glsl"
VARYING vec2 v_uv;
#ifdef VERTEX
void main() {
    v_uv = a_TexCoord;
    gl_Position = vec4(a_Position.xy, 1.0, 1.0);
}
#endif
#ifdef FRAGMENT
#include "volumetric_fog.glsl"
uniform sampler2D _MainTex;
uniform sampler2D _CameraDepthTexture;
layout(location = 0) out vec4 o_Color;
void main() {
    // Each pixel reads its own texel of the image and the depth, which the camera's passes sample by the
    // nearest texel: llvmpipe samples so for less than it fetches a texel, whose bounds it checks.
    vec4 color = texture(_MainTex, v_uv);
    float depth = texture(_CameraDepthTexture, v_uv).r;
    o_Color = vec4(applyVolumetricFog(color.rgb, v_uv, linearEyeDepth(depth)), color.a);
}
#endif
endglsl
