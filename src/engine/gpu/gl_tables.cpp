/*
 * Turns the device's enums into the constants OpenGL takes, and sorts the uniform types that
 * shader reflection reports. The functions are pure switches or comparisons with no shared state,
 * so they need no current context and can be called in whatever order suits. The enum translations
 * give a usable default for a value outside their cases instead of reporting an error. The
 * reflection helpers work on GLenum values: a uniform is a plain value, a sampler or an image, and
 * for a sampler samplerTarget gives the texture target to bind.
 */
#include "engine/gpu/gl_tables.h"

namespace engine::gpu {

using namespace engine::render;

GlFormat glFormat(TextureFormat format, bool srgb) {
    switch (format) {
        case TextureFormat::RGBA8:
            // Of the formats here only this one heeds srgb. The GL macros are int literals, and a
            // choice made at run time is no constant expression, so without the cast the braces
            // would refuse it as a narrowing conversion to GLenum.
            return {GLenum(srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8), GL_RGBA, GL_UNSIGNED_BYTE};
        case TextureFormat::R8:
        case TextureFormat::A8:
            // Both one-channel formats keep their value in red, so a shader reads an A8 texture
            // from .r, not .a.
            return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        case TextureFormat::R16F:
            // Half-float textures are still described to GL as 32-bit floats on the client side
            // and GL converts them. An RGBA16F texel is thus 16 bytes in the upload buffer and 8
            // in the texture.
            return {GL_R16F, GL_RED, GL_FLOAT};
        case TextureFormat::RG16F:
            return {GL_RG16F, GL_RG, GL_FLOAT};
        case TextureFormat::RGBA16F:
            return {GL_RGBA16F, GL_RGBA, GL_FLOAT};
        case TextureFormat::R32F:
            return {GL_R32F, GL_RED, GL_FLOAT};
        case TextureFormat::RG32F:
            return {GL_RG32F, GL_RG, GL_FLOAT};
        case TextureFormat::RGBA32F:
            return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
        case TextureFormat::RGBA32UI:
            // Integer textures need an _INTEGER client format; GL refuses plain GL_RGBA for them.
            return {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT};
        case TextureFormat::Depth:
            return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
        case TextureFormat::Shadowmap:
            return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT};
    }
    // Reached only by a value that matches no case. Without a default label, a compiler that
    // checks switches can still point out an enumerator that has none.
    return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

GLenum glCompare(CompareFunc f) {
    switch (f) {
        case CompareFunc::Never:
            return GL_NEVER;
        case CompareFunc::Less:
            return GL_LESS;
        case CompareFunc::Equal:
            return GL_EQUAL;
        case CompareFunc::LEqual:
            return GL_LEQUAL;
        case CompareFunc::Greater:
            return GL_GREATER;
        case CompareFunc::NotEqual:
            return GL_NOTEQUAL;
        case CompareFunc::GEqual:
            return GL_GEQUAL;
        case CompareFunc::Always:
            return GL_ALWAYS;
    }
    return GL_LEQUAL;
}

GLenum glBlend(BlendFactor f) {
    switch (f) {
        case BlendFactor::Zero:
            return GL_ZERO;
        case BlendFactor::One:
            return GL_ONE;
        case BlendFactor::SrcColor:
            return GL_SRC_COLOR;
        case BlendFactor::OneMinusSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SrcAlpha:
            return GL_SRC_ALPHA;
        case BlendFactor::OneMinusSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DstColor:
            return GL_DST_COLOR;
        case BlendFactor::OneMinusDstColor:
            return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::DstAlpha:
            return GL_DST_ALPHA;
        case BlendFactor::OneMinusDstAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
    }
    return GL_ONE;
}

GLenum glStencilOp(StencilOp op) {
    switch (op) {
        case StencilOp::Keep:
            return GL_KEEP;
        case StencilOp::Zero:
            return GL_ZERO;
        case StencilOp::Replace:
            return GL_REPLACE;
        case StencilOp::IncrSat:
            // GL_INCR and GL_DECR stop at the ends of the range, the _WRAP pair goes round: in 8
            // bits, 255 plus one stays 255 here and becomes 0 with GL_INCR_WRAP.
            return GL_INCR;
        case StencilOp::DecrSat:
            return GL_DECR;
        case StencilOp::Invert:
            return GL_INVERT;
        case StencilOp::IncrWrap:
            return GL_INCR_WRAP;
        case StencilOp::DecrWrap:
            return GL_DECR_WRAP;
    }
    return GL_KEEP;
}

GLenum glTopology(Topology t) {
    switch (t) {
        case Topology::Triangles:
            return GL_TRIANGLES;
        case Topology::Lines:
            return GL_LINES;
        case Topology::Points:
            return GL_POINTS;
    }
    return GL_TRIANGLES;
}

// Returns GLint rather than GLenum because glTexParameteri takes its value as one.
GLint glWrap(WrapMode w) {
    switch (w) {
        case WrapMode::Repeat:
            return GL_REPEAT;
        case WrapMode::Clamp:
            return GL_CLAMP_TO_EDGE;
        case WrapMode::Mirror:
            return GL_MIRRORED_REPEAT;
    }
    return GL_REPEAT;
}

// Counts components, so ints and bools count as one each too. Matrices are counted tightly packed:
// a mat3 is 9, without the padding std140 would add to make it 12.
int floatsOfType(GLenum type) {
    switch (type) {
        case GL_FLOAT:
        case GL_INT:
        case GL_UNSIGNED_INT:
        case GL_BOOL:
            return 1;
        case GL_FLOAT_VEC2:
        case GL_INT_VEC2:
            return 2;
        case GL_FLOAT_VEC3:
        case GL_INT_VEC3:
            return 3;
        case GL_FLOAT_VEC4:
        case GL_INT_VEC4:
            return 4;
        case GL_FLOAT_MAT3:
            return 9;
        case GL_FLOAT_MAT4:
            return 16;
        default:
            return 0;
    }
}

bool isSamplerType(GLenum type) {
    return type == GL_SAMPLER_2D || type == GL_SAMPLER_3D || type == GL_SAMPLER_2D_SHADOW ||
           type == GL_SAMPLER_CUBE || type == GL_UNSIGNED_INT_SAMPLER_2D;
}

bool isImageType(GLenum type) {
    return type == GL_IMAGE_2D || type == GL_IMAGE_3D;
}

// Shadow and unsigned 2D samplers share GL_TEXTURE_2D with the plain one through the default. A
// type that is no sampler lands there as well, so isSamplerType has to be asked first.
GLenum samplerTarget(GLenum samplerType) {
    switch (samplerType) {
        case GL_SAMPLER_3D:
            return GL_TEXTURE_3D;
        case GL_SAMPLER_CUBE:
            return GL_TEXTURE_CUBE_MAP;
        default:
            return GL_TEXTURE_2D;
    }
}

}  // namespace engine::gpu
