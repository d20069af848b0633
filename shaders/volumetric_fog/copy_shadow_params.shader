// Copies the engine's directional shadow parameters, which it sets as globals before building the
// screen-space shadow mask, into the fog light's one-element buffer bound as random-write target 2. Drawn as
// a single point: its one fragment writes the element, so the values never pass through the CPU.
shader Hidden/VolumetricFog/CopyShadowParams
pass Copy
cull off
ztest always
zwrite off
colormask 0
glsl
#include "engine.glsl"
#include "fog_records.glsl"
#ifdef VERTEX
void main() {
    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
    gl_PointSize = 1.0;
}
#endif
#ifdef FRAGMENT
uniform mat4 _DirectionalShadowMatrix;  // world to shadow-map uv and stored depth
uniform vec4 _DirectionalShadowParams;  // strength, depth bias, normal bias, shadow distance
layout(std430, binding = 2) writeonly buffer _FogShadowParams { ShadowParams fogShadowParams; };
layout(location = 0) out vec4 o_Color;
void main() {
    // One map covers the shadow distance around the camera; the four cascades are that map.
    float reach = _DirectionalShadowParams.w;
    for (int k = 0; k < 4; ++k) {
        fogShadowParams.worldToShadow[k] = _DirectionalShadowMatrix;
        fogShadowParams.splitSpheres[k] = vec4(_WorldSpaceCameraPos.xyz, reach);
    }
    fogShadowParams.splitSqRadii = vec4(reach * reach);
    o_Color = vec4(0.0);
}
#endif
endglsl
