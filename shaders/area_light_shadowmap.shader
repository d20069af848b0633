// Shadow-caster depth for the area light's hidden camera, drawn in place of each object's own shader where
// the objects' "RenderType" tag matches a subshader's (objects of other types cast no shadow). Depth only;
// both faces, so single-sided geometry casts too.
shader Hidden/AreaLightShadowmap

subshader
tags RenderType=Opaque
pass Depth
cull off
colormask 0
glsl
#include "engine.glsl"
#ifdef VERTEX
void main() { gl_Position = objectToClip(a_Position); }
#endif
#ifdef FRAGMENT
void main() {}
#endif
endglsl
