// Sampling the fog's scatter volume: the apply pass over the opaque image, and every transparent shader
// while VOLUMETRIC_FOG is on. Needs engine.glsl.
//
// Layout of the volume (the inject kernel's slice distribution): x and y follow the screen; slice
// coordinate w (0..1 over the depth) maps to t, the view depth as a fraction of the fog's far distance, by
// t = n + (1 - n) w^2 with n = near / far, so slices are thin near the camera and grow with distance.
// Texel (x, y, k) holds the light scattered in front of, and the transmittance to, the slice's far edge
// w = (k + 1) / depth.
uniform highp sampler3D _VolumeScatter;
uniform vec4 _VolumeScatter_TexelSize;  // 1 / width, 1 / height, 1 / depth, 0
uniform float _CameraFarOverMaxFar;     // the camera's far distance / the fog's
uniform float _NearOverFarClip;         // the fog's near / far

// Slice coordinate of t, the inverse of the inject kernel's t(w).
float volumetricFogSlice(float t) {
    float n = clamp(_NearOverFarClip, 0.0, 0.999);
    return sqrt(clamp((t - n) / (1.0 - n), 0.0, 1.0));
}

// `eyeDepth`: distance along the view direction. Beyond the fog's far distance the whole volume applies.
vec3 applyVolumetricFog(vec3 color, vec2 screenUV, float eyeDepth) {
    float t = eyeDepth * _ProjectionParams.w * _CameraFarOverMaxFar;
    float w = volumetricFogSlice(t);
    float texel = _VolumeScatter_TexelSize.z;
    float z = clamp(w - 0.5 * texel, 0.5 * texel, 1.0 - 0.5 * texel);
    vec4 fog = textureLod(_VolumeScatter, vec3(screenUV, z), 0.0);
    // Between the near distance and the first slice's far edge the fog grows from nothing.
    fog = mix(vec4(0.0, 0.0, 0.0, 1.0), fog, clamp(w / texel, 0.0, 1.0));
    return color * fog.a + fog.rgb;
}
