// The UI's draw lists: triangles in clip space, tinted by their vertex colour and the font atlas (white
// where a shape has no glyph), blended over the frame.
shader Hidden/UI
pass Draw
cull off
ztest always
zwrite off
blend srcalpha oneminussrcalpha one oneminussrcalpha
glsl
#include "engine.glsl"
VARYING vec2 v_uv;
VARYING vec4 v_color;
#ifdef VERTEX
void main() {
    v_uv = a_TexCoord;
    v_color = a_Color;
    gl_Position = fullScreenPosition();
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
layout(location = 0) out vec4 o_Color;
void main() { o_Color = v_color * texture(_MainTex, v_uv); }
#endif
endglsl
