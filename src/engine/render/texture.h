#pragma once
// Textures: 2D textures filled from the CPU, render textures (2D and 3D, optionally with random write) and
// the pool of temporary render textures.
//
// Ownership: a Texture2D or RenderTexture made with `new`/make_unique belongs to its maker. Temporaries
// belong to the pool: getTemporary lends one, releaseTemporary hands it back (the lighting code does that at
// its owner's next update), and the pool destroys textures nobody asked for during a few frames. Each render
// context has its own pool.
// The GPU side is made lazily on first use and again after the device changed.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/asset.h"
#include "engine/render/device.h"
#include "engine/render/render_context.h"

namespace engine {

using render::FilterMode;
using render::TextureDimension;
using render::TextureFormat;
using render::WrapMode;

class Texture : public Asset {
public:
    ~Texture() override;

    int width() const { return m_desc.width; }
    int height() const { return m_desc.height; }
    TextureDimension dimension() const { return m_desc.dimension; }
    TextureFormat format() const { return m_desc.format; }
    FilterMode filterMode() const { return m_sampler.filter; }
    void setFilterMode(FilterMode mode) { m_sampler.filter = mode; }
    WrapMode wrapMode() const { return m_sampler.wrap; }
    void setWrapMode(WrapMode mode) { m_sampler.wrap = mode; }
    // Texel size as shaders take it: (1/width, 1/height, width, height).
    Vector4 texelSize() const;

    // What a shader binding needs; makes the GPU texture when it does not exist on the current device.
    virtual render::BoundTexture bind() = 0;

protected:
    render::TextureDesc m_desc;
    render::SamplerDesc m_sampler;
    render::DeviceResource<render::TextureHandle> m_gpu;
    void destroyGpu();
};

class Texture2D final : public Texture {
public:
    // `linear` false: RGBA8 texels are sRGB-encoded and read back linear in shaders.
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA8, bool mipChain = false,
              bool linear = false);

    bool linear() const { return !m_desc.srgb; }
    bool isReadable() const { return m_readable; }
    void setPixel(int x, int y, const Color& color);
    Color getPixel(int x, int y) const;
    // Row by row from the bottom: texel (x, y) is pixels[y * width + x].
    void setPixels(std::span<const Color> pixels);
    const std::vector<Color>& pixels() const { return m_pixels; }
    // Uploads the CPU copy. makeNoLongerReadable drops the CPU copy afterwards.
    void apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);

    // A PNG or JPEG from disk (sRGB unless `linear`); null with a logged line when it cannot be read.
    static std::unique_ptr<Texture2D> load(const std::string& path, bool linear = false);
    // The same, with why it cannot be read in `error` instead of a logged line (for callers that report
    // the fault in their own line).
    static std::unique_ptr<Texture2D> load(const std::string& path, bool linear, std::string& error);
    static Texture2D* white();  // 1x1 (1, 1, 1, 1)
    static Texture2D* black();  // 1x1 (0, 0, 0, 0)

    render::BoundTexture bind() override;

private:
    std::vector<Color> m_pixels;
    bool m_readable = true;
    bool m_dirty = true;
};

enum class ShadowSamplingMode { CompareDepths, RawDepth };

struct RenderTextureDescriptor {
    int width = 1;
    int height = 1;
    int volumeDepth = 1;
    TextureDimension dimension = TextureDimension::Tex2D;
    TextureFormat colorFormat = TextureFormat::RGBA8;
    int depthBufferBits = 0;  // 0, 16 or 24; a depth format (Depth, Shadowmap) is its own depth buffer
    bool sRGB = false;
    bool enableRandomWrite = false;
    bool useMipMap = false;
    bool operator==(const RenderTextureDescriptor&) const = default;
};

class RenderTexture final : public Texture {
public:
    explicit RenderTexture(const RenderTextureDescriptor& desc);
    RenderTexture(int width, int height, int depthBufferBits, TextureFormat format = TextureFormat::RGBA8,
                  bool sRGB = false);
    ~RenderTexture() override;

    const RenderTextureDescriptor& descriptor() const { return m_rtDesc; }
    int volumeDepth() const { return m_rtDesc.volumeDepth; }
    int depthBufferBits() const { return m_rtDesc.depthBufferBits; }
    bool enableRandomWrite() const { return m_rtDesc.enableRandomWrite; }
    // Shape changes take effect at the next create (release first when already created).
    void setVolumeDepth(int depth);
    void setDimension(TextureDimension dimension);
    void setEnableRandomWrite(bool enable);

    bool create();
    void release();
    bool isCreated() const { return m_gpu.live(); }
    bool isTemporary() const { return m_temporary; }

    // Shadowmap format only: comparison sampling (default) or raw depth values.
    void setShadowSamplingMode(ShadowSamplingMode mode) {
        m_sampler.compareDepth = mode == ShadowSamplingMode::CompareDepths;
    }

    // The colour attachment (or the depth texture of a depth format) and the separate depth buffer.
    render::TextureHandle colorHandle();
    render::TextureHandle depthHandle();
    render::BoundTexture bind() override;

    // The whole level read back: 4 floats per texel, rows from the bottom, slices one after another.
    std::vector<Color> readPixels(int mip = 0);

    // Trades GPU images with a texture of the same descriptor (false, nothing traded, for any other): each
    // then holds what the other held, which moves a whole image for nothing where a copy would touch every
    // texel. Filtering and wrapping stay with each texture.
    bool exchangeImages(RenderTexture& other);

    static RenderTexture* getTemporary(const RenderTextureDescriptor& desc);
    static RenderTexture* getTemporary(int width, int height, int depthBufferBits = 0,
                                       TextureFormat format = TextureFormat::RGBA8, bool sRGB = false);
    static void releaseTemporary(RenderTexture* texture);

    // The render target now bound (by Graphics::setRenderTarget, a blit, the pipeline); setting it binds it.
    // Null binds the current camera's image, or the frame outside cameras.
    static RenderTexture* active();
    static void setActive(RenderTexture* texture);

private:
    friend struct TemporaryPool;
    // The texture's shape as Texture reports it, from the descriptor (also before create()).
    void describeTexture();
    RenderTextureDescriptor m_rtDesc;
    render::DeviceResource<render::TextureHandle> m_depth;
    bool m_temporary = false;
};

namespace render {
// Frame bookkeeping of the temporaries pool: textures unused for a few frames are destroyed.
void collectTemporaries();
std::size_t temporaryCount();  // textures the current context's pool holds, lent or free
}  // namespace render

}  // namespace engine
