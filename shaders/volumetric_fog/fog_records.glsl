// The fog's GPU records, byte for byte as VolumetricFog packs them, in std140 as in std430: a vec3 followed by
// a float shares one 16-byte slot, and every record is a whole number of slots. VolumetricFog.h
// static_asserts the same sizes.

struct PointLightParams {  // 32 bytes
    vec3 pos;
    float range;  // 1 / (range x range mult)^2
    vec3 color;
    float padding;
};

struct TubeLightParams {  // 48 bytes
    vec3 start;
    float range;  // 1 / (range x range mult)^2, the reach beyond the tube's surface
    vec3 end;
    float radius;
    vec3 color;
    float padding;
};

struct TubeLightShadowPlaneParams {  // 48 bytes
    vec4 plane0;  // (n, n.q): lit where dot(n, x) < w; (0, 0, 0, 1) is no plane
    vec4 plane1;
    float feather0;
    float feather1;
    float padding0;
    float padding1;
};

struct AreaLightParams {  // 96 bytes
    mat4 mat;   // world to the light's clip space, z linear from -1 (rectangle) to +1 (far end)
    vec4 pos;   // (-forward, 0) for a box, (apex, 1) for a frustum
    vec3 color;
    float bounded;
};

struct FogEllipsoidParams {  // 64 bytes
    vec3 pos;
    float radius;   // squared
    vec3 axis;      // the stretch axis (the object's down)
    float stretch;  // 1 / stretch - 1
    float density;
    float noiseAmount;
    float noiseSpeed;
    float noiseScale;
    float feather;  // 1 - feather: the fraction of the radius at full density
    float blend;    // 0 additive, 1 multiplicative
    float padding1;
    float padding2;
};

// A directional light's shadow parameters as CopyShadowParams writes them (336 bytes): per cascade the
// world-to-shadow matrix (to map uv in xy and stored depth in z, all 0..1) and the sphere it covers
// (xyz centre, w radius), then the squared radii. The engine renders one map, so all four cascades are it.
struct ShadowParams {
    mat4 worldToShadow[4];
    vec4 splitSpheres[4];
    vec4 splitSqRadii;
};
