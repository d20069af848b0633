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
// Each pixel reads its own texel of the image and the depth: a fetch, where a filtered read of the same
// value would cost four.
vec4 texelAt(sampler2D image, vec2 uv) {
    ivec2 size = textureSize(image, 0);
    return texelFetch(image, clamp(ivec2(uv * vec2(size)), ivec2(0), size - 1), 0);
}
void main() {
    vec4 color = texelAt(_MainTex, v_uv);
    float depth = texelAt(_CameraDepthTexture, v_uv).r;
    o_Color = vec4(applyVolumetricFog(color.rgb, v_uv, linearEyeDepth(depth)), color.a);
}
#endif
endglsl
