// Shadow-map reductions for the fog, in two-channel (RG16F) targets.
//
// Passes 0-3: the area light's exponential shadow map (ESM). Drawn with the area light's quad, whose v runs
// from 0 at the top edge to 1 at the bottom, so their vertex stage turns it into GL's bottom-up uv.
//   0  depth map ("_Shadowmap", raw depths) to ESM at half size
//   1  halves an ESM ("_MainTex")
//   2  blurs an ESM along x, 3 along y, _BlurSize texels apart; one blur iteration is pass 2 then pass 3
// The ESM is kept in log space, so a 16-bit float holds it for any exponent c ("_ESMExponent"):
//   r = log(sum of w_i exp(c z_i)) / c, the filtered occluder depth, where z is the depth as a fraction of
//       the light volume (0 on the rectangle, 1 at the far end); a receiver at depth z is then lit by
//       clamp(exp(c (r - z)), 0, 1);
//   g = sum of w_i z_i, the plainly filtered depth.
//
// Passes 4-5: the directional fog light's capture of the engine's shadow map (drawn as blits, uv from the
// bottom-left): 4 reads "_DirShadowmap" (raw depths) into (mean, variance) of each 2 x 2 block at half size,
// 5 halves them; each level is exactly half the one before. The variance is kept, not the mean square: in 16 bits E[d^2] - E[d]^2 cancels to noise far
// larger than the depth steps between casters and the fog behind them.
shader Hidden/ShadowmapBlur

glsl
#include "engine.glsl"
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
uniform vec4 _TexelSize;  // half a texel of the target: one texel of the source being halved
uniform float _ESMExponent;
uniform float _BlurSize;
VARYING vec2 v_uv;

#ifdef VERTEX
void quadVertex() {
    v_uv = vec2(a_TexCoord.x, 1.0 - a_TexCoord.y);
    gl_Position = vec4(a_Position.xy, 0.0, 1.0);
}
void blitVertex() {
    v_uv = a_TexCoord;
    gl_Position = fullScreenPosition();
}
#endif

#ifdef FRAGMENT
layout(location = 0) out vec4 o_Color;

// The 2 x 2 source block under this target texel, for sources exactly twice the target's size: fetched
// texel by texel, which a software rasteriser does four times faster than filtered taps at the centres.
ivec2 blockTexel(int i) {
    return ivec2(gl_FragCoord.xy) * 2 + ivec2(i == 1 || i == 2 ? 1 : 0, i >= 2 ? 1 : 0);
}
// The texel centres of the 2 x 2 source block under the target texel at uv.
vec2 blockTap(vec2 uv, int i) {
    vec2 corner = vec2(i == 1 || i == 2 ? 0.5 : -0.5, i >= 2 ? 0.5 : -0.5);
    return uv + corner * _TexelSize.xy;
}

// Accumulates weighted ESM samples (r in log space, g linear) around the largest r, so that no exp
// overflows whatever the exponent.
struct ESMSum {
    float top;
    float weights[7];
    vec2 samples[7];
    int count;
};

vec4 resolveESM(ESMSum e) {
    float c = max(_ESMExponent, 1e-4);
    float sum = 0.0;
    float mean = 0.0;
    for (int i = 0; i < e.count; ++i) {
        sum += e.weights[i] * exp(c * (e.samples[i].x - e.top));
        mean += e.weights[i] * e.samples[i].y;
    }
    return vec4(e.top + log(sum) / c, mean, 0.0, 0.0);
}

void addESM(inout ESMSum e, vec2 s, float weight) {
    e.samples[e.count] = s;
    e.weights[e.count] = weight;
    e.top = max(e.top, s.x);
    e.count += 1;
}

ESMSum emptyESM() {
    ESMSum e;
    e.top = -1e30;
    e.count = 0;
    return e;
}

// Seven taps _BlurSize texels apart along `direction`, binomial weights.
vec4 blurESM(vec2 direction) {
    const float kWeights[7] = float[7](1.0, 6.0, 15.0, 20.0, 15.0, 6.0, 1.0);
    vec2 stride = direction * _MainTex_TexelSize.xy * _BlurSize;
    ESMSum e = emptyESM();
    for (int i = 0; i < 7; ++i) addESM(e, textureLod(_MainTex, v_uv + stride * float(i - 3), 0.0).rg, kWeights[i] / 64.0);
    return resolveESM(e);
}
#endif
endglsl

pass DepthToESM
cull off
ztest always
zwrite off
glsl
uniform sampler2D _Shadowmap;
uniform vec4 _ZParams;  // (n / (n - f), (n + f) / (n - f)); x = 0 for a box light, whose depth is linear
#ifdef VERTEX
void main() { quadVertex(); }
#endif
#ifdef FRAGMENT
// A depth-buffer value as a fraction of the volume's depth. For a frustum z / f = 2 x / (ndc + y) and
// n / f = x / (y - x), with x, y from _ZParams.
float linear01(float d) {
    if (_ZParams.x == 0.0) return d;
    float zOverFar = 2.0 * _ZParams.x / (d * 2.0 - 1.0 + _ZParams.y);
    float nearOverFar = _ZParams.x / (_ZParams.y - _ZParams.x);
    return (zOverFar - nearOverFar) / (1.0 - nearOverFar);
}
void main() {
    ESMSum e = emptyESM();
    for (int i = 0; i < 4; ++i) {
        float z = linear01(textureLod(_Shadowmap, blockTap(v_uv, i), 0.0).r);
        addESM(e, vec2(z), 0.25);
    }
    o_Color = resolveESM(e);
}
#endif
endglsl

pass HalveESM
cull off
ztest always
zwrite off
glsl
#ifdef VERTEX
void main() { quadVertex(); }
#endif
#ifdef FRAGMENT
void main() {
    ESMSum e = emptyESM();
    for (int i = 0; i < 4; ++i) addESM(e, textureLod(_MainTex, blockTap(v_uv, i), 0.0).rg, 0.25);
    o_Color = resolveESM(e);
}
#endif
endglsl

pass BlurX
cull off
ztest always
zwrite off
glsl
#ifdef VERTEX
void main() { quadVertex(); }
#endif
#ifdef FRAGMENT
void main() { o_Color = blurESM(vec2(1.0, 0.0)); }
#endif
endglsl

pass BlurY
cull off
ztest always
zwrite off
glsl
#ifdef VERTEX
void main() { quadVertex(); }
#endif
#ifdef FRAGMENT
void main() { o_Color = blurESM(vec2(0.0, 1.0)); }
#endif
endglsl

pass DownscaleShadowmap
cull off
ztest always
zwrite off
glsl
uniform sampler2D _DirShadowmap;
#ifdef VERTEX
void main() { blitVertex(); }
#endif
#ifdef FRAGMENT
void main() {
    float d[4];
    float mean = 0.0;
    for (int i = 0; i < 4; ++i) {
        d[i] = texelFetch(_DirShadowmap, blockTexel(i), 0).r;
        mean += 0.25 * d[i];
    }
    float variance = 0.0;
    for (int i = 0; i < 4; ++i) variance += 0.25 * (d[i] - mean) * (d[i] - mean);
    o_Color = vec4(mean, variance, 0.0, 0.0);
}
#endif
endglsl

pass DownscaleMoments
cull off
ztest always
zwrite off
glsl
#ifdef VERTEX
void main() { blitVertex(); }
#endif
#ifdef FRAGMENT
void main() {
    vec2 s[4];
    float mean = 0.0;
    for (int i = 0; i < 4; ++i) {
        s[i] = texelFetch(_MainTex, blockTexel(i), 0).rg;
        mean += 0.25 * s[i].x;
    }
    // The block's variance: its texels' own, plus that of their means about the block's.
    float variance = 0.0;
    for (int i = 0; i < 4; ++i) variance += 0.25 * (s[i].y + (s[i].x - mean) * (s[i].x - mean));
    o_Color = vec4(mean, variance, 0.0, 0.0);
}
#endif
endglsl
