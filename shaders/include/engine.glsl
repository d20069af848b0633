// Inputs the engine gives every shader, and helpers built on them. Written once for GLSL 4.50 and ES 3.10.
//
// Matrices are column-major, applied to column vectors; projections give clip z from -1 to +1.
// Camera values describe the camera now rendering; _ObjectToWorld is the object drawn.
// Full-screen passes (blits) get a quad whose a_Position.xy are already clip-space coordinates and whose
// a_TexCoord runs 0..1 from the bottom-left: use fullScreenPosition() for them.

uniform mat4 _ObjectToWorld;
uniform mat4 _WorldToObject;
uniform mat4 _MatrixV;
uniform mat4 _MatrixP;
uniform mat4 _MatrixVP;
uniform mat4 _MatrixInvV;
uniform mat4 _MatrixInvP;
uniform mat4 _MatrixInvVP;
uniform vec4 _WorldSpaceCameraPos;  // xyz
uniform vec4 _ProjectionParams;     // 1, near, far, 1 / far
uniform vec4 _ScreenParams;         // width, height, 1 + 1 / width, 1 + 1 / height
uniform vec4 _ZBufferParams;        // depth buffer to linear: x = 1 - far / near, y = far / near, z = x / far, w = y / far
uniform vec4 _Time;                 // t / 20, t, 2t, 3t in game seconds

#ifdef VERTEX
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec4 a_Tangent;
layout(location = 3) in vec2 a_TexCoord;
layout(location = 4) in vec4 a_Color;
#define VARYING out
#else
#define VARYING in
#endif

vec3 objectToWorld(vec3 p) { return (_ObjectToWorld * vec4(p, 1.0)).xyz; }
vec4 objectToClip(vec3 p) { return _MatrixVP * (_ObjectToWorld * vec4(p, 1.0)); }
vec3 objectToWorldNormal(vec3 n) { return normalize(transpose(mat3(_WorldToObject)) * n); }

#ifdef VERTEX
vec4 fullScreenPosition() { return vec4(a_Position.xy, 0.0, 1.0); }
#endif

// A depth-buffer value (0..1) as distance along the view direction, and as a fraction of the far plane.
float linearEyeDepth(float d) { return 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w); }
float linear01Depth(float d) { return 1.0 / (_ZBufferParams.x * d + _ZBufferParams.y); }

// The world position seen at screen uv (0..1) with depth-buffer value d.
vec3 worldPositionFromDepth(vec2 uv, float d) {
    vec4 p = _MatrixInvVP * vec4(uv * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);
    return p.xyz / p.w;
}

// The sRGB transfer function (IEC 61966-2-1), per channel.
vec3 gammaToLinear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}
vec3 linearToGamma(vec3 c) {
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
