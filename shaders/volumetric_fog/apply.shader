// The fog over the camera's opaque image: each pixel's colour is dimmed by the transmittance to its depth
// and gains the light scattered in front of it (volumetric_fog.glsl).
shader Hidden/VolumetricFog/ApplyToOpaque
pass Apply
cull off
ztest always
zwrite off
glsl
#include "engine.glsl"
VARYING vec2 v_uv;
#ifdef VERTEX
void main() {
    v_uv = a_TexCoord;
    gl_Position = fullScreenPosition();
}
#endif
#ifdef FRAGMENT
#include "volumetric_fog.glsl"
uniform sampler2D _MainTex;
uniform sampler2D _CameraDepthTexture;
layout(location = 0) out vec4 o_Color;
void main() {
    vec4 color = texture(_MainTex, v_uv);
    float depth = texture(_CameraDepthTexture, v_uv).r;
    o_Color = vec4(applyVolumetricFog(color.rgb, v_uv, linearEyeDepth(depth)), color.a);
}
#endif
endglsl
