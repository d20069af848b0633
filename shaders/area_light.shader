// Area light: a one-sided rectangle of radiance _LightColor (linear), added to the lit image from the G-buffer
// after the deferred lighting, on the light's proxy cube (drawn inside-out with no depth test, so the camera
// may stand inside it). Pass 0 is shadowed by the light's depth map, pass 1 is not.
//
// A shadowed light shades most of what it lights outside its depth map's volume, where the shadow is 1, so
// its shadow taps are paid only inside: pass 2 marks in the stencil the surfaces within the volume (grown
// by the most the shadow lookup lifts a receiver), pass 1 shades where nothing is marked and pass 0, drawn
// on the volume, where something is, clearing the mark as it goes. The stencil test runs before the
// shading on a software rasteriser when the shader neither discards nor writes depth, so a pixel is shaded
// by one pass only. An unshadowed light draws pass 1 alone, over a stencil that holds no marks.
//
// Shading with linearly transformed cosines (Heitz, Dupuy, Hill and Neubelt 2016): seen from the shaded
// point in the frame of its normal (z) and view (in the xz-plane, +x), the rectangle is carried through a
// lobe's inverse transform M^-1 and the clamped-cosine integral of the result, clipped at the horizon, is
// that lobe's integral over the rectangle. Diffuse uses Disney's lobe, specular GGX.
//
// Lookup tables, 64 x 64, bilinear and clamped: x is the roughness index u (perceptual roughness u / 63,
// alpha its square), y the view index v with cos(theta_v) = 1 - v / 63; texel centres at (index + 0.5) / 64.
// The matrix tables hold M^-1 entries 0, 2, 4, 6 in column-major order, that is (m00, m20, m11, m02), with
// m22 taken as 1. _AmpDiffAmpSpecFresnel holds Disney's directional albedo times pi, GGX's albedo and its
// Schlick-weighted albedo.
shader Hidden/AreaLight

glsl
#include "engine.glsl"
#include "gbuffer.glsl"
uniform sampler2D _CameraDepthTexture;
uniform vec4 _LightColor;
uniform mat4 _LightVerts;  // row i: corner i in world space
uniform sampler2D _TransformInv_Diffuse;
uniform sampler2D _TransformInv_Specular;
uniform sampler2D _AmpDiffAmpSpecFresnel;
// The light's depth map, read as raw depths, and how to filter it. Widths are in shadow-map uv units.
uniform sampler2D _Shadowmap;
uniform mat4 _ShadowProjectionMatrix;        // world to the shadow camera's clip space
uniform float _ShadowReceiverWidth;          // half-width of the blocker search next to the light
uniform float _ShadowReceiverDistanceScale;  // how much wider the search grows at the far end
uniform vec4 _ShadowLightWidth;              // penumbra filter half-width at the near (x) and far (y) end
uniform float _ShadowBias;                   // in units of the volume's depth

// The shadow camera's depth range, read from its matrix: the matrix is a projection after a rigid
// transform, so its third row is m22 times the fourth (perspective) plus m23 in w.
struct ShadowDepth {
    bool orthographic;
    float m22;
    float m23;
    float near;
    float far;
};

ShadowDepth shadowDepth(mat4 rows) {
    ShadowDepth sd;
    sd.orthographic = dot(rows[3].xyz, rows[3].xyz) < 0.25;
    sd.m22 = dot(rows[2].xyz, rows[3].xyz);
    sd.m23 = rows[2].w - sd.m22 * rows[3].w;
    sd.near = sd.m23 / (-1.0 - sd.m22);
    sd.far = sd.m23 / (1.0 - sd.m22);
    return sd;
}

// How far the shadow lookup lifts a receiver off its surface, two texels of the map (a texel is 2 w / (m11
// res) in world units), as a fraction of the receiver's w in the shadow camera (its eye depth, or 1 for a
// box-shaped light).
float shadowLift(mat4 rows) { return 4.0 / (length(rows[1].xyz) * float(textureSize(_Shadowmap, 0).x)); }

#ifdef VERTEX
// The proxy cube. It may reach past the far plane; its far side pinned there still covers every lit pixel.
vec4 proxyClipPosition() {
    vec4 clip = objectToClip(a_Position);
    clip.z = min(clip.z, clip.w);
    return clip;
}

// The unit cube's corners moved onto the depth map's volume, grown so that it holds every surface whose
// lifted receiver falls inside: a receiver at eye depth e is lifted by k e (k = shadowLift), which moves it
// by at most k (1 + m) in x or y of the map's clip space (m the larger of m00 and m11) and keeps e within
// a factor 1 -+ k of its own. A box-shaped light lifts by k alike everywhere. Grown a percent more for the
// rounding of depth tests along the faces.
vec4 shadowVolumeClipPosition() {
    mat4 rows = transpose(_ShadowProjectionMatrix);
    ShadowDepth sd = shadowDepth(rows);
    float k = shadowLift(rows);
    vec3 corner = sign(a_Position);
    vec4 clip;
    if (sd.orthographic) {
        vec3 grow = vec3(1.0) + k * vec3(length(rows[0].xyz), length(rows[1].xyz), length(rows[2].xyz));
        clip = vec4(corner * grow * 1.01, 1.0);
    } else {
        float grow = (1.0 + k * (1.0 + max(length(rows[0].xyz), length(rows[1].xyz)))) * 1.01;
        float e = corner.z < 0.0 ? sd.near / (1.0 + k) / 1.01 : sd.far / max(1.0 - k, 0.05) * 1.01;
        clip = vec4(corner.xy * grow * e, sd.m22 * e + sd.m23, e);
    }
    vec4 world = inverse(_ShadowProjectionMatrix) * clip;
    clip = _MatrixVP * vec4(world.xyz / world.w, 1.0);
    clip.z = min(clip.z, clip.w);
    return clip;
}
#endif

#ifdef FRAGMENT
layout(location = 0) out vec4 o_Color;

const float kPi = 3.14159265;

struct Surface {
    vec3 position;
    vec3 albedo;
    vec3 specular;
    float smoothness;
    vec3 normal;
};

// False where nothing was drawn and outside the proxy volume. The passes never discard but add nothing
// there: the software rasteriser tests the depth of a shader that may discard only after running it, so
// the light would be shaded over every pixel its proxy covers, the background and all that lies beyond the
// proxy included, instead of only where the depth test keeps the proxy.
bool readSurface(out Surface s) {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture(_CameraDepthTexture, uv).r;
    s.position = worldPositionFromDepth(uv, d);
    vec3 local = (_WorldToObject * vec4(s.position, 1.0)).xyz;
    GBufferSurface g = readGBuffer(uv);
    s.albedo = g.albedo;
    s.specular = g.specular;
    s.smoothness = g.smoothness;
    s.normal = g.normal;
    return d < 1.0 && all(lessThanEqual(abs(local), vec3(0.5)));
}

// The arc from a to b (unit vectors) contributes acos(a.b) times the z of their normalised cross product.
// theta / sin(theta) comes from a rational fit (Hill and Heitz 2016), within 2e-6 of it over the whole
// range, instead of an arc cosine and a square root: on a software rasteriser those are long polynomials run
// for every edge of both lobes at every pixel of the proxy.
float edgeIntegral(vec3 a, vec3 b) {
    float x = dot(a, b);
    float y = abs(x);
    float fit = (0.8543985 + (0.4965155 + 0.0145206 * y) * y) / (3.4175940 + (4.1616724 + y) * y);
    // The fit is of theta / sin(theta) / (2 pi); past a right angle it is pi / sin(theta) minus the fit's
    // value at -x.
    float thetaOverSin = 2.0 * kPi * (x > 0.0 ? fit : 0.5 * inversesqrt(max(1.0 - x * x, 1e-7)) - fit);
    return thetaOverSin * (a.x * b.y - a.y * b.x);
}

// The clamped-cosine integral over the rectangle (corners c, relative to the shaded point, in the lobe
// frame) carried through `minv`: clipped to z > 0 and summed edge by edge. Each edge keeps its part above
// the horizon, and where the rectangle dips below it the clipped polygon closes along the horizon from the
// point where it leaves to the point where it comes back: a convex polygon crosses a plane at most twice,
// so every cut edge ends at one of those two points. Written without a list of clipped corners, whose
// indexing a software rasteriser pays per pixel. The back of the light gives a negative sum, which reads as
// nothing.
float polygonIntegral(mat3 minv, vec3 c[4]) {
    vec3 p[4];
    for (int i = 0; i < 4; ++i) p[i] = minv * c[i];
    vec3 leaves = vec3(0.0, 0.0, 1.0);
    vec3 returns = vec3(0.0, 0.0, 1.0);
    bool crosses = false;
    for (int i = 0; i < 4; ++i) {
        vec3 a = p[i];
        vec3 b = p[i == 3 ? 0 : i + 1];
        if ((a.z > 0.0) != (b.z > 0.0)) {
            vec3 x = mix(a, b, a.z / (a.z - b.z));
            if (a.z > 0.0)
                leaves = x;
            else
                returns = x;
            crosses = true;
        }
    }
    leaves = normalize(leaves);
    returns = normalize(returns);
    vec3 u[4];
    for (int i = 0; i < 4; ++i) u[i] = normalize(p[i]);
    float sum = 0.0;
    for (int i = 0; i < 4; ++i) {
        int j = i == 3 ? 0 : i + 1;
        bool aAbove = p[i].z > 0.0;
        bool bAbove = p[j].z > 0.0;
        if (aAbove || bAbove) sum += edgeIntegral(aAbove ? u[i] : returns, bAbove ? u[j] : leaves);
    }
    if (crosses) sum += edgeIntegral(leaves, returns);
    return max(sum / (2.0 * kPi), 0.0);
}

mat3 inverseTransform(vec4 t) { return mat3(vec3(t.x, 0.0, t.y), vec3(0.0, t.z, 0.0), vec3(t.w, 0.0, 1.0)); }

// The light's contribution at the surface, unshadowed.
vec3 areaLight(Surface s) {
    vec3 n = s.normal;
    vec3 v = normalize(_WorldSpaceCameraPos.xyz - s.position);
    float nv = clamp(dot(n, v), 0.0, 1.0);
    vec3 t1 = v - n * dot(n, v);
    if (dot(t1, t1) < 1e-8) t1 = abs(n.x) < 0.9 ? cross(n, vec3(1.0, 0.0, 0.0)) : cross(n, vec3(0.0, 1.0, 0.0));
    t1 = normalize(t1);
    vec3 t2 = cross(n, t1);
    mat3 toFrame = transpose(mat3(t1, t2, n));
    mat4 corners = transpose(_LightVerts);
    vec3 c[4];
    for (int i = 0; i < 4; ++i) c[i] = toFrame * (corners[i].xyz - s.position);

    vec2 lutUV = (vec2(1.0 - s.smoothness, 1.0 - nv) * 63.0 + 0.5) / 64.0;
    vec4 amplitudes = texture(_AmpDiffAmpSpecFresnel, lutUV);
    float diffuse = polygonIntegral(inverseTransform(texture(_TransformInv_Diffuse, lutUV)), c) * amplitudes.r / kPi;
    float specular = polygonIntegral(inverseTransform(texture(_TransformInv_Specular, lutUV)), c);
    // Schlick's Fresnel over the lobe; reflectances below 2 % (no specular) lose their grazing rise too.
    vec3 f0 = s.specular;
    float f90 = clamp(50.0 * max(f0.r, max(f0.g, f0.b)), 0.0, 1.0);
    vec3 specularColor = f0 * amplitudes.g + (f90 - f0) * amplitudes.b;
    return _LightColor.rgb * (s.albedo * diffuse + specularColor * specular);
}
#endif
endglsl

// Where the stencil marks the volume, each pixel once: both sides of the volume are drawn, and the first
// to reach a pixel clears its mark.
pass Shadowed
cull off
ztest gequal
zwrite off
blend one one
stencil ref 0 comp notequal pass zero
glsl
#ifdef VERTEX
void main() { gl_Position = shadowVolumeClipPosition(); }
#endif

#ifdef FRAGMENT
const vec2 kDisc[16] = vec2[16](vec2(-0.9466, -0.1842), vec2(-0.7073, 0.5814), vec2(-0.5524, -0.7513),
    vec2(-0.4203, 0.0642), vec2(-0.2480, -0.3411), vec2(-0.1557, 0.8853), vec2(-0.0390, -0.9560),
    vec2(0.0349, 0.3817), vec2(0.1311, -0.5370), vec2(0.2346, -0.0506), vec2(0.3372, 0.6997),
    vec2(0.4587, -0.8533), vec2(0.5718, 0.2661), vec2(0.6574, -0.3984), vec2(0.8397, 0.5179),
    vec2(0.9391, -0.1143));

// Depth-buffer values as fractions of the volume's depth, 0 on the rectangle and 1 at the far end.
vec4 linear01(ShadowDepth sd, vec4 d) {
    if (sd.orthographic) return d;
    vec4 z = sd.m23 / (d * 2.0 - 1.0 - sd.m22);
    return (z - sd.near) / (sd.far - sd.near);
}

// The depth-buffer value whose fraction of the volume's depth is z: the inverse of linear01.
float depthBufferValue(ShadowDepth sd, float z) {
    if (sd.orthographic) return z;
    float eye = max(sd.near + z * (sd.far - sd.near), 1e-6);
    return (sd.m23 / eye + sd.m22 + 1.0) * 0.5;
}

// Bilinearly weighted depth comparison of the four texels around uv against the receiver's depth-buffer
// value d: 1 lit, 0 shadowed. linear01 only grows with the stored value, so the texels compare as stored,
// without four divisions per tap.
float compareBilinear(vec2 uv, float d, float res) {
    vec4 lit = step(vec4(d), textureGather(_Shadowmap, uv, 0));
    vec2 f = fract(uv * res - 0.5);
    // Gather order: (0, 1), (1, 1), (1, 0), (0, 0).
    return mix(mix(lit.w, lit.z, f.x), mix(lit.x, lit.y, f.x), f.y);
}

// Percentage-closer soft shadows: the blockers found in the search region set the penumbra's width
// (narrower as the receiver nears its blocker), over which the comparisons are averaged.
float areaLightShadow(vec3 position, vec3 normal) {
    mat4 rows = transpose(_ShadowProjectionMatrix);
    ShadowDepth sd = shadowDepth(rows);
    float res = float(textureSize(_Shadowmap, 0).x);
    // The receiver is lifted off its surface by two texels of the map there, so that a lit surface never
    // shadows itself.
    float w = (_ShadowProjectionMatrix * vec4(position, 1.0)).w;
    vec4 clip = _ShadowProjectionMatrix * vec4(position + normal * (shadowLift(rows) * w), 1.0);
    if (clip.w <= 0.0) return 1.0;
    vec3 ndc = clip.xyz / clip.w;
    if (any(greaterThan(abs(ndc), vec3(1.0)))) return 1.0;  // outside the light volume: no shadow known
    vec2 uv = ndc.xy * 0.5 + 0.5;
    float z = linear01(sd, vec4(ndc.z * 0.5 + 0.5)).x - _ShadowBias;

    float search = _ShadowReceiverWidth * (1.0 + _ShadowReceiverDistanceScale * z);
    float blockerSum = 0.0;
    float blockers = 0.0;
    for (int i = 0; i < 16; ++i) {
        float b = linear01(sd, vec4(textureLod(_Shadowmap, uv + kDisc[i] * search, 0.0).r)).x;
        if (b < z) {
            blockerSum += b;
            blockers += 1.0;
        }
    }
    if (blockers == 0.0) return 1.0;
    float blocker = blockerSum / blockers;
    float width = mix(_ShadowLightWidth.x, _ShadowLightWidth.y, clamp(z, 0.0, 1.0)) *
                  min((z - blocker) / max(blocker, 1e-3), 1.0);
    width = clamp(width, 0.5 / res, max(search, 0.5 / res));
    float lit = 0.0;
    float d = depthBufferValue(sd, z);
    for (int i = 0; i < 16; ++i) lit += compareBilinear(uv + kDisc[i] * width, d, res);
    return lit / 16.0;
}

void main() {
    Surface s;
    bool inside = readSurface(s);
    vec3 light = areaLight(s);
    // Where the light adds next to nothing its shadow is not worth looking up.
    bool adds = inside && max(light.r, max(light.g, light.b)) >= 1e-4;
    float shadow = adds ? areaLightShadow(s.position, s.normal) : 1.0;
    o_Color = adds ? vec4(light * shadow, 0.0) : vec4(0.0);
}
#endif
endglsl

// Where the stencil holds no mark.
pass Unshadowed
cull front
ztest gequal
zwrite off
blend one one
stencil ref 0 comp equal
glsl
#ifdef VERTEX
void main() { gl_Position = proxyClipPosition(); }
#endif

#ifdef FRAGMENT
void main() {
    Surface s;
    bool inside = readSurface(s);
    vec3 light = areaLight(s);
    o_Color = inside ? vec4(light, 0.0) : vec4(0.0);
}
#endif
endglsl

// Marks the surfaces inside the depth map's volume (see shadowVolumeClipPosition): along a pixel's ray the
// volume has one face in front and one behind, and a surface between them has only the one behind it
// failing the depth test. Whichever way the faces wind, the mark is not 0 there and 0 before and beyond.
pass ShadowVolume
cull off
ztest less
zwrite off
colormask 0
stencil comp always zfailback incrwrap zfailfront decrwrap
glsl
#ifdef VERTEX
void main() { gl_Position = shadowVolumeClipPosition(); }
#endif

#ifdef FRAGMENT
void main() { o_Color = vec4(0.0); }
#endif
endglsl
