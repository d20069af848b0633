// The G-buffer's layout: a surface packed into one RGBA32UI texel, written by the surfaces' deferred passes
// (surface_gbuffer.glsl) and read back by every pass that lights them. One integer target instead of three
// colour ones: a software rasteriser converts and stores each target of every fragment separately, and each
// reader samples one texel instead of three.
//   x  albedo, each channel's square root in 10 bits (red lowest): finer than 8-bit sRGB at every level
//   y  specular colour and smoothness, 8-bit unorm each (red lowest)
//   z  world normal, octahedral, two 16-bit snorm (x lowest)
//   w  the surface's window depth (0..1) as a float's bits: the depth buffer's value before its 24-bit
//      rounding, so a light pass finds the surface's position in the same texel instead of sampling the
//      depth texture as well (on a software rasteriser each sample costs more than the decode)
// Where nothing was drawn the texel holds whatever the target held before: readers look only where the
// camera's depth says a surface is.
uniform highp usampler2D _CameraGBuffer;

struct GBufferSurface {
    vec3 albedo;
    vec3 specular;
    float smoothness;
    vec3 normal;  // unit length
    float depth;  // window depth, as the depth buffer holds it
};

// The unit sphere folded onto the square [-1, 1]^2: the upper half a diamond, the lower half its corners.
vec2 octahedralEncode(vec3 n) {
    vec2 p = n.xy / (abs(n.x) + abs(n.y) + abs(n.z));
    vec2 signs = vec2(p.x >= 0.0 ? 1.0 : -1.0, p.y >= 0.0 ? 1.0 : -1.0);
    return n.z >= 0.0 ? p : (1.0 - abs(p.yx)) * signs;
}
vec3 octahedralDecode(vec2 p) {
    vec3 n = vec3(p, 1.0 - abs(p.x) - abs(p.y));
    float fold = max(-n.z, 0.0);
    n.xy += vec2(n.x >= 0.0 ? -fold : fold, n.y >= 0.0 ? -fold : fold);
    return normalize(n);
}

uvec4 encodeGBuffer(vec3 albedo, vec3 specular, float smoothness, vec3 normal, float depth) {
    uvec3 root = uvec3(round(sqrt(clamp(albedo, 0.0, 1.0)) * 1023.0));
    return uvec4(root.r | (root.g << 10) | (root.b << 20), packUnorm4x8(vec4(specular, smoothness)),
                 packSnorm2x16(octahedralEncode(normal)), floatBitsToUint(depth));
}
GBufferSurface decodeGBuffer(uvec4 texel) {
    GBufferSurface s;
    vec3 root = vec3(uvec3(texel.x, texel.x >> 10, texel.x >> 20) & 1023u) / 1023.0;
    s.albedo = root * root;
    vec4 specularSmoothness = unpackUnorm4x8(texel.y);
    s.specular = specularSmoothness.rgb;
    s.smoothness = specularSmoothness.a;
    s.normal = octahedralDecode(unpackSnorm2x16(texel.z));
    s.depth = uintBitsToFloat(texel.w);
    return s;
}

// The surface at screen uv (0..1), a texel centre: the G-buffer has the camera's size and is never filtered.
// A software rasteriser samples a texture for less than it fetches a texel (it checks a fetch's bounds).
GBufferSurface readGBuffer(vec2 uv) {
    return decodeGBuffer(texture(_CameraGBuffer, uv));
}
