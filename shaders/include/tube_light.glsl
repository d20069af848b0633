// What a tube light (a segment with a radius, reaching R beyond its surface, clipped by up to two shadow
// planes) gives a point, shared by the tube light's own shader and the fog's inject kernel, so that a surface
// and the fog around it see the same light.

// The reach ends smoothly at R = 1 / sqrt(invRange2) beyond the surface: window (1 - (s / R)^4)^2 at
// distance s from it.
float tubeRangeWindow(float beyondSurface, float invRange2) {
    float x = beyondSurface * beyondSurface * invRange2;
    float window = clamp(1.0 - x * x, 0.0, 1.0);
    return window * window;
}

// A shadow plane (n, w) with feather f keeps clamp((w - n.x) / f, 0, 1) of the light at x: the light is gone
// on the side n points to and fades in over f behind the plane. (0, 0, 0, 1) with feather 1 keeps it all.
float tubeShadowPlane(vec4 plane, float feather, vec3 x) {
    return clamp((plane.w - dot(plane.xyz, x)) / max(feather, 1e-4), 0.0, 1.0);
}

// Mean over the segment a..b (relative to the lit point) of 1 / d^2, what a point in a medium receives from
// a uniform line source (a surface receives the mean of cos / d^2 instead). The segment spans the angle theta
// at the point, and the mean is theta / |a x b| = (theta / sin theta) / (|a| |b|): for a segment shrunk to a
// point 1 / d^2. Inside the capsule of `radius` around the segment it stays at about its value on the
// capsule's surface: theta no wider than the surface's widest, the distances no shorter than the radius.
float tubeMeanInverseSquare(vec3 a, vec3 b, float radius) {
    float r = max(radius, 1e-4);
    float la = length(a);
    float lb = length(b);
    float theta = atan(length(cross(a, b)), dot(a, b));
    theta = min(theta, 2.0 * atan(length(b - a), 2.0 * r));
    float thetaOverSine = theta > 1e-4 ? theta / sin(theta) : 1.0;
    return thetaOverSine / max(la * lb, r * r);
}
