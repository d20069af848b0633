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
// The widest angle is 2 atan(L / 2r) for a segment of length L: its sine and cosine are 4 L r and 4 r^2 - L^2
// over 4 r^2 + L^2, so the angles compare by their cosines and one arc tangent serves whichever wins, and
// sin theta comes from the sides already at hand: arc tangents and sines are long polynomials on a software
// rasteriser, where this runs for every fog cell.
float tubeMeanInverseSquare(vec3 a, vec3 b, float radius) {
    float r = max(radius, 1e-4);
    float la = length(a);
    float lb = length(b);
    float sides = la * lb;
    float sinSides = length(cross(a, b));  // |a| |b| sin theta
    float cosSides = dot(a, b);            // |a| |b| cos theta
    vec3 ab = b - a;
    float len2 = dot(ab, ab);
    float widestSin = 4.0 * sqrt(len2) * r, widestCos = 4.0 * r * r - len2, widestSides = 4.0 * r * r + len2;
    bool tooWide = cosSides * widestSides < widestCos * sides;
    float theta = tooWide ? atan(widestSin, widestCos) : atan(sinSides, cosSides);
    float sinTheta = tooWide ? widestSin / widestSides : sinSides / max(sides, 1e-30);
    float thetaOverSine = theta > 1e-4 ? theta / sinTheta : 1.0;
    return thetaOverSine / max(sides, r * r);
}
