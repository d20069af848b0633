// The fog's debug view: one slice of the volumes at depth _Z (0 near, 1 far). Left half the inject volume
// (in-scatter light in rgb, with the cell's optical depth added in red), right half the scatter volume
// (the light gathered by that slice).
shader Hidden/VolumetricFog/Debug
pass Debug
cull off
ztest always
zwrite off
glsl
#include "engine.glsl"
VARYING vec2 v_uv;
#ifdef VERTEX
void main() {
    v_uv = a_TexCoord;
    gl_Position = fullScreenPosition();
}
#endif
#ifdef FRAGMENT
uniform highp sampler3D _VolumeInject;
uniform highp sampler3D _VolumeScatter;
uniform float _Z;
layout(location = 0) out vec4 o_Color;
void main() {
    float z = clamp(_Z, 0.0, 1.0);
    if (v_uv.x < 0.5) {
        vec4 cell = textureLod(_VolumeInject, vec3(v_uv.x * 2.0, v_uv.y, z), 0.0);
        o_Color = vec4(cell.rgb + vec3(cell.a * 10.0, 0.0, 0.0), 1.0);
    } else {
        vec4 fog = textureLod(_VolumeScatter, vec3(v_uv.x * 2.0 - 1.0, v_uv.y, z), 0.0);
        o_Color = vec4(fog.rgb, 1.0);
    }
}
#endif
endglsl
