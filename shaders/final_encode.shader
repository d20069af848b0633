// The frame's linear colours encoded as sRGB for the display (and for pictures).
//
// With POST_PROCESS (a scene with post-processing) the frame is exposed, its bloom exchanged for the light
// above the threshold, tone-mapped by a filmic shoulder instead of clipped, and dithered before the 8-bit
// quantisation. Without it the colours are clamped to 0..1, exactly as they were lit.
//
// FRAME_STRETCHED: the frame has another size than the target and is stretched over it, filtered; else it
// is read texel for pixel as an image, which costs a software rasteriser a fraction of a filtered sample and
// skips the sampler's work of a texel fetch.
shader Hidden/FinalEncode
pass Encode
cull off
ztest always
zwrite off
multi_compile _ POST_PROCESS
multi_compile _ FRAME_STRETCHED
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
#ifdef FRAME_STRETCHED
uniform sampler2D _MainTex;
#else
layout(rgba16f, binding = 0) readonly uniform highp image2D _MainTex;
#endif
#ifdef POST_PROCESS
#include "post_processing.glsl"
uniform sampler2D _BloomTex;
uniform float _Exposure;
uniform float _BloomIntensity;
uniform float _BloomThreshold;
uniform float _BloomKnee;
#endif
layout(location = 0) out vec4 o_Color;
void main() {
#ifdef FRAME_STRETCHED
    vec3 c = texture(_MainTex, v_uv).rgb;
#else
    vec3 c = imageLoad(_MainTex, ivec2(gl_FragCoord.xy)).rgb;
#endif
#ifdef POST_PROCESS
    c += _BloomIntensity * (textureLod(_BloomTex, v_uv, 0.0).rgb - bloomBright(c, _BloomThreshold, _BloomKnee));
    vec3 g = linearToGammaBySquareRoots(filmicToneMap(c * _Exposure)) + ditherNoise(gl_FragCoord.xy);
    o_Color = vec4(clamp(g, 0.0, 1.0), 1.0);
#else
    o_Color = vec4(linearToGamma(clamp(c, 0.0, 1.0)), 1.0);
#endif
}
#endif
endglsl
