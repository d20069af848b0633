// Bloom: the light above a threshold spread over a chain of ever smaller images and gathered back.
//
// Every filter here has weights that sum to one, so each level holds the same light as the thresholded
// frame, only spread wider; the final encode takes the thresholded light away from the frame and adds this
// spread back, which moves light around without making any.
//   Prefilter   the thresholded frame at a quarter of its size: each target texel is the mean of the 4 x 4
//               frame texels under it, thresholded one by one (texel-exact, so the mean is the frame's)
//   Downsample  halves "_MainTex": four bilinear taps that tile the 4 x 4 source texels around the target
//   Upsample    the next smaller level "_MainTex" with four bilinear taps half a texel around the target
//               (a tent over 3 x 3 of its texels), blended over this level's own
//               downsample "_BloomLevel": (1 - _BloomScatter) of the level and _BloomScatter of the wider
shader Hidden/Bloom

glsl
#include "engine.glsl"
#include "post_processing.glsl"
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
uniform sampler2D _BloomLevel;
uniform float _BloomThreshold;
uniform float _BloomKnee;
uniform float _BloomScatter;
VARYING vec2 v_uv;

#ifdef VERTEX
void main() {
    v_uv = a_TexCoord;
    gl_Position = fullScreenPosition();
}
#endif
endglsl

pass Prefilter
cull off
ztest always
zwrite off
glsl
#ifdef FRAGMENT
layout(location = 0) out vec4 o_Color;
void main() {
    ivec2 size = textureSize(_MainTex, 0);
    ivec2 base = ivec2(gl_FragCoord.xy) * 4;
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 16; ++i) {
        ivec2 texel = min(base + ivec2(i & 3, i >> 2), size - 1);
        sum += bloomBright(texelFetch(_MainTex, texel, 0).rgb, _BloomThreshold, _BloomKnee);
    }
    o_Color = vec4(sum / 16.0, 1.0);
}
#endif
endglsl

pass Downsample
cull off
ztest always
zwrite off
glsl
#ifdef FRAGMENT
layout(location = 0) out vec4 o_Color;
void main() {
    vec2 d = _MainTex_TexelSize.xy;
    vec3 sum = textureLod(_MainTex, v_uv + vec2(-d.x, -d.y), 0.0).rgb;
    sum += textureLod(_MainTex, v_uv + vec2(d.x, -d.y), 0.0).rgb;
    sum += textureLod(_MainTex, v_uv + vec2(-d.x, d.y), 0.0).rgb;
    sum += textureLod(_MainTex, v_uv + vec2(d.x, d.y), 0.0).rgb;
    o_Color = vec4(sum * 0.25, 1.0);
}
#endif
endglsl

pass Upsample
cull off
ztest always
zwrite off
glsl
#ifdef FRAGMENT
layout(location = 0) out vec4 o_Color;
void main() {
    vec2 d = _MainTex_TexelSize.xy * 0.5;
    vec3 wide = textureLod(_MainTex, v_uv + vec2(-d.x, -d.y), 0.0).rgb + textureLod(_MainTex, v_uv + vec2(d.x, -d.y), 0.0).rgb +
                textureLod(_MainTex, v_uv + vec2(-d.x, d.y), 0.0).rgb + textureLod(_MainTex, v_uv + vec2(d.x, d.y), 0.0).rgb;
    vec3 own = textureLod(_BloomLevel, v_uv, 0.0).rgb;
    o_Color = vec4(mix(own, wide * 0.25, _BloomScatter), 1.0);
}
#endif
endglsl
