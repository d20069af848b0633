// Tube light: a segment from _LightPos.xyz along _LightAxis.xyz, _LightLength long, with radius _LightRadius,
// added to the lit image from the G-buffer after the deferred lighting, on the light's proxy sphere stretched
// into a capsule around the segment (drawn inside-out with no depth test, so the camera may stand inside it).
//
// _LightColor (linear) is the light's intensity spread evenly over the segment; a Lambertian surface of
// albedo a gets a * _LightColor * E, E the segment's mean of cos(theta) / d^2 (horizon-clipped), so a
// sphere light (length 0) falls off as cos(theta) / d^2 from its centre. The reach's window and the shadow
// planes are those of tube_light.glsl, which the fog shares.
// Specular: GGX towards the point of the capsule nearest the reflected ray, widened for the capsule's size.
shader Hidden/TubeLight

pass Tube
cull front
ztest gequal
zwrite off
blend one one
glsl
#include "engine.glsl"
#include "tube_light.glsl"
#include "gbuffer.glsl"
uniform sampler2D _CameraDepthTexture;
uniform vec4 _LightPos;   // lower end of the segment, 1 / range^2
uniform vec4 _LightAxis;  // unit direction of the segment
uniform float _LightRadius;
uniform float _LightLength;
uniform vec4 _LightColor;
uniform vec4 _ShadowPlane0;
uniform float _ShadowPlaneFeather0;
uniform vec4 _ShadowPlane1;
uniform float _ShadowPlaneFeather1;

#ifdef VERTEX
void main() {
    // The proxy sphere, as large as the reach beyond the axis, has its halves (texture v 1 and 0) moved
    // out to the two ends of the segment: a capsule around the segment, all that the light reaches.
    vec3 world = objectToWorld(a_Position) + _LightAxis.xyz * (_LightLength * (a_TexCoord.y - 0.5));
    gl_Position = _MatrixVP * vec4(world, 1.0);
    // The proxy may reach past the far plane; its far side pinned there still covers every lit pixel.
    gl_Position.z = min(gl_Position.z, gl_Position.w);
}
#endif

#ifdef FRAGMENT
layout(location = 0) out vec4 o_Color;

const float kPi = 3.14159265;

// Mean over the segment from a to b (relative to the shaded point) of cos(theta) / d^2, the part below the
// horizon cut off (scaling the mean by the part kept). Closed form of the line integral; `minDist2` keeps
// it finite on the segment itself.
float segmentIrradiance(vec3 a, vec3 b, vec3 n, float minDist2) {
    float na = dot(n, a);
    float nb = dot(n, b);
    if (na <= 0.0 && nb <= 0.0) return 0.0;
    float kept = 1.0;
    if (na < 0.0 || nb < 0.0) {
        float t = na / (na - nb);  // where the segment crosses the horizon
        if (na < 0.0) {
            a = mix(a, b, t);
            kept = 1.0 - t;
        } else {
            b = mix(a, b, t);
            kept = t;
        }
    }
    float la = length(a);
    float lb = length(b);
    float denominator = max(la * lb + dot(a, b), 2.0 * minDist2);
    return kept * (dot(n, a) / max(la, 1e-6) + dot(n, b) / max(lb, 1e-6)) / denominator;
}

float ggx(float nh, float alpha) {
    float a2 = alpha * alpha;
    float d = nh * nh * (a2 - 1.0) + 1.0;
    return a2 / (kPi * d * d);
}

float smithVisibility(float nl, float nv, float alpha) {
    float a2 = alpha * alpha;
    float gl = nv * sqrt(nl * nl * (1.0 - a2) + a2);
    float gv = nl * sqrt(nv * nv * (1.0 - a2) + a2);
    return 0.5 / max(gl + gv, 1e-5);
}

void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float depth = texture(_CameraDepthTexture, uv).r;
    vec3 position = worldPositionFromDepth(uv, depth);

    float fade = tubeShadowPlane(_ShadowPlane0, _ShadowPlaneFeather0, position) *
                 tubeShadowPlane(_ShadowPlane1, _ShadowPlaneFeather1, position);

    vec3 a = _LightPos.xyz - position;
    vec3 axis = _LightAxis.xyz * _LightLength;
    vec3 b = a + axis;
    float t = _LightLength > 0.0 ? clamp(-dot(a, axis) / dot(axis, axis), 0.0, 1.0) : 0.0;
    float radius = max(_LightRadius, 0.0);
    float beyond = max(length(a + axis * t) - radius, 0.0);
    float window = tubeRangeWindow(beyond, min(_LightPos.w, 1e30));

    GBufferSurface surface = readGBuffer(uv);
    vec3 albedo = surface.albedo;
    vec3 n = surface.normal;
    vec3 v = normalize(_WorldSpaceCameraPos.xyz - position);

    vec3 light = albedo * segmentIrradiance(a, b, n, radius * radius);

    // The point of the segment nearest the reflected ray, then of the capsule around it.
    vec3 r = reflect(-v, n);
    float ra = dot(r, axis);
    float denom = dot(axis, axis) - ra * ra;
    float ts = denom > 1e-6 ? clamp((dot(r, a) * ra - dot(a, axis)) / denom, 0.0, 1.0) : t;
    vec3 toSegment = a + axis * ts;
    vec3 toRay = dot(toSegment, r) * r - toSegment;
    vec3 toLight = toSegment + toRay * clamp(radius / max(length(toRay), 1e-6), 0.0, 1.0);
    float dist = max(length(toLight), 1e-4);
    vec3 l = toLight / dist;
    float nl = dot(n, l);
    float nv = max(dot(n, v), 1e-4);
    vec3 f0 = surface.specular;
    float f90 = clamp(50.0 * max(f0.r, max(f0.g, f0.b)), 0.0, 1.0);
    if (nl > 0.0 && f90 > 0.0) {
        float perceptual = 1.0 - surface.smoothness;
        float alpha = max(perceptual * perceptual, 2e-3);
        // A wider lobe for a light of angular size radius / dist, with its energy kept.
        float widened = clamp(alpha + radius / (2.0 * dist), 0.0, 1.0);
        float normalization = (alpha / widened) * (alpha / widened);
        vec3 h = normalize(l + v);
        vec3 fresnel = f0 + (f90 - f0) * pow(1.0 - clamp(dot(v, h), 0.0, 1.0), 5.0);
        float brdf = ggx(clamp(dot(n, h), 0.0, 1.0), widened) * smithVisibility(nl, nv, widened) * normalization;
        light += fresnel * (kPi * brdf * nl / (dist * dist));
    }

    // Nothing is discarded, only left out: the software rasteriser tests the depth of a shader that may
    // discard only after running it, which would shade every pixel the proxy covers, the background and
    // all that lies beyond the proxy included, instead of only where the depth test keeps the proxy.
    bool lit = depth < 1.0 && fade > 0.0 && window > 0.0;
    o_Color = lit ? vec4(_LightColor.rgb * light * window * fade, 0.0) : vec4(0.0);
}
#endif
endglsl
