// What a surface's deferred pass writes (after surface.glsl, in a fragment stage): the G-buffer for a
// world normal, and emission with ambient light into the camera's image.
layout(location = 0) out vec4 o_Albedo;    // albedo (stored sRGB)
layout(location = 1) out vec4 o_Specular;  // specular colour, smoothness
layout(location = 2) out vec4 o_Normal;    // world normal
layout(location = 3) out vec4 o_Light;     // emission and ambient: where the lights add up
void writeGBuffer(vec3 n) {
    vec4 albedo = surfaceAlbedo();
    o_Albedo = vec4(albedo.rgb, 1.0);
    o_Specular = vec4(_SpecColor.rgb, _Glossiness);
    o_Normal = vec4(n, 1.0);
    o_Light = vec4(_EmissionColor.rgb + _AmbientLight.rgb * albedo.rgb, 1.0);
}
