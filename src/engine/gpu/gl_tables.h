#pragma once
// The device's enums as OpenGL names them. Private to engine/gpu.
#include "engine/gpu/gl.h"
#include "engine/render/device.h"

namespace engine::gpu {

struct GlFormat {
    GLenum internal;
    GLenum external;  // the client format texels are uploaded in
    GLenum type;      // and their component type (both profiles take these for uploads)
};

GlFormat glFormat(render::TextureFormat format, bool srgb);
GLenum glCompare(render::CompareFunc f);
GLenum glBlend(render::BlendFactor f);
GLenum glStencilOp(render::StencilOp op);
GLenum glTopology(render::Topology t);
GLint glWrap(render::WrapMode w);

// Reflection: how many floats a uniform of `type` takes (0: not one the device sets), and which uniform
// types are samplers and images.
int floatsOfType(GLenum type);
bool isSamplerType(GLenum type);
bool isImageType(GLenum type);
GLenum samplerTarget(GLenum samplerType);

}  // namespace engine::gpu
