// The engine's opaque surface drawn from both sides, for thin things such as blades of grass: one triangle
// serves both faces. A back face is lit as the front face's mirror across the vertical (the horizontal part
// of its normal turned round), which is what a blade whose normals lean up toward the sky has on its other
// side; so the objects using it stand upright.
shader TwoSided
tags RenderType=Opaque Queue=Geometry
default _Color 1 1 1 1
default _MainTex white
default _SpecColor 0.04 0.04 0.04 1
default _Glossiness 0.3
default _EmissionColor 0 0 0 0

glsl
#include "surface.glsl"
endglsl

pass Deferred
tags LightMode=Deferred
texture_keyword _MAINTEX _MainTex
cull off
glsl
#ifdef FRAGMENT
#include "surface_gbuffer.glsl"
void main() {
    vec3 n = normalize(v_normal);
    writeGBuffer(gl_FrontFacing ? n : vec3(-n.x, n.y, -n.z));
}
#endif
endglsl

pass ShadowCaster
tags LightMode=ShadowCaster
cull off
colormask 0
glsl
#ifdef FRAGMENT
void main() {}
#endif
endglsl
