/*
 * Keeps textures as plain descriptions plus a GPU handle that is filled on demand from the active
 * device. A Texture2D is edited in a CPU pixel array that is marked dirty, then uploaded with its
 * mips by apply() or by the next bind(). A RenderTexture translates its descriptor into the
 * device's description, and its handle getters call create() themselves, so callers need no
 * explicit setup. The pool at the end lends render textures by matching whole descriptors, and
 * relies on collectTemporaries() being called regularly to age and destroy the free ones.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <utility>

#include "engine/core/log.h"
#include "engine/render/frame_state.h"
#include "engine/render/stb.h"

namespace engine {

// ---------------------------------------------------------------------------------------------------------
// Texture

Texture::~Texture() {
    destroyGpu();
}

Vector4 Texture::texelSize() const {
    return {1.0f / float(m_desc.width), 1.0f / float(m_desc.height), float(m_desc.width),
            float(m_desc.height)};
}

void Texture::destroyGpu() {
    m_gpu.release(&render::Device::destroyTexture);
}

// ---------------------------------------------------------------------------------------------------------
// Texture2D

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, bool linear) {
    // At least one texel a side keeps texelSize() from dividing by zero and guarantees that
    // m_pixels[0] exists for apply().
    m_desc.width = std::max(1, width);
    m_desc.height = std::max(1, height);
    m_desc.format = format;
    m_desc.srgb = format == TextureFormat::RGBA8 && !linear;
    // Each halving down to 1 adds a level: a 5x3 texture goes 5, 2, 1 and gets 3 mips.
    int mips = 1;
    if (mipChain)
        for (int size = std::max(m_desc.width, m_desc.height); size > 1; size /= 2) ++mips;
    m_desc.mipCount = mips;
    m_pixels.assign(static_cast<std::size_t>(m_desc.width) * m_desc.height, Color(0.0f));
}

void Texture2D::setPixel(int x, int y, const Color& color) {
    // Writes outside the texture are dropped, whereas getPixel() clamps to the edge; neither
    // indexes past m_pixels.
    if (!m_readable || x < 0 || y < 0 || x >= m_desc.width || y >= m_desc.height) return;
    m_pixels[static_cast<std::size_t>(y) * m_desc.width + x] = color;
    m_dirty = true;
}

Color Texture2D::getPixel(int x, int y) const {
    if (!m_readable) return Color(0.0f);
    x = std::clamp(x, 0, m_desc.width - 1);
    y = std::clamp(y, 0, m_desc.height - 1);
    return m_pixels[static_cast<std::size_t>(y) * m_desc.width + x];
}

void Texture2D::setPixels(std::span<const Color> pixels) {
    if (!m_readable) {
        Log::error("Texture2D '" + name() + "': setPixels on a texture that is no longer readable");
        return;
    }
    if (pixels.size() != m_pixels.size()) {
        Log::error("Texture2D '" + name() + "': setPixels got " + std::to_string(pixels.size()) +
                   " pixels for " + std::to_string(m_pixels.size()));
        return;
    }
    std::copy(pixels.begin(), pixels.end(), m_pixels.begin());
    m_dirty = true;
}

void Texture2D::apply(bool updateMipmaps, bool makeNoLongerReadable) {
    if (!m_readable) return;
    render::Device& device = render::activeDevice();
    // The first upload, or one after the device changed, needs a new image; later ones reuse the
    // handle and only replace its contents.
    if (!m_gpu.live()) {
        destroyGpu();
        m_gpu.set(device.createTexture(m_desc));
    }
    device.setSampler(m_gpu.handle, m_sampler);
    // Hands the colours over as one flat float array, which relies on Color being exactly four
    // packed floats starting at x. A 2x2 texture passes 16 floats.
    std::span<const float> data(&m_pixels[0].x, m_pixels.size() * 4);
    device.uploadTexture(m_gpu.handle, 0, data);
    if (updateMipmaps) device.generateMips(m_gpu.handle);
    m_dirty = false;
    // This is one-way: m_readable is not set again, so later setPixel() and apply() calls return
    // early and getPixel() gives zeros.
    if (makeNoLongerReadable) {
        m_readable = false;
        m_pixels.clear();
        m_pixels.shrink_to_fit();
    }
}

render::BoundTexture Texture2D::bind() {
    // A texture whose CPU copy is gone cannot be remade on a new device; it then binds as nothing.
    if (!m_gpu.live() || m_dirty) {
        // m_dirty starts true, so a texture that was never applied is uploaded here, and edits
        // made since the last upload go up as well. The CPU copy is kept for the next change.
        if (m_readable) apply(true, false);
    }
    return {m_gpu.live() ? m_gpu.handle : render::TextureHandle{}, m_sampler, m_desc.dimension,
            m_desc.format};
}

std::unique_ptr<Texture2D> Texture2D::load(const std::string& path, bool linear) {
    std::string error;
    auto texture = load(path, linear, error);
    if (!texture) Log::error("texture " + path + ": " + error);
    return texture;
}

std::unique_ptr<Texture2D> Texture2D::load(const std::string& path, bool linear, std::string& error) {
    int w = 0, h = 0;
    std::vector<Color> pixels;
    if (!render::readImage(path, w, h, pixels, error)) return nullptr;
    auto texture = std::make_unique<Texture2D>(w, h, TextureFormat::RGBA8, true, linear);
    texture->setName(path);
    // Filling only the CPU copy means loading makes no GPU image; the first bind() uploads it and
    // builds the mips.
    texture->setPixels(pixels);
    return texture;
}

// The defaults are shared by every render context (shader defaults and materials point at them); each
// context uploads its own 1x1 copy when it first binds one.
Texture2D* Texture2D::white() {
    static Texture2D* texture = [] {
        auto* t = new Texture2D(1, 1, TextureFormat::RGBA8, false, true);  // process lifetime
        t->setName("white");
        t->setPixel(0, 0, Color(1.0f));
        return t;
    }();
    return texture;
}

Texture2D* Texture2D::black() {
    static Texture2D* texture = [] {
        auto* t = new Texture2D(1, 1, TextureFormat::RGBA8, false, true);  // process lifetime
        t->setName("black");
        t->setPixel(0, 0, Color(0.0f));
        return t;
    }();
    return texture;
}

// ---------------------------------------------------------------------------------------------------------
// RenderTexture

RenderTexture::RenderTexture(const RenderTextureDescriptor& desc) : m_rtDesc(desc) {
    m_sampler.wrap = WrapMode::Clamp;
    describeTexture();
}

RenderTexture::RenderTexture(int width, int height, int depthBufferBits, TextureFormat format, bool sRGB)
    : RenderTexture(RenderTextureDescriptor{width, height, 1, TextureDimension::Tex2D, format,
                                            depthBufferBits, sRGB}) {}

RenderTexture::~RenderTexture() {
    release();
}

// Must run after each change to m_rtDesc, since width(), format() and the bind data read m_desc.
// sRGB is kept only for RGBA8, and the depth is 1 for anything but a 3D texture.
void RenderTexture::describeTexture() {
    const RenderTextureDescriptor& d = m_rtDesc;
    m_desc.dimension = d.dimension;
    m_desc.format = d.colorFormat;
    m_desc.srgb = d.sRGB && d.colorFormat == TextureFormat::RGBA8;
    m_desc.width = d.width;
    m_desc.height = d.height;
    m_desc.depth = d.dimension == TextureDimension::Tex3D ? d.volumeDepth : 1;
    m_desc.renderTarget = true;
    m_desc.randomWrite = d.enableRandomWrite;
    int mips = 1;
    if (d.useMipMap)
        for (int size = std::max(d.width, d.height); size > 1; size /= 2) ++mips;
    m_desc.mipCount = mips;
}

void RenderTexture::setVolumeDepth(int depth) {
    m_rtDesc.volumeDepth = depth;
    describeTexture();
}

void RenderTexture::setDimension(TextureDimension dimension) {
    m_rtDesc.dimension = dimension;
    describeTexture();
}

void RenderTexture::setEnableRandomWrite(bool enable) {
    m_rtDesc.enableRandomWrite = enable;
    describeTexture();
}

bool RenderTexture::create() {
    // While an image is live the descriptor is not looked at again. Otherwise release() first
    // drops a leftover handle, including a depth image made alongside it.
    if (m_gpu.live()) return true;
    release();
    render::Device& device = render::activeDevice();
    const RenderTextureDescriptor& d = m_rtDesc;
    if (d.width < 1 || d.height < 1 || d.volumeDepth < 1) {
        Log::error("RenderTexture '" + name() + "': cannot create a texture of " + std::to_string(d.width) +
                   "x" + std::to_string(d.height) + "x" + std::to_string(d.volumeDepth));
        return false;
    }
    const int maxSize = device.info().maxTextureSize;
    if (maxSize > 0 && (d.width > maxSize || d.height > maxSize)) {
        Log::error("RenderTexture '" + name() + "': " + std::to_string(d.width) + "x" +
                   std::to_string(d.height) + " exceeds the device's largest texture (" +
                   std::to_string(maxSize) + ")");
        return false;
    }
    describeTexture();
    m_gpu.set(device.createTexture(m_desc));
    device.setSampler(m_gpu.handle, m_sampler);
    // A separate depth buffer goes only with a 2D colour target. The bit count acts as a switch:
    // 16 and 24 both give the same Depth format.
    if (d.depthBufferBits > 0 && !render::isDepthFormat(d.colorFormat) &&
        d.dimension == TextureDimension::Tex2D) {
        render::TextureDesc depth;
        depth.format = TextureFormat::Depth;
        depth.width = d.width;
        depth.height = d.height;
        depth.renderTarget = true;
        m_depth.set(device.createTexture(depth));
    }
    return true;
}

void RenderTexture::release() {
    destroyGpu();
    m_depth.release(&render::Device::destroyTexture);
}

render::TextureHandle RenderTexture::colorHandle() {
    // Costs little when the image is live, because create() then returns at once. After a failed
    // create() the result is an empty handle, and each further call tries, and logs, again.
    create();
    return m_gpu.live() ? m_gpu.handle : render::TextureHandle{};
}

render::TextureHandle RenderTexture::depthHandle() {
    create();
    if (render::isDepthFormat(m_rtDesc.colorFormat)) return colorHandle();
    return m_depth.live() ? m_depth.handle : render::TextureHandle{};
}

render::BoundTexture RenderTexture::bind() {
    return {colorHandle(), m_sampler, m_desc.dimension, m_desc.format};
}

bool RenderTexture::exchangeImages(RenderTexture& other) {
    // Descriptors are compared before anything is created, so a mismatch costs no GPU work. With
    // equal descriptors the swap leaves m_rtDesc and m_desc true for both textures.
    if (other.m_rtDesc != m_rtDesc || !create() || !other.create()) return false;
    std::swap(m_gpu, other.m_gpu);
    std::swap(m_depth, other.m_depth);
    return true;
}

std::vector<Color> RenderTexture::readPixels(int mip) {
    const render::TextureHandle handle = colorHandle();
    if (!handle) return {};
    const std::vector<float> raw = render::activeDevice().readTexture(handle, mip);
    std::vector<Color> out(raw.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = Color(raw[i * 4], raw[i * 4 + 1], raw[i * 4 + 2], raw[i * 4 + 3]);
    return out;
}

RenderTexture* RenderTexture::active() {
    return render::boundColor();
}

void RenderTexture::setActive(RenderTexture* texture) {
    render::bindTarget(texture);
}

// ---------------------------------------------------------------------------------------------------------
// Temporaries pool

struct TemporaryPool {
    struct Entry {
        std::unique_ptr<RenderTexture> texture;
        bool lent = false;
        // Only free entries age: this counts collect() calls since the texture came back.
        int idleFrames = 0;
    };
    // Borrowers hold raw pointers, which stay valid when this vector grows or shrinks because the
    // textures themselves live behind unique_ptr.
    std::vector<Entry> entries;

    // One per render context: its textures live on that context's device and go with it.
    static TemporaryPool& instance() { return render::RenderContext::current().local<TemporaryPool>(); }

    RenderTexture* get(const RenderTextureDescriptor& desc) {
        for (Entry& e : entries)
            if (!e.lent && e.texture->m_rtDesc == desc) {
                e.lent = true;
                e.idleFrames = 0;
                // Undoes sampler and name changes of the previous borrower. The pixels are not
                // cleared here, so the new borrower should expect old contents.
                e.texture->m_sampler = render::SamplerDesc{FilterMode::Bilinear, WrapMode::Clamp, true};
                e.texture->setName("");
                return e.texture.get();
            }
        auto texture = std::make_unique<RenderTexture>(desc);
        texture->m_temporary = true;
        // Creating now rather than on first use lets a bad size surface as null, and the failed
        // texture never enters the pool.
        if (!texture->create()) return nullptr;
        entries.push_back({std::move(texture), true, 0});
        return entries.back().texture.get();
    }

    void release(RenderTexture* texture) {
        for (Entry& e : entries)
            if (e.texture.get() == texture) {
                e.lent = false;
                e.idleFrames = 0;
                return;
            }
        if (texture)
            Log::error("RenderTexture '" + texture->name() + "' handed back to the pool that never lent it");
    }

    void collect() {
        constexpr int kIdleFramesKept = 8;
        // The && stops lent entries from ageing. A free one reaches 8 on the eighth call and is
        // kept, then 9 on the ninth and is destroyed.
        std::erase_if(entries, [](Entry& e) { return !e.lent && ++e.idleFrames > kIdleFramesKept; });
    }
};

RenderTexture* RenderTexture::getTemporary(const RenderTextureDescriptor& desc) {
    return TemporaryPool::instance().get(desc);
}

RenderTexture* RenderTexture::getTemporary(int width, int height, int depthBufferBits, TextureFormat format,
                                           bool sRGB) {
    return getTemporary(
        RenderTextureDescriptor{width, height, 1, TextureDimension::Tex2D, format, depthBufferBits, sRGB});
}

void RenderTexture::releaseTemporary(RenderTexture* texture) {
    if (texture) TemporaryPool::instance().release(texture);
}

namespace render {
void collectTemporaries() {
    TemporaryPool::instance().collect();
}
std::size_t temporaryCount() {
    return TemporaryPool::instance().entries.size();
}
}  // namespace render

}  // namespace engine
