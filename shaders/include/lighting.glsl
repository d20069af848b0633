// The engine's lighting model, shared by the deferred passes and forward (transparent) shading:
// Lambert diffuse (albedo * light * N.L) and a normalised Blinn-Phong highlight from the specular colour and
// smoothness.

vec3 shadeLight(vec3 albedo, vec3 specular, float smoothness, vec3 n, vec3 l, vec3 v, vec3 lightColor) {
    float ndotl = max(dot(n, l), 0.0);
    vec3 h = normalize(l + v);
    float power = exp2(10.0 * smoothness + 1.0);
    float highlight = pow(max(dot(n, h), 0.0), power) * (power + 8.0) / 8.0;
    return (albedo + specular * highlight) * lightColor * ndotl;
}

// Falls smoothly to zero at the light's range and stays zero beyond it.
float rangeAttenuation(float distance, float range) {
    float x = clamp(distance / range, 0.0, 1.0);
    float a = 1.0 - x * x;
    return a * a;
}
