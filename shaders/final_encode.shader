// The frame's linear colours encoded as sRGB for the display (and for pictures).
shader Hidden/FinalEncode
pass Encode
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
uniform sampler2D _MainTex;
layout(location = 0) out vec4 o_Color;
void main() {
    vec3 c = clamp(texture(_MainTex, v_uv).rgb, 0.0, 1.0);
    o_Color = vec4(linearToGamma(c), 1.0);
}
#endif
endglsl
