/*
 * Keeps compute buffers and kernels usable on whichever device is active, creating GPU objects
 * only when they are needed. A buffer holds a CPU copy from which its device storage is filled, so
 * a handle that is no longer live can be rebuilt. A shader collects values in property sheets, one
 * shared and one per kernel, and dispatch() hands them to the device as a chain. Programs are
 * built on first use, for a kernel and the keywords then on, so keywords must be set before the
 * dispatch they should affect.
 */
#include "engine/render/compute.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/render/texture.h"

namespace engine {

// ---------------------------------------------------------------------------------------------------------
// ComputeBuffer

ComputeBuffer::ComputeBuffer(int count, int stride, ComputeBufferType type)
    : m_count(std::max(0, count)), m_stride(std::max(0, stride)), m_type(type) {
    // A bad size is logged and construction still completes: a count of -3 is held as 0, which
    // leaves an empty buffer.
    if (count < 1 || stride < 1) Log::error("ComputeBuffer: count and stride must be at least 1");
    // Widened before multiplying, so 70000 records of 70000 bytes do not overflow an int.
    m_bytes.resize(static_cast<std::size_t>(m_count) * m_stride);
}

ComputeBuffer::~ComputeBuffer() {
    release();
}

// Only the device storage goes; m_bytes stays. The flag makes setData() refuse and deviceHandle()
// return an empty handle, so the storage is not created again.
void ComputeBuffer::release() {
    m_gpu.release(&render::Device::destroyBuffer);
    m_released = true;
}

void ComputeBuffer::setData(std::span<const std::byte> bytes, std::size_t offset) {
    if (m_released) {
        Log::error("ComputeBuffer: setData on a released buffer");
        return;
    }
    // The offset is tested first so that the subtraction cannot wrap. With 16 bytes held and
    // offset 12, 4 bytes fit and 8 are refused whole, with nothing copied.
    if (offset > m_bytes.size() || bytes.size() > m_bytes.size() - offset) {
        Log::error("ComputeBuffer: " + std::to_string(bytes.size()) + " bytes at offset " +
                   std::to_string(offset) + " do not fit a buffer of " + std::to_string(m_bytes.size()));
        return;
    }
    // The CPU copy is updated before the device, because deviceHandle() below uploads all of
    // m_bytes when it makes a new handle.
    std::memcpy(m_bytes.data() + offset, bytes.data(), bytes.size());
    // A handle made before this call gets the new bytes; a new handle starts from the whole CPU copy.
    if (m_gpu.live())
        render::activeDevice().uploadBuffer(m_gpu.handle, offset, bytes);
    else
        deviceHandle();
}

void ComputeBuffer::getData(std::span<std::byte> out) {
    // A shorter `out` gets only the first bytes; a longer one keeps its tail untouched.
    const std::size_t size = std::min(out.size(), m_bytes.size());
    // What the GPU wrote last is on the device the buffer was last used on.
    bool read = false;
    m_gpu.onOwner([&](render::Device& device) {
        if (device.isNull()) return;
        device.readBuffer(m_gpu.handle, 0, out.first(size));
        read = true;
    });
    // Reached when no real device answered, for instance on the null device; the caller then gets
    // what setData() last stored, or zeros from the constructor.
    if (!read) std::memcpy(out.data(), m_bytes.data(), size);
}

// Creates the storage on demand on the active device. A stale handle is released first, and the
// new buffer starts from the CPU copy, so bytes that only a kernel wrote are not carried over.
render::BufferHandle ComputeBuffer::deviceHandle() {
    if (m_released) return {};
    if (!m_gpu.live()) {
        m_gpu.release(&render::Device::destroyBuffer);
        render::Device& device = render::activeDevice();
        m_gpu.set(device.createBuffer(m_bytes.size()));
        device.uploadBuffer(m_gpu.handle, 0, m_bytes);
    }
    return m_gpu.handle;
}

// ---------------------------------------------------------------------------------------------------------
// ComputeShader

ComputeShader::ComputeShader(render::ShaderFile file)
    : m_file(std::move(file)), m_kernelValues(m_file.kernels.size()), m_fromGlobal(m_file.kernels.size()) {
    setName(m_file.name);
}

ComputeShader::~ComputeShader() = default;

ComputeShader* ComputeShader::find(std::string_view name) {
    return render::findComputeShader(name);
}

// Returns null after logging, both for text that does not parse and for a parsed file that holds a
// draw shader.
std::unique_ptr<ComputeShader> ComputeShader::fromSource(const std::string& path, const std::string& text) {
    std::string error;
    auto file = render::parseShaderFile(path, text, error);
    if (!file) {
        Log::error(error);
        return nullptr;
    }
    if (!file->compute) {
        Log::error(path + ":1: a draw shader is not a compute file");
        return nullptr;
    }
    return std::make_unique<ComputeShader>(std::move(*file));
}

int ComputeShader::findKernel(std::string_view name) const {
    for (std::size_t i = 0; i < m_file.kernels.size(); ++i)
        if (m_file.kernels[i] == name) return static_cast<int>(i);
    Log::error("compute shader '" + m_file.name + "' has no kernel '" + std::string(name) + "'");
    return -1;
}

bool ComputeShader::hasKernel(std::string_view name) const {
    return std::find(m_file.kernels.begin(), m_file.kernels.end(), name) != m_file.kernels.end();
}

// Guards the index before it reaches the per-kernel vectors. The -1 that findKernel() gives for an
// unknown name ends here, logged with the name of the refused operation.
bool ComputeShader::validKernel(int kernel, const char* operation) const {
    if (kernel >= 0 && kernel < kernelCount()) return true;
    Log::error("compute shader '" + m_file.name + "': " + operation + " with kernel index " +
               std::to_string(kernel) + " of " + std::to_string(kernelCount()));
    return false;
}

// Asks the compiled program first and falls back to scanning the source text. An invalid kernel
// gives (0, 0, 0); a source without any local_size_x gives (1, 1, 1).
glm::ivec3 ComputeShader::getKernelThreadGroupSizes(int kernel) {
    if (!validKernel(kernel, "thread-group size")) return glm::ivec3(0);
    if (const render::ProgramHandle p = program(kernel); p && !render::activeDevice().isNull()) {
        const glm::ivec3 size = render::activeDevice().threadGroupSize(p);
        if (size.x > 0) return size;
    }
    // Without a GPU the size is read from the source: the local_size layout after the kernel's own
    // KERNEL_ define, or the only one in the file.
    const std::string& text = m_file.shared.text;
    std::size_t from = 0;
    // With several kernels the search starts at this kernel's own define, otherwise it would find
    // the first layout in the file whichever kernel was asked for.
    if (kernelCount() > 1)
        if (auto at = text.find("KERNEL_" + m_file.kernels[static_cast<std::size_t>(kernel)]);
            at != std::string::npos)
            from = at;
    const std::size_t start = text.find("local_size_x", from);
    if (start == std::string::npos) return glm::ivec3(1);
    const std::string layout = text.substr(start, text.find(')', start) - start);
    // Skips blanks and the equals sign after the name, then reads the digits. "local_size_x = 8,
    // local_size_y = 4" gives (8, 4, 1), since an axis not named counts as 1.
    auto value = [&](const char* name) {
        const std::size_t at = layout.find(name);
        if (at == std::string::npos) return 1;
        std::size_t i = layout.find_first_not_of(" \t=", at + std::strlen(name));
        return i == std::string::npos ? 1 : std::atoi(layout.c_str() + i);
    };
    return {value("local_size_x"), value("local_size_y"), value("local_size_z")};
}

int ComputeShader::storageBlockCount(int kernel) {
    if (!validKernel(kernel, "storage block count")) return 0;
    const render::ProgramHandle p = program(kernel);
    return p ? render::activeDevice().storageBlockCount(p) : 0;
}

// Flattened to four floats per vector, so 3 vectors are stored as an array of 12 floats.
void ComputeShader::setVectorArray(int id, std::span<const Vector4> values) {
    m_values.setFloatArray(id, std::span<const float>(&values.data()->x, values.size() * 4));
}

// Flattened to sixteen floats per matrix, column after column: 2 matrices become 32 floats.
void ComputeShader::setMatrixArray(int id, std::span<const Matrix4x4> values) {
    m_values.setFloatArray(id, std::span<const float>(&values.data()[0][0].x, values.size() * 16));
}

void ComputeShader::setTexture(int kernel, int id, Texture* texture) {
    if (validKernel(kernel, "setTexture"))
        m_kernelValues[static_cast<std::size_t>(kernel)].setTexture(id, texture);
}

void ComputeShader::setBuffer(int kernel, int id, ComputeBuffer* buffer) {
    if (validKernel(kernel, "setBuffer"))
        m_kernelValues[static_cast<std::size_t>(kernel)].setBuffer(id, buffer);
}

// Stores the global's name, not its texture; dispatch() looks it up each time. An earlier link for
// the same id is replaced, and a direct binding is removed because it would come first in the
// chain and hide the link.
void ComputeShader::setTextureFromGlobal(int kernel, int id, std::string_view globalName) {
    if (!validKernel(kernel, "setTextureFromGlobal")) return;
    auto& links = m_fromGlobal[static_cast<std::size_t>(kernel)];
    std::erase_if(links, [id](const auto& link) { return link.first == id; });
    links.emplace_back(id, std::string(globalName));
    m_kernelValues[static_cast<std::size_t>(kernel)].remove(id);
}

void ComputeShader::copyKernelBindings(int from, int to) {
    if (!validKernel(from, "copyKernelBindings") || !validKernel(to, "copyKernelBindings")) return;
    for (const auto& [id, value] : m_kernelValues[static_cast<std::size_t>(from)].values())
        m_kernelValues[static_cast<std::size_t>(to)].set(id, value);
    for (const auto& [id, globalName] : m_fromGlobal[static_cast<std::size_t>(from)])
        setTextureFromGlobal(to, id, globalName);
}

// Turns off only this shader's own keyword; program() still sees it as on while the global set
// contains it. A keyword that was not on is ignored.
void ComputeShader::disableKeyword(std::string_view keyword) {
    if (auto found = m_keywords.find(keyword); found != m_keywords.end()) m_keywords.erase(found);
}

// Out of range gives a shared empty sheet without logging, so the returned reference is valid for
// any index.
const render::PropertySheet& ComputeShader::kernelValues(int kernel) const {
    static const render::PropertySheet empty;
    if (kernel < 0 || kernel >= kernelCount()) return empty;
    return m_kernelValues[static_cast<std::size_t>(kernel)];
}

// A keyword counts when it is on in the shader or globally. The chosen variant and the kernel form
// the cache key, so switching keywords back finds the program built earlier.
render::ProgramHandle ComputeShader::program(int kernel) {
    const KeywordSet& global = render::globalKeywords();
    std::uint64_t variant = 0;
    const std::vector<std::string> chosen = render::chooseVariant(
        m_file.keywordSets,
        [&](const std::string& k) { return m_keywords.contains(k) || global.contains(k); }, &variant);
    return m_programs.get({kernel, variant}, [&] { return buildProgram(kernel, chosen); });
}

render::ProgramHandle ComputeShader::buildProgram(int kernel, const std::vector<std::string>& chosen) {
    const std::string& kernelName = m_file.kernels[static_cast<std::size_t>(kernel)];
    const render::AssembledStage cs =
        render::assembleStage(m_file, nullptr, render::ShaderStage::Compute, chosen, kernelName,
                              render::activeDevice().info().shaderProfile);
    std::string error = cs.error;
    // The device compiles only if assembly succeeded. Its message is mapped through the assembled
    // sources, so the log points into the shader files instead of the joined text.
    if (error.empty()) {
        render::ProgramResult result = render::activeDevice().createProgram({{}, {}, cs.text});
        if (result.program) return result.program;
        error = render::locateMessage(result.error, cs.sources, m_file.path);
    }
    Log::error(error + " (compute '" + m_file.name + "' kernel " + kernelName + ")");
    return {};
}

void ComputeShader::dispatch(int kernel, int x, int y, int z) {
    if (!validKernel(kernel, "dispatch")) return;
    // Counted before the group check and the program lookup, so tests see the request even when
    // nothing runs, such as for 0 groups or a failed compile.
    ++m_dispatches;
    m_lastGroups = {x, y, z};
    if (x < 1 || y < 1 || z < 1) return;
    const render::ProgramHandle p = program(kernel);
    if (!p) return;
    render::PropertySheet linked;
    for (const auto& [id, globalName] : m_fromGlobal[static_cast<std::size_t>(kernel)])
        linked.setTexture(id, Shader::getGlobalTexture(globalName));
    // The order is the precedence: kernel bindings, linked globals, shader-wide values, then
    // globals. The chain holds pointers, so `linked` has to live until the device call returns.
    const render::SheetChain chain{&m_kernelValues[static_cast<std::size_t>(kernel)], &linked, &m_values,
                                   &render::globalProperties()};
    render::activeDevice().dispatch(p, {x, y, z}, chain);
}

}  // namespace engine
