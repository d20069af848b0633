// Plain copy: what a blit without a material draws.
shader Hidden/BlitCopy
pass Copy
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
void main() { o_Color = texture(_MainTex, v_uv); }
#endif
endglsl
