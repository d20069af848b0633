// The frame's post-processing curves, shared by the bloom passes and the final encode so that the light the
// bloom spreads is exactly the light the encode takes away.

// Brighter than this a channel is a fault (an overflow upstream), not light to spread over the picture.
const float kBrightestChannel = 256.0;

// The part of a linear colour above the bloom threshold: the colour scaled by how far its brightest channel
// rises above `threshold`, with a quadratic knee of half-width `knee` so that the bloom fades in instead of
// switching on. Never more than the colour itself, so taking it away leaves no negative light.
vec3 bloomBright(vec3 c, float threshold, float knee) {
    c = clamp(c, 0.0, kBrightestChannel);
    float m = max(c.r, max(c.g, c.b));
    float k = max(knee, 1e-5);
    float soft = clamp(m - threshold + k, 0.0, 2.0 * k);
    float above = max(soft * soft / (4.0 * k), m - threshold);
    return c * (above / max(m, 1e-5));
}

// Filmic shoulder: exact below kShoulderStart, then an exponential roll-off with the same slope at the
// join that approaches white but never clips. Dark and mid tones keep the values the scenes were lit for.
const float kShoulderStart = 0.6;
float filmicShoulder(float x) {
    if (x <= kShoulderStart) return x;
    float span = 1.0 - kShoulderStart;
    return kShoulderStart + span * (1.0 - exp(-(x - kShoulderStart) / span));
}
vec3 filmicShoulder(vec3 c) {
    return vec3(filmicShoulder(c.r), filmicShoulder(c.g), filmicShoulder(c.b));
}

// Most of the curve is applied to the brightest channel and the colour scaled with it, so a bright
// saturated light keeps its hue instead of bleaching; a little of the per-channel curve lets the hottest
// cores go towards white as film does. A grey value maps exactly to the curve. The curve rises, so the
// brightest channel's value on it is the brightest of the channels' values: three exponentials, not four.
const float kHighlightDesaturation = 0.25;
vec3 filmicToneMap(vec3 c) {
    c = max(c, 0.0);
    float m = max(c.r, max(c.g, c.b));
    vec3 curved = filmicShoulder(c);
    float curvedMax = max(curved.r, max(curved.g, curved.b));
    vec3 hueKept = m > 0.0 ? c * (curvedMax / m) : vec3(0.0);
    return mix(hueKept, curved, kHighlightDesaturation);
}

// The sRGB curve from three square roots instead of a power, within 0.015 of a level of 255 over 0..1 (a
// least-squares fit in the square, fourth and eighth roots): a software rasteriser evaluates it in a
// fraction of the time, and the dither that follows moves a pixel more than fifty times as far.
vec3 linearToGammaBySquareRoots(vec3 c) {
    vec3 r2 = sqrt(c), r4 = sqrt(r2), r8 = sqrt(r4);
    vec3 curve = 0.648007573 * r2 + 0.702772806 * r4 - 0.330378119 * r8 - 0.019198336 * c - 0.001246710;
    return mix(c * 12.92, curve, step(vec3(0.0031308), c));
}

// Triangular noise of +-1 level of 255 around zero, fixed per pixel: quantising a smooth gradient to 8 bits
// with it leaves grain too fine to see instead of bands.
float ditherNoise(vec2 pixel) {
    vec2 p = fract(pixel * vec2(0.1031, 0.1030));
    p += dot(p, p.yx + 33.33);
    float a = fract((p.x + p.y) * p.x);
    vec2 q = fract((pixel + 17.0) * vec2(0.1031, 0.0973));
    q += dot(q, q.yx + 33.33);
    float b = fract((q.x + q.y) * q.y);
    return (a + b - 1.0) / 255.0;
}
